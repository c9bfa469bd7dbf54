// Cairo backend: fonts and text, laid out the same way for measuring and drawing.

#include "IGraphicsCairo.h"

#include <cmath>
#include <string>

#include "CairoBlend.h"
#include "CairoFontCache.h"
#include "Utf8.h"

namespace iplug::igraphics
{

namespace
{

/** Slight hinting, greyscale antialiasing (the surface is composited later) and unhinted
 *  metrics, so that a text measures the same at every scale. Made once, never freed. */
const cairo_font_options_t* TextFontOptions()
{
  static cairo_font_options_t* options = [] {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    return o;
  }();
  return options;
}

struct TextLayout
{
  const CairoFont* font = nullptr;
  std::string utf8;     // the text, with invalid UTF-8 replaced
  double fontSize = 0.; // Cairo font size, editor units
  double x = 0.;        // start of the baseline
  double y = 0.;
  double width = 0.;
  IRECT rect; // the measured rect
};

/**
 * Lays str out in bounds: horizontal position by the alignment, baseline by the vertical
 * alignment and the font's ascent and descent, and the measured rect (as high as the text
 * size). False when the font is not loaded or the size is unusable.
 */
bool LayoutText(const IText& text, const char* str, const IRECT& bounds, TextLayout& out)
{
  out.font = CairoFontCache::Get().Find(text.mFont);
  if (!out.font || !std::isfinite(text.mSize) || text.mSize <= 0.f)
    return false;
  out.fontSize = out.font->CairoSize(static_cast<double>(text.mSize));
  if (!std::isfinite(out.fontSize) || out.fontSize <= 0.0)
    return false;
  out.utf8 = ValidUtf8(str);

  cairo_matrix_t fontMatrix;
  cairo_matrix_t ctm;
  cairo_matrix_init_scale(&fontMatrix, out.fontSize, out.fontSize);
  cairo_matrix_init_identity(&ctm);
  cairo_scaled_font_t* scaled = cairo_scaled_font_create(out.font->face, &fontMatrix, &ctm, TextFontOptions());
  if (cairo_scaled_font_status(scaled) != CAIRO_STATUS_SUCCESS)
  {
    cairo_scaled_font_destroy(scaled);
    return false;
  }
  cairo_font_extents_t fe;
  cairo_text_extents_t te;
  cairo_scaled_font_extents(scaled, &fe);
  cairo_scaled_font_text_extents(scaled, out.utf8.c_str(), &te);
  const bool ok = cairo_scaled_font_status(scaled) == CAIRO_STATUS_SUCCESS;
  cairo_scaled_font_destroy(scaled);
  if (!ok)
    return false;

  const double size = static_cast<double>(text.mSize);
  const double ascent = -fe.ascent; // negative: above the baseline
  const double descent = fe.descent;
  out.width = te.x_advance;

  switch (text.mAlign)
  {
    case EAlign::Near: out.x = bounds.L; break;
    case EAlign::Far: out.x = bounds.R - out.width; break;
    case EAlign::Center:
    default: out.x = 0.5 * (static_cast<double>(bounds.L) + bounds.R) - 0.5 * out.width; break;
  }
  switch (text.mVAlign)
  {
    case EVAlign::Top: out.y = bounds.T - ascent; break;
    case EVAlign::Bottom: out.y = bounds.B - descent; break;
    case EVAlign::Middle:
    default: out.y = 0.5 * (static_cast<double>(bounds.T) + bounds.B) - descent + 0.5 * size; break;
  }
  out.rect = IRECT(static_cast<float>(out.x), static_cast<float>(out.y + ascent),
                   static_cast<float>(out.x + out.width), static_cast<float>(out.y + ascent + size));
  return true;
}

} // namespace

bool IGraphicsCairo::LoadAPIFont(const char* fontID, PlatformFontPtr font)
{
  if (!fontID || !*fontID)
    return false;
  if (CairoFontCache::Get().Find(fontID))
    return true;
  if (!font)
    return false;
  const std::unique_ptr<IFontData> data = font->GetFontData();
  return data && CairoFontCache::Get().Load(fontID, *data);
}

float IGraphicsCairo::DoMeasureText(const IText& text, const char* str, IRECT& bounds) const
{
  TextLayout layout;
  if (!LayoutText(text, str, bounds, layout))
  {
    bounds = IRECT();
    return 0.f;
  }
  IRECT r = layout.rect;
  if (text.mAngle != 0.f && std::isfinite(text.mAngle))
  {
    // The box of the text turned about its centre.
    IMatrix m;
    m.Translate(r.MW(), r.MH()).Rotate(text.mAngle).Translate(-r.MW(), -r.MH());
    double xs[4] = {r.L, r.R, r.R, r.L};
    double ys[4] = {r.T, r.T, r.B, r.B};
    for (int i = 0; i < 4; ++i)
      m.TransformPoint(xs[i], ys[i]);
    r = IRECT(static_cast<float>(std::min({xs[0], xs[1], xs[2], xs[3]})),
              static_cast<float>(std::min({ys[0], ys[1], ys[2], ys[3]})),
              static_cast<float>(std::max({xs[0], xs[1], xs[2], xs[3]})),
              static_cast<float>(std::max({ys[0], ys[1], ys[2], ys[3]})));
  }
  bounds = r;
  return static_cast<float>(layout.width);
}

void IGraphicsCairo::DoDrawText(const IText& text, const char* str, const IRECT& bounds, const IBlend* pBlend)
{
  if (!CanDraw())
    return;
  TextLayout layout;
  if (!LayoutText(text, str, bounds, layout))
    return;
  const IColor& c = text.mFGColor;
  const double alpha = pBlend ? ScaledAlpha(c.A, static_cast<double>(pBlend->weight)) : std::clamp(c.A, 0, 255) / 255.0;
  if (alpha <= 0.0)
    return;

  cairo_path_t* path = cairo_has_current_point(mContext) ? cairo_copy_path(mContext) : nullptr;
  cairo_save(mContext);
  cairo_new_path(mContext);
  if (text.mAngle != 0.f && std::isfinite(text.mAngle))
  {
    const double cx = layout.rect.MW();
    const double cy = layout.rect.MH();
    cairo_translate(mContext, cx, cy);
    cairo_rotate(mContext, static_cast<double>(text.mAngle) * 3.14159265358979323846 / 180.0);
    cairo_translate(mContext, -cx, -cy);
  }
  cairo_set_operator(mContext, CairoOperator(pBlend));
  cairo_set_source_rgba(mContext, std::clamp(c.R, 0, 255) / 255.0, std::clamp(c.G, 0, 255) / 255.0,
                        std::clamp(c.B, 0, 255) / 255.0, alpha);
  cairo_set_font_face(mContext, layout.font->face);
  cairo_set_font_size(mContext, layout.fontSize);
  cairo_set_font_options(mContext, TextFontOptions());
  cairo_move_to(mContext, layout.x, layout.y);
  cairo_show_text(mContext, layout.utf8.c_str());
  cairo_restore(mContext);
  cairo_new_path(mContext);
  if (path)
  {
    cairo_append_path(mContext, path);
    cairo_path_destroy(path);
  }
}

} // namespace iplug::igraphics
