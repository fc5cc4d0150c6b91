// Documents built through the engine's own calls for the document-file tests, the fuzz seeds and the
// bench: seeded text in paragraphs, character styles on ranges, paragraph formats with tabs, style and
// paragraph sheets, selections of several ranges, a pair list, refcons, extra tab stops and DocInfo
// references. Header-only: it needs nothing but the engine.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>

#include "textengine/core/memory.h"
#include "textengine/document/document_access.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/layout/block_layout.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/style_sheets.h"

namespace docbuild {

struct Recipe {
  uint32_t seed = 1;
  int32_t text_bytes = 0;     // about this much text, in words and paragraphs
  int32_t style_ranges = 0;   // character-style changes on random ranges
  int32_t par_ranges = 0;     // paragraph-format changes, with tabs
  int32_t sheets = 0;         // style sheets made and applied, and as many paragraph sheets made
  int32_t selections = 0;     // ranges selected (the first sets, the others add)
  int32_t pairs = 0;          // pair-list entries
  int32_t refcons = 0;        // container and exclusion refcons
  int32_t extra_tabs = 0;     // extra tab stops
  int32_t info_refs = 0;      // DocInfo references that hold bytes (of seven; the others stay NULL)
};

class Rng {
 public:
  explicit Rng(uint32_t seed) : s_(seed * 2654435761u + 12345u) {}
  uint32_t Next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    return s_;
  }
  int32_t Below(int32_t n) { return n <= 0 ? 0 : int32_t(Next() % uint32_t(n)); }

 private:
  uint32_t s_;
};

inline textengine::SelectPair RandomRange(Rng& rng, int32_t size) {
  int32_t a = rng.Below(size + 1), b = rng.Below(size + 1);
  if (a > b) std::swap(a, b);
  if (a == b && b < size) b++;
  return {a, b};
}

