/*
 * A graphics context that draws nothing: drawing calls, clip regions and platform requests become
 * text lines in log, and clip regions also go to clips. Tests prepare fields such as resources,
 * screenScaleOnOpen, mouseX, asyncMenus and menuChoice before the call that reads them. They then
 * drive frames with Tick and check the log with Count. FakeAPIBitmap stands behind every loaded or
 * rescaled bitmap and counts its destructions through an optional counter.
 */
#pragma once
// A headless graphics context for tests: every drawing call, clip and platform request is
// appended to a log instead of reaching a window or a drawing library.

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "IGraphics.h"
#include "IGraphicsEditorDelegate.h"

namespace kestrel::test
{

using namespace iplug::igraphics;

/** A picture of a given pixel size that counts its own destruction. */
class FakeAPIBitmap : public APIBitmap
{
public:
  // pDestroyed may be null, and then nothing is counted.
  FakeAPIBitmap(int w, int h, float scale, int* pDestroyed = nullptr)
  : APIBitmap(w, h, scale, 1.f), mDestroyed(pDestroyed)
  {
  }
  ~FakeAPIBitmap() override
  {
    if (mDestroyed)
      ++*mDestroyed;
  }

private:
  int* mDestroyed;
};

class RecordingGraphics : public IGraphics
{
public:
  using IGraphics::DrawBitmap;

  RecordingGraphics(IGEditorDelegate& dlg, int w, int h, float scale = 1.f)
  : IGraphics(dlg, w, h, 60, scale)
  {
  }

  // ---------------------------------------------------------------------------------
  // Log

  std::vector<std::string> log;
  // One entry is added per SetClipRegion, in the same order as the "clip" lines in log.
  std::vector<IRECT> clips;

  void Clear()
  {
    log.clear();
    clips.clear();
  }
  // This matches by prefix, so Count("text") also counts "textentry …" lines.
  int Count(const std::string& prefix) const
  {
    int n = 0;
    for (const std::string& entry : log)
      n += entry.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
  }
  // All four arguments are always passed as doubles, so a format may use only double conversions
  // such as %g. Ints and bools print as numbers, with true as 1. Output longer than 255 characters
  // is cut off.
  void Log(const char* fmt, double a = 0, double b = 0, double c = 0, double d = 0)
  {
    char buf[256];
    std::snprintf(buf, sizeof(buf), fmt, a, b, c, d);
    log.emplace_back(buf);
  }

  /** One frame of the platform's frame timer; true when something was drawn. */
  bool Tick() { return DrawFrame(); }

  // ---------------------------------------------------------------------------------
  // Drawing backend

  const char* GetDrawingAPIStr() override { return "Recording"; }
  // The base BeginFrame runs before the line is logged.
  void BeginFrame() override
  {
    IGraphics::BeginFrame();
    Log("beginframe");
  }
  void EndFrame() override { Log("endframe"); }
  // This logs the backing pixel size: a width of 650 with a backing scale of 2 logs 1300.
  void DrawResize() override { Log("drawresize %g %g", Width() * GetBackingPixelScale(), Height() * GetBackingPixelScale()); }
  void SetClipRegion(const IRECT& r) override
  {
    clips.push_back(r);
    Log("clip %g %g %g %g", r.L, r.T, r.R, r.B);
  }
  // The matrix is stored for inspection and not logged.
  void PathTransformSetMatrix(const IMatrix& m) override { matrix = m; }
  void PathClear() override { Log("pathclear"); }
  void PathClose() override { Log("pathclose"); }
  // Only the sweep is logged: a1 = 30 and a2 = 120 log 90.
  void PathArc(float cx, float cy, float r, float a1, float a2, EWinding) override
  {
    Log("arc %g %g %g %g", cx, cy, r, a2 - a1);
  }
  void PathMoveTo(float x, float y) override { Log("moveto %g %g", x, y); }
  void PathLineTo(float x, float y) override { Log("lineto %g %g", x, y); }
  // Only the end point is logged, and the control points are dropped.
  void PathCubicBezierTo(float, float, float, float, float x2, float y2) override { Log("cubic %g %g", x2, y2); }
  void PathQuadraticBezierTo(float, float, float x2, float y2) override { Log("quad %g %g", x2, y2); }
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions&, const IBlend* pBlend) override
  {
    Log("stroke %g alpha %g weight %g", thickness, pattern.GetColor().A, BlendWeight(pBlend));
  }
  void PathFill(const IPattern& pattern, const IFillOptions&, const IBlend* pBlend) override
  {
    Log("fill alpha %g weight %g", pattern.GetColor().A, BlendWeight(pBlend));
  }
  void DrawBitmap(const IBitmap&, const IRECT& dest, int srcX, int srcY, const IBlend*) override
  {
    Log("bitmap src %g %g dest %g %g", srcX, srcY, dest.L, dest.T);
  }
  void DoDrawText(const IText& text, const char* str, const IRECT&, const IBlend*) override
  {
    // This builds the string directly, so long text is not cut off at 256 characters. The size is
    // truncated to int.
    log.push_back(std::string("text ") + str + " size " + std::to_string(static_cast<int>(text.mSize)));
  }
  float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const override
  {
    // The width is the character count × size × 0.5, so "abcd" at size 14 measures 28 wide and 14
    // high, anchored at the bounds' top-left corner.
    const float w = static_cast<float>(std::strlen(str)) * text.mSize * 0.5f;
    bounds = IRECT(bounds.L, bounds.T, bounds.L + w, bounds.T + text.mSize);
    return w;
  }
  bool BitmapExtSupported(const char* ext) override { return std::string(ext) == "png"; }
  // The request is logged even when it fails. A name missing from resources gives nullptr, and a
  // found one is scaled, so 10 × 20 at scale 2 becomes 20 × 40.
  APIBitmap* LoadAPIBitmap(const char* path, int scale, EResourceLocation, const char*) override
  {
    log.push_back(std::string("loadbitmap ") + path);
    const auto it = resources.find(path);
    if (it == resources.end())
      return nullptr;
    return new FakeAPIBitmap(it->second.first * scale, it->second.second * scale,
                             static_cast<float>(scale), pBitmapsDestroyed);
  }
  APIBitmap* RescaleAPIBitmap(const APIBitmap& source, int scale) override
  {
    Log("rescale %g to %g", source.GetScale(), scale);
    // The ratio is target over source: a source 20 wide at scale 2 rescaled to 1 gives k = 0.5 and
    // a width of 10, truncated toward zero.
    const float k = static_cast<float>(scale) / source.GetScale();
    return new FakeAPIBitmap(static_cast<int>(source.GetWidth() * k), static_cast<int>(source.GetHeight() * k),
                             static_cast<float>(scale), pBitmapsDestroyed);
  }
  bool LoadAPIFont(const char*, PlatformFontPtr) override { return true; }

