// Reading resources into memory.

#include "ResourceBytes.h"

#include <cstdio>
#include <sys/stat.h>

#include "EmbeddedResources.h"

namespace iplug::igraphics
{

bool ReadFileBytes(const char* path, std::vector<uint8_t>& out)
{
  // out is cleared first, so every false return leaves it empty.
  out.clear();
  if (!path || !*path)
    return false;
  FILE* f = std::fopen(path, "rb");
  if (!f)
    return false;
  struct stat st{};
  // Only regular, non-empty files up to kMaxResourceFileSize are read, so directories, devices and
  // empty files fail. The size comes from fstat on the open stream, so it belongs to the file
  // actually read.
  bool ok = fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
            static_cast<unsigned long long>(st.st_size) <= kMaxResourceFileSize;
  if (ok)
  {
    out.resize(static_cast<size_t>(st.st_size));
    // A short read counts as failure, and the partial bytes are cleared below.
    ok = std::fread(out.data(), 1, out.size(), f) == out.size();
  }
  std::fclose(f);
  if (!ok)
    out.clear();
  return ok;
}

bool ReadResourceBytes(const char* path, EResourceLocation location, ResourceBytes& out)
{
  // The reset keeps data, size or storage from an earlier call from surviving a failure.
  out = ResourceBytes();
  if (location == EResourceLocation::Bundle)
  {
    const EmbeddedResource res = FindEmbeddedResource(path);
    if (!res || res.size == 0)
      return false;
    // Embedded bytes are used in place, and storage stays empty.
    out.data = res.data;
    out.size = res.size;
    return true;
  }
  if (!ReadFileBytes(path, out.storage))
    return false;
  // data points into out.storage. A copy of out would still point at the original's buffer.
  out.data = out.storage.data();
  out.size = out.storage.size();
  return true;
}

} // namespace iplug::igraphics
