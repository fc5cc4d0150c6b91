// Font files through FreeType: faces opened once per file, glyphs rendered one bit deep (QuickDraw
// draws text without anti-aliasing), metrics rounded to whole pixels as the hinted font gives them.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <map>

#include "macshim/fonts/Glyphs.h"

namespace macshim::text {
namespace {

constexpr const char* kFontFolder = "/usr/share/fonts/truetype/";

FT_Library library = nullptr;
// Faces stay open for the program's life: a handful of files, each opened once. Nil: not a font.
std::map<std::string, FT_Face> faces;

FT_Face FaceOf(const std::string& path, SInt16 size) {
  if (!library && FT_Init_FreeType(&library) != 0) return nullptr;
  auto found = faces.find(path);
  if (found == faces.end()) {
    const std::string file = !path.empty() && path[0] == '/' ? path : kFontFolder + path;
    FT_Face face = nullptr;
    if (FT_New_Face(library, file.c_str(), 0, &face) != 0) face = nullptr;
    found = faces.emplace(path, face).first;
  }
  FT_Face face = found->second;
  if (face && FT_Set_Pixel_Sizes(face, 0, FT_UInt(size > 0 ? size : kDefaultTextSize)) != 0) return nullptr;
  return face;
}

// 26.6 to whole pixels, rounded.
SInt16 Pixels(FT_Pos value) { return SInt16((value + 32) >> 6); }

}  // namespace

bool OutlineFaceMetrics(const std::string& path, SInt16 size, FaceMetrics* metrics) {
  FT_Face face = FaceOf(path, size);
  if (!face) return false;
  const FT_Size_Metrics& m = face->size->metrics;
  metrics->ascent = Pixels(m.ascender);
  metrics->descent = Pixels(-m.descender);
  metrics->leading = SInt16(std::max(0, Pixels(m.height) - metrics->ascent - metrics->descent));
  metrics->widMax = Pixels(m.max_advance);
  return true;
}

// The hinting and the advances are those of a one-bit rendering; rendering itself is left to the caller.
constexpr FT_Int32 kMonoLoad = FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME;

void TakeAdvances(FT_Face face, GlyphImage* image) {
  const FT_GlyphSlot slot = face->glyph;
  image->advance = Fixed(slot->linearHoriAdvance);  // 16.16 already
  image->pixelAdvance = Pixels(slot->advance.x);
  if (!FT_IS_SCALABLE(face)) image->advance = Fixed(slot->advance.x) << 10;
}

GlyphImage OutlineGlyph(const std::string& path, SInt16 size, uint32_t unicode) {
  GlyphImage image;
  FT_Face face = FaceOf(path, size);
  if (!face || FT_Load_Char(face, unicode, FT_LOAD_RENDER | kMonoLoad) != 0) return image;
  const FT_GlyphSlot slot = face->glyph;
  const FT_Bitmap& bitmap = slot->bitmap;
  image.left = slot->bitmap_left;
  image.top = slot->bitmap_top;
  image.width = int(bitmap.width);
  image.height = int(bitmap.rows);
  image.ink.resize(size_t(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* row = bitmap.buffer + ptrdiff_t(y) * bitmap.pitch;
    for (int x = 0; x < image.width; ++x)
      image.ink[size_t(y) * image.width + x] =
          bitmap.pixel_mode == FT_PIXEL_MODE_MONO ? (row[x >> 3] >> (7 - (x & 7))) & 1 : row[x] >= 128;
  }
  TakeAdvances(face, &image);
  return image;
}

GlyphImage OutlineGlyphAdvance(const std::string& path, SInt16 size, uint32_t unicode) {
  GlyphImage image;
  FT_Face face = FaceOf(path, size);
  if (face && FT_Load_Char(face, unicode, kMonoLoad) == 0) TakeAdvances(face, &image);
  return image;
}

bool OutlineGlyphBox(const std::string& path, SInt16 size, uint32_t unicode, OutlineBox* box) {
  FT_Face face = FaceOf(path, size);
  if (!face || !FT_IS_SCALABLE(face) || FT_Load_Char(face, unicode, FT_LOAD_NO_HINTING) != 0) return false;
  const FT_Glyph_Metrics& m = face->glyph->metrics;
  box->advance = Fixed(m.horiAdvance) << 10;
  box->leftBearing = Fixed(m.horiBearingX) << 10;
  box->bounds = Rect{Pixels(m.horiBearingY), Pixels(m.horiBearingX), Pixels(m.horiBearingY - m.height),
                     Pixels(m.horiBearingX + m.width)};
  return true;
}

}  // namespace macshim::text
