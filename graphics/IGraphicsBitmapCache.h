#pragma once
// The process-wide bitmap cache shared by every graphics context: pictures keyed by
// resource name and scale. Each live context holds one use; the pictures are destroyed
// when the last one goes. Internal to the graphics library.

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

namespace iplug::igraphics
{

/**
 * Pictures shared by every graphics context of the process, keyed by resource name and
 * scale. Each live context holds one use; the pictures are destroyed when the last one
 * goes.
 */
struct BitmapCache
{
  struct Entry
  {
    size_t hash = 0;
    std::string name;
    float scale = 0.f;
    std::unique_ptr<APIBitmap> bitmap;
  };

  std::mutex mutex;
  int useCount = 0;
  std::vector<Entry> entries;

  static size_t Hash(const char* name, float scale)
  {
    char suffix[32];
    std::snprintf(suffix, sizeof(suffix), "-%.1fx", static_cast<double>(scale));
    return std::hash<std::string>{}(std::string(name) + suffix);
  }

  // The callers hold the mutex.
  APIBitmap* Find(const char* name, float scale) const
  {
    const size_t hash = Hash(name, scale);
    for (const Entry& e : entries)
      if (e.hash == hash && e.scale == scale && e.name == name)
        return e.bitmap.get();
    return nullptr;
  }

  void Add(APIBitmap* bitmap, const char* name, float scale)
  {
    entries.push_back({Hash(name, scale), name, scale, std::unique_ptr<APIBitmap>(bitmap)});
  }

  void Remove(const APIBitmap* bitmap)
  {
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [bitmap](const Entry& e) { return e.bitmap.get() == bitmap; }),
                  entries.end());
  }

  bool Holds(const APIBitmap* bitmap) const
  {
    return std::any_of(entries.begin(), entries.end(),
                       [bitmap](const Entry& e) { return e.bitmap.get() == bitmap; });
  }
};

/** The one cache of the process. */
BitmapCache& TheBitmapCache();

} // namespace iplug::igraphics