// Builds into ref (a new, empty document).
inline void Build(textengine::StylerRef ref, const Recipe& r) {
  using namespace textengine;
  Rng rng(r.seed);
  std::string text;
  static const char* const kWords[] = {"alpha", "beta", "gamma", "delta", "tab\t", "x", "lorem", "ipsum", "\r"};
  while (int32_t(text.size()) < r.text_bytes) {
    text += kWords[rng.Below(9)];
    text += ' ';
  }
  if (!text.empty()) sxInsert(ref, text.data(), int32_t(text.size()), 0, 0, 0, 0);
  const int32_t size = int32_t(text.size());
  for (int32_t i = 0; i < r.style_ranges && size > 0; i++) {
    const SelectPair range = RandomRange(rng, size);
    StyleInfo info{}, mask{};
    switch (rng.Below(4)) {
      case 0: info.styles[kBold] = 1; mask.styles[kBold] = -1; break;
      case 1: info.point_size = int32_t(8 + rng.Below(20)) << 16; mask.point_size = -1; break;
      case 2: info.fg_color[0] = uint16_t(rng.Next()); mask.fg_color[0] = 0xFFFF; break;
      default: info.styles[kItalic] = 1; mask.styles[kItalic] = -1; info.user_data = int32_t(rng.Next()); mask.user_data = -1;
    }
    sxSetStyleInfo(ref, &range, &info, &mask, 0);
  }
  for (int32_t i = 0; i < r.par_ranges && size > 0; i++) {
    const SelectPair range = RandomRange(rng, size);
    ParInfo info{}, mask{};
    info.left_indent = rng.Below(100);
    mask.left_indent = -1;
    info.justification = int16_t(rng.Below(3));
    mask.justification = -1;
    sxSetParInfo(ref, &range, &info, &mask, 0);
    TabStop tab{1 + rng.Below(4), '.', 36 + 12 * rng.Below(40), rng.Below(9)};
    sxSetTab(ref, &range, &tab, 0);
  }
  for (int32_t i = 0; i < r.sheets; i++) {
    StyleInfo sheet{};
    sheet.point_size = int32_t(10 + i) << 16;
    sheet.styles[kUnderline] = 1;
    const int16_t id = sxNewStyle(ref, &sheet, nullptr);
    if (size > 0 && id) {
      const SelectPair range = RandomRange(rng, size);
      sxSetStyleSheet(ref, &range, id, 0);
    }
    ParInfo par{};
    par.space_before = 4 + i;
    sxNewParStyle(ref, &par);
  }
  for (int32_t i = 0; i < r.selections; i++) {
    const SelectPair range = RandomRange(rng, size);
    sxSetSelection(ref, range.begin, range.end, i ? ADD_SELECTION : 0, 0);
  }
  StylerDocument* doc = UseDocument(ref);
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  UnderDocumentID(doc, [&] {
    if (r.pairs > 0) {
      MemoryRef pairs = sxAllocateNewRef(mem, sizeof(SelectPair), r.pairs, 4, 0);
      SelectPair* p = static_cast<SelectPair*>(UseMemory(pairs));
      for (int32_t i = 0; i < r.pairs; i++) p[i] = RandomRange(rng, size);
      UnuseMemory(pairs);
      doc->pair_list = pairs;
    }
    for (int32_t i = 0; i < r.refcons; i++) {
      const int32_t c = int32_t(rng.Next()), e = int32_t(rng.Next());
      std::memcpy(AppendMemory(doc->container_refcons.get(), 1, 0), &c, 4);
      UnuseMemory(doc->container_refcons.get());
      std::memcpy(AppendMemory(doc->exclusion_refcons.get(), 1, 0), &e, 4);
      UnuseMemory(doc->exclusion_refcons.get());
    }
    if (r.extra_tabs > 0) {
      MemoryRef tabs = sxAllocateNewRef(mem, sizeof(TabStop), r.extra_tabs, 4, 0);
      TabStop* t = static_cast<TabStop*>(UseMemory(tabs));
      for (int32_t i = 0; i < r.extra_tabs; i++) t[i] = TabStop{1 + rng.Below(4), ' ', 24 * (i + 1), int32_t(rng.Next())};
      UnuseMemory(tabs);
      doc->sub_refs[kExtraTabsSubRef] = tabs;
    }
    // References 2, 4, ... hold bytes: the first stays NULL, so that a NULL before bytes is covered.
    for (int32_t i = 0; i < r.info_refs && i < 3; i++) {
      const std::string bytes = "info reference " + std::to_string(i) + std::string(size_t(rng.Below(40)), 'z');
      MemoryRef ref_bytes = sxAllocateNewRef(mem, 1, int32_t(bytes.size()), 0, 0);
      std::memcpy(UseMemory(ref_bytes), bytes.data(), bytes.size());
      UnuseMemory(ref_bytes);
      if (i < 2) doc->doc_info.info_refs[1 + 2 * i] = ref_bytes;
      else doc->doc_info.info_ref_7 = ref_bytes;
    }
  });
  doc->doc_info.info_flags = int32_t(rng.Next() & 0x0FF0);
  doc->doc_info.max_line_chars = rng.Below(1000);
  doc->doc_info.kept_244[3] = int32_t(rng.Next());
  doc->author = int32_t(rng.Next());
  doc->saved_long_c = rng.Below(77);
  UnuseDocument(ref);
}

// The documents every stream test starts from, by number (0 to kBuilderDocuments - 1).
constexpr int kBuilderDocuments = 20;
inline Recipe BuilderRecipe(int i) {
  Recipe r;
  r.seed = uint32_t(i + 1);
  switch (i) {
    case 0: break;                                   // empty
    case 1: r.text_bytes = 10; break;                // a few words
    case 2: r.text_bytes = 20000; break;             // many blocks
    case 3: r.text_bytes = 3000; r.style_ranges = 300; break;
    case 4: r.text_bytes = 3000; r.par_ranges = 40; break;
    case 5: r.text_bytes = 2000; r.sheets = 3; break;
    case 6: r.text_bytes = 2000; r.selections = 4; break;
    case 7: r.text_bytes = 500; r.pairs = 6; break;
    case 8: r.text_bytes = 500; r.refcons = 5; break;
    case 9: r.text_bytes = 500; r.extra_tabs = 7; break;
    case 10: r.text_bytes = 500; r.info_refs = 3; break;
    case 11: r.info_refs = 1; break;
    default:
      r.text_bytes = 200 * i;
      r.style_ranges = 5 * i;
      r.par_ranges = i;
      r.sheets = i % 3;
      r.selections = i % 4;
      r.pairs = i % 5;
      r.refcons = i % 2;
      r.extra_tabs = i % 3;
      r.info_refs = i % 4;
  }
  return r;
}

}  // namespace docbuild
