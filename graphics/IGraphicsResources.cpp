// Graphics context: the process-wide bitmap cache, bitmap loading and rescaling, fonts.

#include "IGraphics.h"
#include "IGraphicsBitmapCache.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <mutex>

#include "IGraphicsEditorDelegate.h"

namespace iplug::igraphics
{

// -------------------------------------------------------------------------------------
// Process-wide bitmap cache

BitmapCache& TheBitmapCache()
{
  static BitmapCache cache;
  return cache;
}

namespace
{

/** The source scales to look for, best first, for target scale t: t itself, then 3 (unless
 *  t is 3), then downwards; t + 1 is followed by t − 1. */
std::vector<int> CandidateScales(int t)
{
  std::vector<int> scales;
  for (int s = t; s > 0;)
  {
    scales.push_back(s);
    if (s == t && t != 3)
      s = 3;
    else if (s == t + 1)
      s = t - 1;
    else
      s = s - 1;
    if (std::find(scales.begin(), scales.end(), s) != scales.end())
      break;
  }
  return scales;
}

/** "name.ext" at scale s: the name itself at 1, else "name@<s>x.ext". */
std::string ScaledResourceName(const std::string& name, int s)
{
  if (s == 1)
    return name;
  const size_t dot = name.find_last_of('.');
  const std::string stem = dot == std::string::npos ? name : name.substr(0, dot);
  const std::string ext = dot == std::string::npos ? "" : name.substr(dot);
  return stem + "@" + std::to_string(s) + "x" + ext;
}

} // namespace

int IGraphics::BitmapCacheUseCount()
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return cache.useCount;
}

int IGraphics::BitmapCacheSize()
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  return static_cast<int>(cache.entries.size());
}

// -------------------------------------------------------------------------------------
// Resources

IBitmap IGraphics::LoadBitmap(const char* name, int nStates, bool framesAreHorizontal, int targetScale)
{
  if (!name || !*name)
    return IBitmap();

  if (targetScale <= 0)
    targetScale = static_cast<int>(std::ceil(GetBackingPixelScale()));

  BitmapCache& cache = TheBitmapCache();
  // The cache mutex is taken for each look-up and insertion only: the resource search,
  // the decoder and the rescale run without it.
  const auto findCached = [&cache, name](int s) {
    std::lock_guard<std::mutex> lock(cache.mutex);
    return cache.Find(name, static_cast<float>(s));
  };

  if (std::shared_ptr<APIBitmap> cached = findCached(targetScale))
    return IBitmap(cached.get(), nStates, framesAreHorizontal, name);

  const std::string resourceName(name);
  const size_t dot = resourceName.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : resourceName.substr(dot + 1);
  if (!BitmapExtSupported(ext.c_str()))
    return IBitmap();

  const std::vector<int> candidates = CandidateScales(targetScale);

  // The best file among the resources, or its picture when that scale is cached already.
  std::shared_ptr<APIBitmap> source;
  bool fresh = false;
  for (const int s : candidates)
  {
    std::string path;
    const EResourceLocation location =
      LocateResource(ScaledResourceName(resourceName, s).c_str(), ext.c_str(), path);
    if (location == EResourceLocation::NotFound)
      continue;
    if (s != targetScale)
      source = findCached(s);
    if (!source)
    {
      source.reset(LoadAPIBitmap(path.c_str(), s, location, ext.c_str()));
      if (!source)
        return IBitmap();
      fresh = true;
    }
    break;
  }

  // No file: any cached scale of the picture will do.
  if (!source)
  {
    for (const int s : candidates)
      if ((source = findCached(s)))
        break;
    if (!source)
      return IBitmap();
  }

  std::shared_ptr<APIBitmap> result;
  if (source->GetScale() == static_cast<float>(targetScale))
  {
    if (!fresh)
      return IBitmap(source.get(), nStates, framesAreHorizontal, name);
    result = std::move(source);
  }
  else
  {
    // A freshly loaded source is not cached: only the picture at the target scale is.
    result.reset(RescaleAPIBitmap(*source, targetScale));
    if (!result)
      return IBitmap();
  }

  std::lock_guard<std::mutex> lock(cache.mutex);
  APIBitmap* cached = cache.AddOrFind(std::move(result), name, static_cast<float>(targetScale));
  return IBitmap(cached, nStates, framesAreHorizontal, name);
}

IBitmap IGraphics::GetScaledBitmap(const IBitmap& src)
{
  if (src.GetResourceName().empty())
    return src;
  return LoadBitmap(src.GetResourceName().c_str(), src.N(), src.GetFramesAreHorizontal(),
                    static_cast<int>(std::ceil(GetBackingPixelScale())));
}

void IGraphics::RetainBitmap(const IBitmap& bitmap, const char* cacheName)
{
  APIBitmap* api = bitmap.GetAPIBitmap();
  if (!api)
    return;
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  if (!cache.Holds(api))
    cache.Add(std::shared_ptr<APIBitmap>(api), cacheName ? cacheName : "", api->GetScale());
}

void IGraphics::ReleaseBitmap(const IBitmap& bitmap)
{
  BitmapCache& cache = TheBitmapCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.Remove(bitmap.GetAPIBitmap());
}

bool IGraphics::LoadFont(const char* fontID, const char* fileNameOrResID)
{
  PlatformFontPtr font = LoadPlatformFont(fontID, fileNameOrResID);
  if (!font)
    return false;
  return LoadAPIFont(fontID, std::move(font));
}

} // namespace iplug::igraphics
