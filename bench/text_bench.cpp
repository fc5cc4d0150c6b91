// Text figures: DrawText and TextWidth of 80 characters per second in the system font at 12 points,
// against FreeType rendering the same characters directly in the same run (FT_Load_Char of each one
// and a copy of its bitmap into the same pixels). Target: both at least as fast as FreeType, thanks to
// the glyph cache.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "rate.h"

using bench::Rate;

namespace {

const char kText[] = "The quick brown fox jumps over the lazy dog; PACK MY BOX WITH FIVE DOZEN JUGS 0123";
static_assert(sizeof kText - 1 >= 80);

volatile int sink;

}  // namespace

int main() {
  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds{0, 0, 100, 800};
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr) return 1;
  SetGWorld(world, nullptr);
  PixMap* pm = world->portPixMap.get()->get();
  uint32_t* pixels = reinterpret_cast<uint32_t*>(pm->baseAddr.get());
  const int stride = (pm->rowBytes & 0x3FFF) / 4;

  FT_Library library;
  FT_Face face;
  if (FT_Init_FreeType(&library) || FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face))
    return 1;
  FT_Set_Pixel_Sizes(face, 0, 12);
  const double freetype = Rate([&](int) {
    int x = 10;
    for (int i = 0; i < 80; ++i) {
      FT_Load_Char(face, uint8_t(kText[i]), FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_MONOCHROME);
      const FT_Bitmap& b = face->glyph->bitmap;
      for (unsigned y = 0; y < b.rows; ++y) {
        uint32_t* row = pixels + (50 - face->glyph->bitmap_top + int(y)) * stride + x + face->glyph->bitmap_left;
        for (unsigned c = 0; c < b.width; ++c)
          if ((b.buffer[y * b.pitch + (c >> 3)] >> (7 - (c & 7))) & 1) row[c] = 0;
      }
      x += int(face->glyph->advance.x >> 6);
    }
    sink = x;
  });

  TextFont(0);
  TextSize(12);
  const double drawText = Rate([&](int) {
    MoveTo(10, 50);
    MacDrawText(kText, 0, 80);
  });
  const double textWidth = Rate([&](int) { sink = TextWidth(kText, 0, 80); });

  std::printf("FreeType load + copy, 80 chars %10.0f /s\n", freetype);
  std::printf("DrawText 80 chars              %10.0f /s   %.1f x FreeType (target >= 1)\n", drawText,
              drawText / freetype);
  std::printf("TextWidth 80 chars             %10.0f /s   %.1f x FreeType (target >= 1)\n", textWidth,
              textWidth / freetype);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  DisposeGWorld(world);
  return 0;
}
