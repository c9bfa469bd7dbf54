#pragma once
// Internal to HalfBandResampler: the register-resident all-pass kernels of the minimum-phase
// stages, and their selection at set-up time.

namespace fenmoor::halfband
{

/** A small constant carried through the all-pass recursions so that, when the input falls
 *  silent, their memory settles on it instead of decaying into subnormal numbers (very
 *  slow on x86 unless the caller enabled flush-to-zero). The paths have unit gain at DC,
 *  so it is added at the input and taken off again at the output. */
constexpr double kDenormalGuard = 1e-30;

/** Upper bound of all-pass sections per path; the designs stay far below it (a 180 dB
 *  stage with a 1 % transition band needs 11). */
constexpr int kMaxSections = 64;

/** One two-path all-pass stage as the kernels see it. coefs and memory hold (path 0,
 *  path 1) pairs: sections coefficient pairs and sections + 1 memory pairs (the input of
 *  each section one step back, then the last output). previousOdd is used when
 *  decimating: path 1 takes each odd input one step late. */
struct IirStageView
{
  int sections;
  const double* coefs;
  double* memory;
  double* previousOdd;
};

/** Runs a cascade of one or two stages (stages[0] next to the low rate). Interpolating,
 *  count inputs give count × 2^stages outputs; decimating, count groups of 2^stages inputs
 *  give count outputs. */
using IirKernel = void (*)(IirStageView* stages, const double* in, int count, double* out);

struct IirKernels
{
  IirKernel up;
  IirKernel down;
};

/** Two cascades of the same design run together (channels A and B): as two IirKernel calls
 *  on (a, inA, outA) and (b, inB, outB), with the same results. */
using IirPairKernel = void (*)(IirStageView* a, IirStageView* b, const double* inA, const double* inB, int count,
                               double* outA, double* outB);

struct IirPairKernels
{
  IirPairKernel up;
  IirPairKernel down;
};

/** Pair kernels for the given section counts, or nulls where this processor (AVX2 and FMA
 *  are needed) or the counts have none; callers then run the channels one by one. */
IirPairKernels SelectIirPairKernels(int sections1, int sections2);

/** Kernels for a cascade of one stage (sections2 < 0) or two. Section counts of the
 *  oversampler's qualities get unrolled kernels; others a general loop. On x86-64
 *  processors with fused multiply-add the kernels use it. */
IirKernels SelectIirKernels(int sections1, int sections2);

} // namespace fenmoor::halfband
