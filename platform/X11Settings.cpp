/*
 * Derives the screen scale from the Xft.dpi resource in the X resource-manager string. A missing,
 * unparsable or out-of-range value keeps the scale at 1.
 */
#include "X11Settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <X11/Xresource.h>

namespace iplug::igraphics
{

namespace
{

constexpr double kReferenceDpi = 96.0;
// Anything outside this range is a broken setting, not a display.
constexpr double kMinScale = 0.5;
constexpr double kMaxScale = 4.0;

} // namespace

float ScreenScaleFromResources(const char* resources)
{
  if (!resources || !*resources)
    return 1.f;

  XrmInitialize();
  XrmDatabase db = XrmGetStringDatabase(resources);
  if (!db)
    return 1.f;

  float scale = 1.f;
  char* type = nullptr;
  XrmValue value{};
  if (XrmGetResource(db, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr && type &&
      std::strcmp(type, "String") == 0)
  {
    char* end = nullptr;
    const double dpi = std::strtod(value.addr, &end);
    // A value with no leading number leaves end at the start and is ignored.
    if (end != value.addr && std::isfinite(dpi))
    {
      // For example, Xft.dpi 144 gives 1.5 and 192 gives 2. A value of 30 gives 0.3125, which is
      // below kMinScale, so the scale stays 1.
      const double s = dpi / kReferenceDpi;
      if (s >= kMinScale && s <= kMaxScale)
        scale = static_cast<float>(s);
    }
  }
  XrmDestroyDatabase(db);
  return scale;
}

float ReadScreenScale(Display* display)
{
  return display ? ScreenScaleFromResources(XResourceManagerString(display)) : 1.f;
}

} // namespace iplug::igraphics
