#pragma once
// Small text helpers shared by the framework.

#include <cstddef>
#include <cstring>

namespace iplug
{

/** Copies src into a fixed field, cut to fit and always terminated; null gives "". */
template <size_t N>
void CopyText(char (&dst)[N], const char* src)
{
  static_assert(N > 0);
  if (!src)
  {
    dst[0] = '\0';
    return;
  }
  const size_t len = strnlen(src, N - 1);
  std::memmove(dst, src, len);
  dst[len] = '\0';
}

} // namespace iplug
