// A started memory manager and text engine with one document in use, its first font record DejaVu Sans
// (the system font's face): for benchmarks and measuring tools.
#pragma once
#include <cstdint>
#include <cstring>

#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/drawing/fonts.h"
#include "textengine/engine_startup.h"
#include "textengine/layout/shapes.h"

// A started memory manager and engine: the engine's globals.
inline textengine::StylerGlobals* StartEngine() {
  using namespace textengine;
  MemoryGlobals* g = reinterpret_cast<MemoryGlobals*>(NewPtrClear(sizeof(MemoryGlobals)));
  sxMemStartup(g, 0);
  auto* globals = reinterpret_cast<StylerGlobals*>(NewPtrClear(sizeof(StylerGlobals)));
  sxInit(globals, g);
  return globals;
}

// A started memory manager and engine, a 32-bit world as the current port, and a document `width`
// pixels wide and `height` high in use (its ref in *ref_out), its first font record DejaVu Sans.
inline textengine::StylerDocument* StartEngineWithDocument(int32_t width, int32_t height = 1000,
                                                          textengine::StylerRef* ref_out = nullptr) {
  using namespace textengine;
  StylerGlobals* globals = StartEngine();
  MemoryGlobals* g = globals->mem_globals.get();
  static GuestPtr<CGrafPort> world;
  const Rect bounds{0, 0, 100, 100};
  NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  MacSetPort(reinterpret_cast<GrafPtr>(world.get()));
  const Rectangle area{0, 0, height, width};
  StylerRef ref = sxNew(globals, 0, sxRectToShape(g, &area), sxRectToShape(g, &area), nullptr, 0);
  StylerDocument* doc = UseDocument(ref);
  if (ref_out) *ref_out = ref;
  FontInfo* font = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  std::memset(font, 0, sizeof *font);
  GetFontName(systemFont, font->name);
  sxStandardFontInitProc(doc, font);
  UnuseMemory(doc->fonts.get());
  return doc;
}