  /** Resource files by name: their size at scale 1. */
  std::map<std::string, std::pair<int, int>> resources;
  int* pBitmapsDestroyed = nullptr;
  IMatrix matrix;

  // The path is filled only on a hit and is the name itself, so LoadAPIBitmap later finds the same
  // resources entry.
  EResourceLocation LocateResource(const char* name, const char*, std::string& path) override
  {
    if (resources.count(name) == 0)
      return EResourceLocation::NotFound;
    path = name;
    return EResourceLocation::Bundle;
  }

  // ---------------------------------------------------------------------------------
  // Platform

  void* OpenWindow(void* pParent) override
  {
    Log("openwindow");
    // A null parent stores this, so WindowIsOpen is still true after opening without a parent.
    mWindow = pParent ? pParent : this;
    // The screen scale is applied before LayoutUI and OnUIOpen, so both see screenScaleOnOpen.
    SetScreenScale(screenScaleOnOpen);
    GetDelegate()->LayoutUI(this);
    GetDelegate()->OnUIOpen();
    return mWindow;
  }
  void CloseWindow() override
  {
    Log("closewindow");
    // Controls are removed before the window is cleared.
    RemoveAllControls();
    mWindow = nullptr;
  }
  void* GetWindow() override { return mWindow; }
  bool WindowIsOpen() override { return mWindow != nullptr; }
  void PlatformResize(bool parentHasResized) override
  {
    // parentHasResized goes through Log as a double, so it prints as 0 or 1.
    Log("platformresize %g %g %g", WindowWidth(), WindowHeight(), parentHasResized);
  }
  void GetMouseLocation(float& x, float& y) const override
  {
    x = mouseX;
    y = mouseY;
  }
  void HideMouseCursor(bool hide, bool lock) override
  {
    // Asking again for the current state logs nothing. The lock is kept only while the cursor is
    // hidden.
    if (hide == mCursorHidden)
      return;
    Log(hide ? "hidecursor %g" : "showcursor %g", lock);
    mCursorHidden = hide;
    mCursorLock = hide && lock;
  }
  void MoveMouseCursor(float x, float y) override { Log("movecursor %g %g", x, y); }
  ECursor SetMouseCursor(ECursor cursorType) override
  {
    // The cursor type is logged as its enum number, and the base call then sets it.
    Log("cursor %g", static_cast<int>(cursorType));
    return IGraphics::SetMouseCursor(cursorType);
  }
  void ForceEndUserEdit() override { Log("endedit"); }
  void CreatePlatformTextEntry(int paramIdx, const IText&, const IRECT& bounds, int length,
                               const char* str) override
  {
    log.push_back("textentry " + std::to_string(paramIdx) + " " + std::to_string(length) + " '" + str + "'");
    textEntryBounds = bounds;
  }
  IPopupMenu* CreatePlatformPopupMenu(IPopupMenu& menu, const IRECT&, bool& isAsync) override
  {
    // The menu is remembered in shownMenu even when no item is chosen. It returns nullptr when
    // menus are asynchronous or menuChoice is negative; otherwise it marks menuChoice as chosen
    // and returns the same menu.
    Log("popup %g", menu.NItems());
    shownMenu = &menu;
    isAsync = asyncMenus;
    if (asyncMenus || menuChoice < 0)
      return nullptr;
    menu.SetChosenItemIdx(menuChoice);
    return &menu;
  }
  const char* GetPlatformAPIStr() override { return "Recording"; }

  float mouseX = 0.f;
  float mouseY = 0.f;
  float screenScaleOnOpen = 1.f;
  bool asyncMenus = false;
  // The default of −1 makes every synchronous menu return without a choice.
  int menuChoice = -1;
  // This is a raw pointer to the caller's menu, so it is only valid as long as that menu lives.
  IPopupMenu* shownMenu = nullptr;
  IRECT textEntryBounds;

private:
  // Null means closed. OpenWindow sets it and CloseWindow clears it.
  void* mWindow = nullptr;
};

} // namespace kestrel::test
