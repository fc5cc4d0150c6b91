// What the text engine's benchmarks share: a started engine with one document whose font record 0 is
// DejaVu Sans (the system font's face), and generated text.
#pragma once
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/drawing/fonts.h"
#include "textengine/engine_startup.h"
#include "textengine/layout/shapes.h"

// A started memory manager and engine, a 32-bit world as the current port, and a document `width`
// pixels wide in use, its first font record DejaVu Sans.
inline textengine::StylerDocument* StartEngineWithDocument(int32_t width) {
  using namespace textengine;
  MemoryGlobals* g = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));
  sxMemStartup(g, 0);
  auto* globals = reinterpret_cast<StylerGlobals*>(NewPtrClear(sizeof(StylerGlobals)));
  sxInit(globals, g);
  static GuestPtr<CGrafPort> world;
  const Rect bounds{0, 0, 100, 100};
  NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  MacSetPort(reinterpret_cast<GrafPtr>(world.get()));
  const Rectangle area{0, 0, 1000, width};
  StylerRef ref = sxNew(globals, 0, sxRectToShape(g, &area), sxRectToShape(g, &area), nullptr, 0);
  StylerDocument* doc = UseDocument(ref);
  FontInfo* font = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  std::memset(font, 0, sizeof *font);
  GetFontName(systemFont, font->name);
  sxStandardFontInitProc(doc, font);
  UnuseMemory(doc->fonts.get());
  return doc;
}

// Words of several kinds (punctuation, digits, a tab, a hyphen), blank-separated, with a paragraph
// break about once in `paragraph_every` words.
inline std::string GeneratedText(size_t size, uint32_t paragraph_every) {
  static const char* words[] = {"the", "quick", "brown", "fox", "jumps", "over", "lazy", "dogs", "Measuring,",
                                "text:", "1996", "tab\t", "well-known", "(quoted)", "engine."};
  std::string text;
  uint32_t seed = 12345;
  while (text.size() < size) {
    seed = seed * 1103515245 + 12345;
    text += words[(seed >> 16) % 15];
    text += (seed >> 8) % paragraph_every == 0 ? '\r' : ' ';
  }
  text.resize(size);
  return text;
}

inline double SecondsSince(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}
