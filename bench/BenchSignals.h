#pragma once
// Test signals shared by the benchmarks.

#include <cstddef>
#include <random>
#include <vector>

namespace kestrel::bench
{

/** Pink-ish noise (an economy filter over white noise) with peaks about 1, in samples of T. */
template <typename T = double>
std::vector<T> PinkNoise(size_t n, unsigned seed)
{
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> white(-1.0, 1.0);
  std::vector<T> out(n);
  double b0 = 0.0, b1 = 0.0, b2 = 0.0;
  for (size_t i = 0; i < n; ++i)
  {
    const double w = white(rng);
    b0 = 0.99765 * b0 + w * 0.0990460;
    b1 = 0.96300 * b1 + w * 0.2965164;
    b2 = 0.57000 * b2 + w * 1.0526913;
    out[i] = static_cast<T>((b0 + b1 + b2 + w * 0.1848) * 0.25);
  }
  return out;
}

} // namespace kestrel::bench
