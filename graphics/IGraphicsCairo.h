#pragma once
// IGraphicsCairo: the drawing backend on Cairo. Every control draws into one persistent
// CPU image (ARGB32, premultiplied) of the editor's device-pixel size; a frame redraws
// only the dirty regions of it and then hands the changed region to the platform, which
// copies it to the window. Bitmaps (PNG, JPEG) and fonts (FreeType) are decoded once per
// process and shared by every context through the process-wide caches.
//
// The class also carries the Linux resource lookup: the module's embedded resources,
// then the per-user shared folder, then an existing absolute path. Window, cursor and
// prompt operations stay abstract: the platform view (or the headless context) supplies
// them.
//
// Everything runs on the user-interface thread; the caches have their own mutexes.

#include <cairo.h>

#include "IGraphics.h"

namespace iplug::igraphics
{

class IGraphicsCairo : public IGraphics
{
public:
  using IGraphics::DrawBitmap;

  IGraphicsCairo(IGEditorDelegate& dlg, int w, int h, int fps, float scale);
  /** Gives up this context's share of the font cache and releases the surface. */
  ~IGraphicsCairo() override;

  const char* GetDrawingAPIStr() override { return "Cairo"; }

  /** The persistent image every control draws into (ARGB32, premultiplied), of
   *  ceil((int)(width × draw scale) × screen scale) pixels a side; null while a side is 0. */
  cairo_surface_t* GetSurface() const { return mSurface; }
  /** Writes the surface as a PNG file; false when there is no surface or writing fails. */
  bool WriteSurfaceToPNG(const char* path) const;

  /** Number of live contexts sharing the font cache, and of cached font ids. */
  static int FontCacheUseCount();
  static int FontCacheSize();

  // ---------------------------------------------------------------------------------
  // Frame and surface

  void BeginFrame() override;
  /** Hands the region drawn since BeginFrame to PresentRegion. */
  void EndFrame() override;
  /** Recreates the surface for the current size and scales (all of it transparent). */
  void DrawResize() override;
  void SetClipRegion(const IRECT& r) override;
  void PathTransformSetMatrix(const IMatrix& m) override;

  // ---------------------------------------------------------------------------------
  // Paths

  void PathClear() override;
  void PathClose() override;
  void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding = EWinding::CW) override;
  void PathMoveTo(float x, float y) override;
  void PathLineTo(float x, float y) override;
  void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override;
  void PathQuadraticBezierTo(float cx, float cy, float x2, float y2) override;
  void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(),
                  const IBlend* pBlend = nullptr) override;
  void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                const IBlend* pBlend = nullptr) override;

  // ---------------------------------------------------------------------------------
  // Bitmaps

  void DrawBitmap(const IBitmap& bitmap, const IRECT& dest, int srcX, int srcY, const IBlend* pBlend) override;
  /** "png", "jpg" and "jpeg" in any case. */
  bool BitmapExtSupported(const char* ext) override;
  APIBitmap* LoadAPIBitmap(const char* path, int scale, EResourceLocation location, const char* ext) override;
  /** Draws the source into a new picture of the target scale once (high-quality filter). */
  APIBitmap* RescaleAPIBitmap(const APIBitmap& source, int scale) override;

  // ---------------------------------------------------------------------------------
  // Text

  void DoDrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend) override;
  float DoMeasureText(const IText& text, const char* str, IRECT& bounds) const override;
  bool LoadAPIFont(const char* fontID, PlatformFontPtr font) override;

  // ---------------------------------------------------------------------------------
  // Resources

  /** The module's embedded resources (location Bundle, path = the name), the per-user
   *  shared folder "$XDG_DATA_HOME/Fenmoor Audio/<shared-resources sub-path>/Resources/"
   *  (else ~/.local/share/…), then name itself when it is an existing absolute path. */
  EResourceLocation LocateResource(const char* name, const char* type, std::string& path) override;
  /** The font file found with type "ttf", read into memory (face 0). */
  PlatformFontPtr LoadPlatformFont(const char* fontID, const char* fileNameOrResID) override;

protected:
  /**
   * Called by EndFrame with the part of the surface (device pixels, clipped to it,
   * never empty) that changed this frame. The platform view copies it to its window.
   */
  virtual void PresentRegion(int x, int y, int w, int h)
  {
    (void)x;
    (void)y;
    (void)w;
    (void)h;
  }

private:
  /** Device pixels per editor unit (draw scale × screen scale). */
  double GlobalScale() const { return static_cast<double>(GetBackingPixelScale()); }
  /** A drawing state that can be drawn with: a surface, and no degenerate transform. */
  bool CanDraw() const { return mContext && mMatrixValid; }
  /** Sets the operator for the blend and returns the alpha of its weight (0 = skip). */
  double ApplyBlend(const IBlend* pBlend);
  /** The Cairo source for a pattern, its alpha scaled by the blend weight. */
  void SetSourcePattern(const IPattern& pattern, const IBlend* pBlend);
  /** Recreates the drawing context on the surface (after a Cairo error, or a resize). */
  void ResetContext();

  cairo_surface_t* mSurface = nullptr;
  cairo_t* mContext = nullptr;
  cairo_matrix_t mFinalMatrix{};
  bool mMatrixValid = true;
  /** Device-pixel bounds of the regions drawn since BeginFrame (x0, y0, x1, y1). */
  int mDirty[4] = {0, 0, 0, 0};
  bool mHasDirty = false;
};

} // namespace iplug::igraphics
