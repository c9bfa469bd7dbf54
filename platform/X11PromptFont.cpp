/*
 * Loads a font from the editor's resources once per id and wraps it as a FreeType face and a Cairo
 * face. The result is cached, failures included, in a map that is never freed. PromptFontFace
 * takes the mutex and goes through FindOrMake, which calls MakeFace on the first lookup of an id.
 * SetPromptFont puts a face, or the sans-serif fallback, on a Cairo context.
 */
#include "X11PromptFont.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "IGraphics.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

namespace iplug::igraphics
{

namespace
{

/** A face with the bytes and FreeType objects under it, kept for the process's life. */
struct KeptFace
{
  // The font bytes live as long as the faces, since a FreeType memory face reads the caller's
  // buffer rather than copying it.
  std::unique_ptr<IFontData> data;
  FT_Face ftFace = nullptr;
  cairo_font_face_t* face = nullptr;
};

// Guards the face map and the FreeType library, which is made on first use.
std::mutex sMutex;
FT_Library sLibrary = nullptr;

/** By font id; null for ids that failed. Never destroyed (Cairo may outlive statics). */
std::map<std::string, KeptFace*>& Faces()
{
  static auto* faces = new std::map<std::string, KeptFace*>;
  return *faces;
}

cairo_font_face_t* MakeFace(IGraphics& g, const std::string& id)
{
  PlatformFontPtr font = g.LoadPlatformFont(id.c_str(), (id + ".ttf").c_str());
  std::unique_ptr<IFontData> data = font ? font->GetFontData() : nullptr;
  if (!data || !data->IsValid())
    return nullptr;
  // The library is created for the first face that needs it and kept for the rest of the process.
  if (!sLibrary && FT_Init_FreeType(&sLibrary) != 0)
  {
    sLibrary = nullptr;
    return nullptr;
  }
  FT_Face ftFace = nullptr;
  if (FT_New_Memory_Face(sLibrary, data->Get(), data->GetSize(), data->GetFaceIdx(), &ftFace) != 0)
    return nullptr;
  cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ftFace, 0);
  if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(face);
    FT_Done_Face(ftFace);
    return nullptr;
  }
  auto* kept = new KeptFace{std::move(data), ftFace, face};
  Faces()[id] = kept;
  return face;
}

cairo_font_face_t* FindOrMake(IGraphics& g, const std::string& id)
{
  const auto it = Faces().find(id);
  if (it != Faces().end())
    return it->second ? it->second->face : nullptr;
  cairo_font_face_t* face = MakeFace(g, id);
  // A failed id is stored as null, so a missing font is looked up only once.
  if (!face)
    Faces()[id] = nullptr;
  return face;
}

} // namespace

cairo_font_face_t* PromptFontFace(IGraphics& g, const char* fontId)
{
  std::lock_guard<std::mutex> lock(sMutex);
  // A null or empty id, or one that fails to load, falls back to the default font.
  if (fontId && *fontId)
    if (cairo_font_face_t* face = FindOrMake(g, fontId))
      return face;
  return FindOrMake(g, kDefaultFont);
}

void SetPromptFont(cairo_t* cr, cairo_font_face_t* face, double size)
{
  if (face)
    cairo_set_font_face(cr, face);
  else
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
}

} // namespace iplug::igraphics
