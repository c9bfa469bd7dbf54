#pragma once
// The bytes of a resource found by the resource lookup: embedded ones in place, files
// read into memory.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "IGraphicsConstants.h"

namespace iplug::igraphics
{

/** Resource files larger than this are refused rather than read. */
constexpr size_t kMaxResourceFileSize = size_t(256) << 20;

struct ResourceBytes
{
  const uint8_t* data = nullptr;
  size_t size = 0;
  std::vector<uint8_t> storage; // the file's bytes when read from disk
};

/** The bytes of the resource at path (the name for an embedded one); false when it
 *  cannot be read (missing, unreadable, empty, or larger than kMaxResourceFileSize). */
bool ReadResourceBytes(const char* path, EResourceLocation location, ResourceBytes& out);

/** A file's whole content; false on the same failures. */
bool ReadFileBytes(const char* path, std::vector<uint8_t>& out);

} // namespace iplug::igraphics
