// UTF-8 checking.

#include "Utf8.h"

#include <cstdint>
#include <cstring>

namespace iplug::igraphics
{

namespace
{

/** Length of the well-formed sequence at p (1 … 4), or 0 when it is malformed. */
size_t SequenceLength(const unsigned char* p, size_t left)
{
  const unsigned char c = p[0];
  if (c < 0x80)
    return 1;
  size_t n = 0;
  uint32_t cp = 0;
  // Lead bytes C0 and C1, which can only start overlong two-byte forms, fall through to the
  // refusal along with 80–BF and F5–FF.
  if (c >= 0xC2 && c <= 0xDF)
  {
    n = 2;
    cp = c & 0x1F;
  }
  else if (c >= 0xE0 && c <= 0xEF)
  {
    n = 3;
    cp = c & 0x0F;
  }
  else if (c >= 0xF0 && c <= 0xF4)
  {
    n = 4;
    cp = c & 0x07;
  }
  else
    return 0;
  // A sequence cut short by the end of the string is malformed.
  if (left < n)
    return 0;
  for (size_t i = 1; i < n; ++i)
  {
    // Each continuation byte must have the form 10xxxxxx. Its low six bits extend the code point.
    if ((p[i] & 0xC0) != 0x80)
      return 0;
    cp = (cp << 6) | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points beyond U+10FFFF.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

} // namespace

std::string ValidUtf8(const char* str)
{
  if (!str)
    return {};
  // strlen stops at the first NUL, so nothing after an embedded NUL is checked or copied.
  const size_t len = std::strlen(str);
  const auto* p = reinterpret_cast<const unsigned char*>(str);
  std::string out;
  out.reserve(len);
  for (size_t i = 0; i < len;)
  {
    // Example: "A\xE2\x82" gives 'A'. Then E2 needs 3 bytes but 2 are left, so it becomes U+FFFD.
    // The lone 82 is no lead byte, so it becomes another U+FFFD.
    const size_t n = SequenceLength(p + i, len - i);
    if (n == 0)
    {
      // Only one byte is consumed on error, so a malformed run yields one U+FFFD per byte, and a
      // valid sequence right after it is kept.
      out += "\xEF\xBF\xBD";
      ++i;
    }
    else
    {
      out.append(str + i, n);
      i += n;
    }
  }
  return out;
}

} // namespace iplug::igraphics
