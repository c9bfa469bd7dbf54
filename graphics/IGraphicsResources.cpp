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
  std::lock_guard<std::mutex> lock(cache.mutex);

  if (APIBitmap* cached = cache.Find(name, static_cast<float>(targetScale)))
    return IBitmap(cached, nStates, framesAreHorizontal, name);

  const std::string resourceName(name);
  const size_t dot = resourceName.find_last_of('.');
  const std::string ext = dot == std::string::npos ? "" : resourceName.substr(dot + 1);
  if (!BitmapExtSupported(ext.c_str()))
    return IBitmap();

  const std::vector<int> candidates = CandidateScales(targetScale);

  // The best file among the resources.
  APIBitmap* source = nullptr;
  std::unique_ptr<APIBitmap> loaded;
  for (const int s : candidates)
  {
    std::string path;
    const EResourceLocation location =
      LocateResource(ScaledResourceName(resourceName, s).c_str(), ext.c_str(), path);
    if (location == EResourceLocation::NotFound)
      continue;
    if (s != targetScale)
      source = cache.Find(name, static_cast<float>(s));
    if (!source)
    {
      loaded.reset(LoadAPIBitmap(path.c_str(), s, location, ext.c_str()));
      if (!loaded)
        return IBitmap();
      source = loaded.get();
    }
    break;
  }

  // No file: any cached scale of the picture will do.
  if (!source)
  {
    for (const int s : candidates)
      if ((source = cache.Find(name, static_cast<float>(s))))
        break;
    if (!source)
      return IBitmap();
  }

  if (source->GetScale() == static_cast<float>(targetScale))
  {
    if (loaded)
      cache.Add(loaded.release(), name, static_cast<float>(targetScale));
    return IBitmap(source, nStates, framesAreHorizontal, name);
  }

  APIBitmap* scaled = RescaleAPIBitmap(*source, targetScale);
  if (!scaled)
    return IBitmap();
  cache.Add(scaled, name, static_cast<float>(targetScale));
  return IBitmap(scaled, nStates, framesAreHorizontal, name);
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
    cache.Add(api, cacheName ? cacheName : "", api->GetScale());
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
  const bool loaded = LoadAPIFont(fontID, font);
  if (loaded)
    CachePlatformFont(fontID, font);
  return loaded;
}

} // namespace iplug::igraphics
