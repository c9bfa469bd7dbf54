#pragma once
// Branch-free exp and log for loops the compiler vectorises.
//
// The C library's exp and log are calls the vectoriser cannot see through, so a loop that
// uses them runs one sample at a time. These two are written from straight-line arithmetic
// on doubles and 64-bit integers (no tables, no calls), so a loop over them becomes SIMD code
// for whatever instruction set its translation unit is compiled for.
//
// Accuracy: within 2 ulp of the correctly rounded result over the domains stated below
// (checked against the C library in the plug-in's tests).
//
// The functions have internal linkage on purpose: a translation unit compiled for a wider
// instruction set gets its own copy instead of sharing one with the generic code.

#include <bit>
#include <cstdint>

namespace fenmoor::vecmath
{
namespace
{

constexpr double kLn2Hi = 0x1.62e42p-1;            // ln 2 to 21 bits: n·kLn2Hi is exact
constexpr double kLn2Lo = 0x1.fdf473de6af28p-22;   // ln 2 − kLn2Hi
constexpr double kLog2E = 0x1.71547652b82fep+0;    // 1 / ln 2
constexpr double kRoundShift = 0x1.8p52;           // adding it rounds to an integer

/** e^x. Accurate for −707 ≤ x ≤ 709; gives 0 below −707, +∞ above 709 and NaN for NaN. */
[[gnu::always_inline]] inline double Exp(double x)
{
  const double xc = x < -707.0 ? -707.0 : (x > 709.0 ? 709.0 : x);
  // x = n·ln 2 + r with |r| ≤ ln 2 / 2; n comes out of the shifted sum as an integer.
  const double shifted = xc * kLog2E + kRoundShift;
  const double n = shifted - kRoundShift;
  const double r = (xc - n * kLn2Hi) - n * kLn2Lo;

  // Taylor series of e^r to the 13th power: the first omitted term is below 2e-17.
  double p = 1.0 / 6227020800.0;
  p = p * r + 1.0 / 479001600.0;
  p = p * r + 1.0 / 39916800.0;
  p = p * r + 1.0 / 3628800.0;
  p = p * r + 1.0 / 362880.0;
  p = p * r + 1.0 / 40320.0;
  p = p * r + 1.0 / 5040.0;
  p = p * r + 1.0 / 720.0;
  p = p * r + 1.0 / 120.0;
  p = p * r + 1.0 / 24.0;
  p = p * r + 1.0 / 6.0;
  p = p * r + 0.5;
  p = p * r + 1.0;
  p = p * r + 1.0;

  // Scale by 2^n through the exponent field; n is in the low bits of the shifted sum.
  const uint64_t nBits = std::bit_cast<uint64_t>(shifted) - std::bit_cast<uint64_t>(kRoundShift);
  const double scaled = std::bit_cast<double>(std::bit_cast<uint64_t>(p) + (nBits << 52));

  double result = x < -707.0 ? 0.0 : scaled;
  result = x > 709.0 ? __builtin_inf() : result;
  return x == x ? result : x;
}

/** ln x for positive, normal, finite x (the caller keeps zero, negative, subnormal and
 *  non-finite values away). */
[[gnu::always_inline]] inline double Log(double x)
{
  // x = 2^k · m with √½ ≤ m < √2. Offsetting the bits by those of √½ moves the exponent
  // boundary to √½; the result's high bits are k + 1023 and its low bits the mantissa of m.
  constexpr uint64_t kSqrtHalfBits = 0x3fe6a09e667f3bcdULL;
  constexpr uint64_t kOneBits = 0x3ff0000000000000ULL;
  constexpr uint64_t kMantissaMask = 0x000fffffffffffffULL;
  const uint64_t u = std::bit_cast<uint64_t>(x) + (kOneBits - kSqrtHalfBits);
  const uint64_t biasedK = u >> 52;
  const double m = std::bit_cast<double>((u & kMantissaMask) + kSqrtHalfBits);
  // k as a double without an integer conversion instruction: place it in the mantissa of 2^52.
  const double k = std::bit_cast<double>(biasedK | 0x4330000000000000ULL) - (0x1p52 + 1023.0);

  // ln m = ln(1 + f) = 2·atanh(s) with s = f / (2 + f), |s| ≤ 0.1716:
  //   ln(1 + f) = f − (f²/2 − s·(f²/2 + R)),  R = Σ 2·z^j / (2j + 1), z = s².
  const double f = m - 1.0;
  const double s = f / (2.0 + f);
  const double z = s * s;
  double R = 2.0 / 23.0;
  R = R * z + 2.0 / 21.0;
  R = R * z + 2.0 / 19.0;
  R = R * z + 2.0 / 17.0;
  R = R * z + 2.0 / 15.0;
  R = R * z + 2.0 / 13.0;
  R = R * z + 2.0 / 11.0;
  R = R * z + 2.0 / 9.0;
  R = R * z + 2.0 / 7.0;
  R = R * z + 2.0 / 5.0;
  R = R * z + 2.0 / 3.0;
  R = R * z;
  const double halfF2 = 0.5 * f * f;
  return k * kLn2Hi - ((halfF2 - (s * (halfF2 + R) + k * kLn2Lo)) - f);
}

} // namespace
} // namespace fenmoor::vecmath
