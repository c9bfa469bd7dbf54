// The process-wide font cache: FreeType faces from font bytes, wrapped as Cairo faces.

#include "CairoFontCache.h"

#include <cstring>

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

namespace iplug::igraphics
{

// Stays alive for the whole process, because mFaces never shrinks. The Cairo face and the FreeType
// face therefore outlive every id that maps to them.
struct CairoFontCache::StoredFace
{
  std::vector<uint8_t> bytes; // FreeType reads the face from here: kept as long as it
  int faceIdx = 0;
  FT_Face ftFace = nullptr;
  CairoFont font;
};

CairoFontCache& CairoFontCache::Get()
{
  // Never destroyed: Cairo may still refer to the faces when the process exits.
  static CairoFontCache* cache = new CairoFontCache();
  return *cache;
}

void CairoFontCache::Acquire()
{
  std::lock_guard<std::mutex> lock(mMutex);
  ++mUseCount;
}

void CairoFontCache::Release()
{
  std::lock_guard<std::mutex> lock(mMutex);
  // A surplus Release at zero does nothing. Dropping the last use forgets only the ids; a later
  // Load of the same bytes finds the kept face again.
  if (mUseCount > 0 && --mUseCount == 0)
    mFonts.clear();
}

int CairoFontCache::UseCount()
{
  std::lock_guard<std::mutex> lock(mMutex);
  return mUseCount;
}

int CairoFontCache::Size()
{
  std::lock_guard<std::mutex> lock(mMutex);
  return static_cast<int>(mFonts.size());
}

const CairoFont* CairoFontCache::Find(const char* id)
{
  if (!id)
    return nullptr;
  std::lock_guard<std::mutex> lock(mMutex);
  const auto it = mFonts.find(id);
  // The pointer stays usable after the lock is released, even if Release later clears the ids,
  // because it points into a StoredFace that is never freed.
  return it == mFonts.end() ? nullptr : it->second;
}

bool CairoFontCache::Load(const char* id, const IFontData& data)
{
  if (!id || !*id)
    return false;
  std::lock_guard<std::mutex> lock(mMutex);
  // An id that is already loaded wins: different data under the same id is ignored and still
  // reports success.
  if (mFonts.count(id))
    return true;
  if (!data.IsValid())
    return false;
  const CairoFont* font = FindOrMakeFace(data);
  if (!font)
    return false;
  mFonts.emplace(id, font);
  return true;
}

namespace
{

bool HasTable(FT_Face face, FT_ULong tag)
{
  FT_ULong length = 0;
  // A null buffer makes FreeType report only the table's length. A missing table gives an error or
  // a length of zero.
  return FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) == 0 && length > 0;
}

} // namespace

const CairoFont* CairoFontCache::FindOrMakeFace(const IFontData& data)
{
  // The caller holds the mutex.
  const size_t size = static_cast<size_t>(data.GetSize());
  // Linear scan. The same bytes with another face index count as a different face and get a new
  // entry.
  for (const auto& stored : mFaces)
    if (stored->faceIdx == data.GetFaceIdx() && stored->bytes.size() == size &&
        std::memcmp(stored->bytes.data(), data.Get(), size) == 0)
      return &stored->font;

  if (!mLibrary)
  {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
      return nullptr;
    mLibrary = library;
  }

  auto stored = std::make_unique<StoredFace>();
  // The bytes are copied into the stored entry before the face is created, because FreeType reads
  // a memory face from that buffer for the face's whole life.
  stored->bytes.assign(data.Get(), data.Get() + size);
  stored->faceIdx = data.GetFaceIdx();
  FT_Face face = nullptr;
  if (FT_New_Memory_Face(static_cast<FT_Library>(mLibrary), stored->bytes.data(),
                         static_cast<FT_Long>(size), stored->faceIdx, &face) != 0)
    return nullptr;

  // Only a font with these tables has the metrics text layout needs.
  const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
  // A zero height or units-per-em would make CairoFont::CairoSize divide by zero. With ascender
  // 800, descender -200 and unitsPerEm 1000, size 12 maps to Cairo size 12.
  if (!HasTable(face, TTAG_head) || !HasTable(face, TTAG_name) || !HasTable(face, TTAG_hhea) || !hhea ||
      face->units_per_EM == 0 || hhea->Ascender - hhea->Descender <= 0)
  {
    FT_Done_Face(face);
    return nullptr;
  }

  cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  if (cairo_font_face_status(cairoFace) != CAIRO_STATUS_SUCCESS)
  {
    cairo_font_face_destroy(cairoFace);
    FT_Done_Face(face);
    return nullptr;
  }

  stored->ftFace = face;
  stored->font.face = cairoFace;
  stored->font.unitsPerEm = face->units_per_EM;
  stored->font.ascender = hhea->Ascender;
  stored->font.descender = hhea->Descender;
  mFaces.push_back(std::move(stored));
  // The address is stable as the vector grows because the vector holds unique_ptrs and the
  // StoredFace itself doesn't move.
  return &mFaces.back()->font;
}

} // namespace iplug::igraphics
