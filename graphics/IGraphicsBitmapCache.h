#pragma once
// The process-wide bitmap cache shared by every graphics context: pictures keyed by
// resource name and scale. Each live context holds one use; the pictures are destroyed
// when the last one goes. Internal to the graphics library.
//
// The mutex guards the entry list only: nobody holds it while finding, decoding or
// rescaling a picture (a backend may touch the cache from there). A picture found in the
// cache is handed out as a shared pointer, so that it outlives a concurrent release while
// it is being used as the source of a rescale.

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
    std::shared_ptr<APIBitmap> bitmap;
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
  std::shared_ptr<APIBitmap> Find(const char* name, float scale) const
  {
    const size_t hash = Hash(name, scale);
    for (const Entry& e : entries)
      if (e.hash == hash && e.scale == scale && e.name == name)
        return e.bitmap;
    return nullptr;
  }

  void Add(std::shared_ptr<APIBitmap> bitmap, const char* name, float scale)
  {
    entries.push_back({Hash(name, scale), name, scale, std::move(bitmap)});
  }

  /** Adds the picture unless another thread cached (name, scale) meanwhile; returns the
   *  picture that is in the cache now. */
  APIBitmap* AddOrFind(std::shared_ptr<APIBitmap> bitmap, const char* name, float scale)
  {
    if (std::shared_ptr<APIBitmap> existing = Find(name, scale))
      return existing.get();
    APIBitmap* p = bitmap.get();
    Add(std::move(bitmap), name, scale);
    return p;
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
