#pragma once
// The process-wide font cache of the Cairo backend: font ids mapped to FreeType faces
// made from the font files' bytes, shared by every graphics context and guarded by its
// own mutex. Each live context holds one use; the ids are forgotten when the last one
// goes.
//
// The faces themselves are kept for the life of the process, one per distinct font file:
// Cairo holds on to font faces in its own caches after we release them, so a face must
// never be freed under it. Loading the same file again finds the kept face.

#include <cairo.h>

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

namespace iplug::igraphics
{

/** A face ready for drawing, with the metrics of its "head" and "hhea" tables. */
struct CairoFont
{
  cairo_font_face_t* face = nullptr;
  double unitsPerEm = 0.0;
  double ascender = 0.0;  // hhea, font units, positive above the baseline
  double descender = 0.0; // hhea, font units, negative below the baseline

  /** The Cairo font size at which the line (ascender − descender) is textSize high. */
  double CairoSize(double textSize) const { return textSize * unitsPerEm / (ascender - descender); }
};

class CairoFontCache
{
public:
  static CairoFontCache& Get();

  void Acquire();
  void Release();
  int UseCount();
  int Size();

  /** True when id is cached, or when data is a usable font (with "head", "name" and
   *  "hhea" tables) that is now cached under id. */
  bool Load(const char* id, const IFontData& data);
  /** The font cached under id, or null. The face outlives every use. */
  const CairoFont* Find(const char* id);

private:
  struct StoredFace;

  CairoFontCache() = default;
  const CairoFont* FindOrMakeFace(const IFontData& data);

  std::mutex mMutex;
  int mUseCount = 0;
  std::map<std::string, const CairoFont*> mFonts;
  std::vector<std::unique_ptr<StoredFace>> mFaces; // never shrinks
  void* mLibrary = nullptr;                        // FT_Library, made on first use
};

} // namespace iplug::igraphics
