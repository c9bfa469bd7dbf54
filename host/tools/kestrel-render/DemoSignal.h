#pragma once

// The demo input: a drum loop with a bass line, made from scratch so the demo needs
// no sample files. Deterministic: the same length gives the same file.

#include <string>
#include <vector>

namespace krender
{

inline constexpr int kDemoSampleRate = 48000;

// Stereo, interleaved, peak at -1 dBFS.
std::vector<float> MakeDemoLoop(double seconds);

// Writes the loop as a 24-bit stereo WAV through a temporary file. Throws Error.
void WriteDemo(const std::string& path, double seconds);

} // namespace krender
