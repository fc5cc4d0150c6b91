// Measuring and classifying 1 MB of generated text (DejaVu Sans 12 px in plain, bold and italic runs)
// through the engine's measure proc, in chunks as line building asks for them, against FreeType's own
// advances of the same characters, face, size and load flags.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine_bench_support.h"
#include "macshim/LayerReset.h"
#include "macshim/textutils/MacRoman.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/failure.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/measuring.h"
#include "textengine/engine_startup.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/style_walk.h"

using namespace textengine;

namespace {

// Bytes handed to one measure call, and the run length of a style: the 1,048,576 bytes make 1,048
// full chunks and a last one of 576.
constexpr int32_t kChunk = 1000;

}  // namespace

int main() {
  StylerDocument* doc = StartEngineWithDocument(600);
  // DejaVu Sans at 12 px, plain, bold and italic.
  FontInfo* font = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  // The styles live in guest memory, where the walker's pointers may point.
  auto* styles = reinterpret_cast<StyleInfo*>(NewPtrClear(3 * sizeof(StyleInfo)));
  // Each style starts as a copy of the document's own, so the fields not set in the loop keep the
  // values the engine gave them.
  const StyleInfo* base = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  for (int i = 0; i < 3; i++) {
    styles[i] = *base;
    styles[i].styles[kBold] = i == 1;
    styles[i].styles[kItalic] = i == 2;
    sxStandardStyleInitProc(doc, &styles[i], font);
  }

  const std::string text = GeneratedText(1 << 20, 11);
  // One entry more than a chunk has bytes: the start, then the position after each character.
  std::vector<int32_t> positions(kChunk + 1);
  std::vector<int16_t> types(kChunk);
  StyleWalk walk;
  sxSetStyleWalk(doc, &walk, 0);
  double engine = 1e30;
  int64_t checksum = 0;
  for (int run = 0; run < 5; run++) {
    // The port is taken before the clock starts and given back after it is read, so neither step
    // is in the figure.
    sxUseMeasurePort(doc);
    checksum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (size_t at = 0, n = 0; at < text.size(); at += kChunk, n++) {
      // Chunks cycle through the styles: 0 plain, 1 bold, 2 italic, 3 plain again. Installing the
      // style is timed along with the measuring.
      StyleInfo* style = &styles[n % 3];
      walk.cur_style = style;
      sxStandardInstallStyleProc(doc, style, font, nullptr, 0);
      const int32_t length = int32_t(std::min<size_t>(kChunk, text.size() - at));
      positions[0] = 0;
      sxStandardMeasureProc(doc, &walk, reinterpret_cast<uint8_t*>(const_cast<char*>(text.data() + at)), length, 0,
                            positions.data(), types.data(), 0, int32_t(at), 0, 0);
      // With the start set to 0, the entry at `length` is the chunk's whole width; the last chunk
      // reads entry 576, not 1000.
      checksum += positions[size_t(length)];
    }
    engine = std::min(engine, SecondsSince(start));
    sxEndMeasurePort(doc);
  }

  FT_Library library;
  FT_Face face;
  FT_Init_FreeType(&library);
  if (FT_New_Face(library, "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, &face) != 0) {
    std::printf("DejaVu Sans missing\n");
    return 1;
  }
  FT_Set_Pixel_Sizes(face, 0, 12);
  double freetype = 1e30;
  int64_t ft_sum = 0;
  for (int run = 0; run < 5; run++) {
    // Reset for each run, so the printed sum covers one pass over the text, not five.
    ft_sum = 0;
    const auto start = std::chrono::steady_clock::now();
    for (unsigned char c : text) {
      FT_Fixed advance = 0;
      // One call per character, with the Unicode and glyph lookups inside the timing. The advance
      // is 16.16 fixed point, so 0x70000 adds 7 pixels.
      FT_Get_Advances(face, FT_Get_Char_Index(face, macshim::MacRomanToUnicode(c)), 1, FT_LOAD_TARGET_MONO, &advance);
      ft_sum += advance >> 16;
    }
    freetype = std::min(freetype, SecondsSince(start));
  }
  const double chars = double(text.size());
  std::printf("measure proc, 1 MB in %d-byte chunks, plain/bold/italic: %.1f ns/char (widths %lld)\n", kChunk,
              engine * 1e9 / chars, static_cast<long long>(checksum));
  // This sum comes from the plain face alone, so it need not equal the engine's, which includes
  // bold and italic chunks.
  std::printf("FT_Get_Advances, same characters:                   %.1f ns/char (widths %lld)\n",
              freetype * 1e9 / chars, static_cast<long long>(ft_sum));
  // The verdict is only printed; the exit status is 0 either way.
  std::printf("%s\n", engine <= freetype ? "measure proc at least as fast" : "measure proc slower than FreeType");
  sxEndStyleWalk(doc, &walk);
  // The face goes before its library, since FT_Done_FreeType also discards the faces still open.
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  return 0;
}
