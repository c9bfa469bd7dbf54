/*
 * Byte-level text helpers for trimming, case-insensitive comparison, joining, number parsing,
 * fixed-point formatting, decibel conversion and JSON string quoting.
 */
#include "Text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace krender
{

std::string Trim(std::string_view text)
{
  size_t begin = 0, end = text.size();
  // Characters go through unsigned char because passing a negative char to isspace is undefined.
  while (begin < end && std::isspace(static_cast<unsigned char>(text[begin])))
    ++begin;
  while (end > begin && std::isspace(static_cast<unsigned char>(text[end - 1])))
    --end;
  return std::string(text.substr(begin, end - begin));
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b)
{
  // Case folding is done per byte through tolower, so only single-byte letters compare equal
  // across case.
  if (a.size() != b.size())
    return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator)
{
  std::string out;
  for (size_t i = 0; i < parts.size(); ++i)
  {
    if (i)
      out += separator;
    out += parts[i];
  }
  return out;
}

std::string NormaliseMinus(std::string_view text)
{
  static constexpr std::string_view kMinusSign = "\xE2\x88\x92";
  std::string out;
  for (size_t i = 0; i < text.size();)
  {
    // Each whole kMinusSign sequence becomes one hyphen, and every other byte is copied as it is.
    if (text.substr(i, kMinusSign.size()) == kMinusSign)
    {
      out += '-';
      i += kMinusSign.size();
    }
    else
      out += text[i++];
  }
  return out;
}

std::optional<long long> ParseWholeNumber(std::string_view text)
{
  const std::string copy(text);
  // strtoll would skip leading blanks, so they are rejected here. The end check rejects trailing
  // text, so "12 " fails while "-5" gives -5, and overflow fails through errno.
  if (copy.empty() || std::isspace(static_cast<unsigned char>(copy[0])))
    return std::nullopt;
  errno = 0;
  char* end = nullptr;
  const long long value = std::strtoll(copy.c_str(), &end, 10);
  if (errno != 0 || end != copy.c_str() + copy.size())
    return std::nullopt;
  return value;
}

LeadingNumber ReadLeadingNumber(std::string_view text)
{
  const std::string copy(text);
  LeadingNumber result;
  char* end = nullptr;
  errno = 0;
  const double value = std::strtod(copy.c_str(), &end);
  const size_t length = static_cast<size_t>(end - copy.c_str());
  // strtod also reads "inf", "nan" and hexadecimal numbers; only decimals count here.
  if (length == 0 || errno == ERANGE || !std::isfinite(value) ||
      copy.find_first_of("xX") < length)
  {
    result.rest = copy;
    return result;
  }
  result.value = value;
  result.length = length;
  result.rest = copy.substr(length);
  return result;
}

std::string FormatNumber(double value, int decimals)
{
  char text[64];
  std::snprintf(text, sizeof(text), "%.*f", decimals, value);
  // No "-0.0".
  if (text[0] == '-' && std::strtod(text, nullptr) == 0.0)
    return text + 1;
  return text;
}

double ToDb(double amplitude)
{
  // Example: 0.5 gives about -6.02, and zero or a negative value gives negative infinity.
  return amplitude > 0 ? 20.0 * std::log10(amplitude) : -INFINITY;
}

std::string FormatDb(double amplitude, int decimals)
{
  return amplitude > 0 ? FormatNumber(ToDb(amplitude), decimals) : "-inf";
}

std::string JsonString(std::string_view text)
{
  std::string out = "\"";
  for (const char c : text)
  {
    switch (c)
    {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20)
        {
          char escaped[8];
          std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
          out += escaped;
        }
        else
          out += c;
    }
  }
  return out + "\"";
}

} // namespace krender
