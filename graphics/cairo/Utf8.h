#pragma once
// UTF-8 checking for text handed to Cairo, which refuses a malformed string by putting
// the font (or the whole drawing context) into a lasting error state.

#include <string>

namespace iplug::igraphics
{

/** str with every malformed sequence replaced by U+FFFD; "" for null. */
std::string ValidUtf8(const char* str);

} // namespace iplug::igraphics
