#pragma once
// Conversion between a host's 32-bit buffers and the 64-bit samples a plug-in processes.
// Floats below the smallest normal float never pass either way: subnormal inputs become 0,
// and so do results that would narrow to a subnormal float (a host, or a validator, must
// never receive one). NaN and infinities pass unchanged.
//
// Audio thread: no allocation, no lock, no system call. Each call runs under
// ScopedDenormalFlush, which costs a register read when the caller has it on already.

namespace iplug
{

/** dst[i] = src[i] for i < nFrames. src and dst must not overlap. */
void ConvertToDouble(const float* src, double* dst, int nFrames);
/** dst[i] = src[i], narrowed, for i < nFrames. */
void ConvertToFloat(const double* src, float* dst, int nFrames);
/** dst[i] = dst[i] + src[i], narrowed, for i < nFrames. */
void AccumulateToFloat(const double* src, float* dst, int nFrames);

} // namespace iplug
