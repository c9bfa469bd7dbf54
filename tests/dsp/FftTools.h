#pragma once
// Measurement helpers for the DSP tests: a radix-2 FFT, the single-frequency amplitude of a
// coherently sampled tone, and decibel conversion.

#include <algorithm>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

namespace kestrel::test
{

/** In-place iterative radix-2 FFT; data.size() must be a power of two. */
inline void Fft(std::vector<std::complex<double>>& data)
{
  const size_t n = data.size();
  for (size_t i = 1, j = 0; i < n; ++i)
  {
    size_t bit = n >> 1;
    for (; j & bit; bit >>= 1)
      j ^= bit;
    j ^= bit;
    if (i < j)
      std::swap(data[i], data[j]);
  }
  for (size_t length = 2; length <= n; length <<= 1)
  {
    const double angle = -2.0 * std::numbers::pi / static_cast<double>(length);
    for (size_t start = 0; start < n; start += length)
    {
      for (size_t k = 0; k < length / 2; ++k)
      {
        // Twiddles computed directly rather than by repeated multiplication, so the
        // error stays at the level of one rounding even for long transforms.
        const std::complex<double> w = std::polar(1.0, angle * static_cast<double>(k));
        const std::complex<double> a = data[start + k];
        const std::complex<double> b = data[start + k + length / 2] * w;
        data[start + k] = a + b;
        data[start + k + length / 2] = a - b;
      }
    }
  }
}

/** FFT of x zero-padded (or truncated) to n points; bins 0 … n/2 are returned. */
inline std::vector<std::complex<double>> Spectrum(const std::vector<double>& x, size_t n)
{
  std::vector<std::complex<double>> data(n);
  for (size_t i = 0; i < n && i < x.size(); ++i)
    data[i] = x[i];
  Fft(data);
  data.resize(n / 2 + 1);
  return data;
}

/** Amplitude of the sinusoid at `cycles` cycles per window in x[start, start + length):
 *  exact for coherent sampling (a whole number of cycles of every tone in the window). */
inline double ToneAmplitude(const double* x, int length, double cycles)
{
  double re = 0.0;
  double im = 0.0;
  for (int i = 0; i < length; ++i)
  {
    const double phase = 2.0 * std::numbers::pi * cycles * i / length;
    re += x[i] * std::cos(phase);
    im += x[i] * std::sin(phase);
  }
  return 2.0 * std::hypot(re, im) / length;
}

inline double ToDb(double ratio) { return 20.0 * std::log10(std::max(ratio, 1e-300)); }

} // namespace kestrel::test
