#pragma once

// Shields the C callbacks of the host library: whatever a recording step throws
// (in practice only std::bad_alloc) ends here and never unwinds into the plug-in.

#include <optional>
#include <string>

namespace khost::detail
{

template <class R, class F>
R Guarded(R fallback, F&& body) noexcept
{
  try
  {
    return body();
  }
  catch (...)
  {
    return fallback;
  }
}

template <class F>
void Guarded(F&& body) noexcept
{
  try
  {
    body();
  }
  catch (...)
  {
  }
}

// A C string as recorded: null stays distinguishable from "".
inline std::optional<std::string> Text(const char* s)
{
  if (!s)
    return std::nullopt;
  return std::string(s);
}

} // namespace khost::detail
