// Line building over 1 MB of generated text in plain, bold and italic runs (DejaVu Sans 12 px, lines
// 600 pixels wide), its positions measured and kept beforehand, against a plain greedy word wrap over
// the same cached widths: no pieces, no styles, no line records. The goal: at most 3 times the wrap.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine_bench_support.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/hooks.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/drawing/fonts.h"
#include "textengine/engine_startup.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/shapes.h"
#include "textengine/styles/style_walk.h"

using namespace textengine;

namespace {

// Sets up a document with three styles, cuts the generated text into blocks, and measures each
// block's character positions once. Both contenders then work from those kept positions, so
// measuring is left out of the timings. BuildLines drives the document's line proc and writes real
// line records, while GreedyWrap only counts breaks. Both handle blocks separately, so a block's
// end also ends a line. The best time of each gives the ratio, which is printed but does not
// affect the exit status.
constexpr int32_t kWidth = 600;
constexpr size_t kBlockBytes = 4000;

// For a block of n characters, positions has n + 1 entries, so that the right edge of the last one
// is known, and types has n.
struct CachedBlock {
  std::vector<int32_t> positions;
  std::vector<int16_t> types;
};

// Lines of every block through the document's line proc, as block layout drives it; the line count.
int64_t BuildLines(StylerDocument* doc, const std::vector<CachedBlock>& cached) {
  MemoryRef blocks = doc->textblocks.get();
  // This pointer is used for every block, so the matching UnuseMemory comes only after the loop.
  Textblock* first = static_cast<Textblock*>(UseMemory(blocks));
  MemoryGlobals* g = doc->globals->mem_globals.get();
  MemoryRef tabs = MemoryAlloc(g, sizeof(TabEntry), kTabEntriesMade, kTabEntriesExtend);
  MemoryRef exclusions = MemoryAlloc(g, sizeof(Rectangle), 0, 16);
  // The bottom edge is far beyond what this text can reach, so only the width of 600 limits the
  // lines.
  const Rectangle container{0, 0, 0x10000000, kWidth};
  int64_t lines = 0;
  int32_t top = 0;
  for (size_t b = 0; b < cached.size(); b++) {
    Textblock* block = first + b;
    StyleWalk walk;
    sxSetStyleWalk(doc, &walk, block->begin);
    LineInfo info{};
    info.block = block;
    info.walker = &walk;
    info.positions_base = info.positions = const_cast<int32_t*>(cached[b].positions.data());
    info.types_base = info.types = const_cast<int16_t*>(cached[b].types.data());
    info.lines_ref = block->lines.get();
    info.line = static_cast<LineStart*>(UseMemory(info.lines_ref));
    info.line->offset = 0;
    // One record is already taken by the current line, hence the - 1.
    info.records_left = int16_t(GetMemorySize(info.lines_ref) - 1);
    info.tabs_ref = tabs;
    info.exclusions_ref = exclusions;
    info.container = &const_cast<Rectangle&>(container);
    info.max_right = kWidth;
    info.wrap_rect = container;
    info.wrap_rect.top = top;
    info.line_flags = LINE_ENDS_PAR;
    const int32_t length = block->end - block->begin;
    LineProc* line_proc = Hook<kLineProc>(doc);
    // The loop relies on the line proc to move info.line on to a record holding the next line's
    // offset; nothing here advances it, so a proc that made no progress would loop forever.
    while (info.line->offset < length) {
      info.max_chars = length - info.line->offset;
      // Both edges are set again for each line, so no change made to them during the previous call
      // carries over.
      info.wrap_rect.left = 0;
      info.wrap_rect.right = kWidth;
      line_proc(doc, &info);
      info.wrap_rect.top = info.line_rect.bottom;
      lines++;
    }
    // Carries the vertical position into the next block, whose lines continue below this one.
    top = info.wrap_rect.top;
    // The record after the last line becomes the terminator, and this must be written before the
    // unused records are dealt with and the memory is released.
    info.line->line_flags = kLineTerminator;
    sxEndUnusedRecords(&info);
    UnuseMemory(info.lines_ref);
    sxEndStyleWalk(doc, &walk);
  }
  DisposeMemory(tabs);
  DisposeMemory(exclusions);
  UnuseMemory(blocks);
  return lines;
}

// The floor: break after the last blank that fits, or at the width inside a word; paragraph breaks end
// lines.
int64_t GreedyWrap(const std::string& text, const std::vector<CachedBlock>& cached) {
  int64_t lines = 0;
  size_t at = 0;
  for (const CachedBlock& c : cached) {
    const int32_t* pos = c.positions.data();
    const int32_t length = int32_t(c.positions.size() - 1);
    const char* chars = text.data() + at;
    for (int32_t start = 0; start < length;) {
      int32_t k = start, blank = -1;
      // pos[k + 1] - pos[start] is the width up to and including character k; the test of k comes
      // first and keeps k + 1 inside the array.
      while (k < length && pos[k + 1] - pos[start] <= kWidth) {
        if (chars[k] == '\r') break;
        if (chars[k] == ' ') blank = k;
        k++;
      }
      // A return ends the line even when it does not itself fit. Otherwise the next line starts
      // after the last blank: with start 0, a blank at 5 and overflow at 8, it starts at 6. With
      // no blank it starts at k, or at start + 1 if even one character is too wide, so the loop
      // always moves on.
      if (k < length && chars[k] == '\r') start = k + 1;
      else if (k >= length) start = length;
      else start = blank >= start ? blank + 1 : std::max(k, start + 1);
      lines++;
    }
    at += size_t(length);
  }
  return lines;
}

}  // namespace

// An argument repeats the runs that many times (5 by default), for profiling.
int main(int argc, char** argv) {
  const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  StylerDocument* doc = StartEngineWithDocument(kWidth);
  MemoryGlobals* g = doc->globals->mem_globals.get();
  // DejaVu Sans at 12 px: style 0 plain, 1 bold, 2 italic.
  SetMemorySize(doc->styles.get(), 3);
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  for (int i = 0; i < 3; i++) {
    // The first pass copies style 0 onto itself and clears its bold and italic, so the later two
    // start from the plain style.
    styles[i] = styles[0];
    styles[i].styles[kBold] = i == 1;
    styles[i].styles[kItalic] = i == 2;
    sxStandardStyleInitProc(doc, &styles[i], static_cast<FontInfo*>(UseMemory(doc->fonts.get())));
    UnuseMemory(doc->fonts.get());
  }
  UnuseMemory(doc->styles.get());

  // The text in blocks of 4,000 bytes, and style runs of 40 to 400 characters.
  const std::string text = GeneratedText(1 << 20, 23);
  MemoryRef blocks = doc->textblocks.get();
  SetMemorySize(blocks, 0);
  // 1,048,576 bytes make 263 blocks, the last holding 576 bytes.
  for (size_t at = 0; at < text.size(); at += kBlockBytes) {
    const size_t n = std::min(kBlockBytes, text.size() - at);
    MemoryRef bytes = nullptr;
    UnderDocumentID(doc, [&] { bytes = sxAllocateNewRef(g, 1, int32_t(n), 32, 0); });
    std::memcpy(UseMemory(bytes), text.data() + at, n);
    UnuseMemory(bytes);
    Textblock b;
    sxInitTextblock(doc, int32_t(at), bytes, &b);
    std::memcpy(AppendMemory(blocks, 1, 0), &b, sizeof b);
    UnuseMemory(blocks);
  }
  doc->text_size = int32_t(text.size());
  std::vector<StyleRun> runs;
  uint32_t seed = 99;
  for (int32_t at = 0; at < doc->text_size;) {
    // The run count before the push picks the style, so runs cycle through 0, 1, 2.
    runs.push_back(StyleRun{at, uint16_t(runs.size() % 3)});
    seed = seed * 1103515245 + 12345;
    // The remainder is 0 to 360, which gives lengths of 40 to 400.
    at += 40 + int32_t((seed >> 16) % 361);
  }
  // A closing run past the end of the text bounds the last real run and repeats its style.
  runs.push_back(StyleRun{doc->text_size + 2, runs.back().index});
  SetMemorySize(doc->style_runs.get(), int32_t(runs.size()));
  std::memcpy(UseMemory(doc->style_runs.get()), runs.data(), runs.size() * sizeof(StyleRun));
  UnuseMemory(doc->style_runs.get());

  // Positions and types of every block, measured once and kept.
  std::vector<CachedBlock> cached(size_t(GetMemorySize(blocks)));
  for (size_t b = 0; b < cached.size(); b++) {
    Textblock* block = static_cast<Textblock*>(UseMemoryRecordAt(blocks, int32_t(b), 0, 1));
    MemoryRef locs = nullptr, types = nullptr;
    const int32_t* p = sxBlockCharLocs(doc, block, &locs, &types);
    const int32_t n = block->end - block->begin;
    cached[b].positions.assign(p, p + n + 1);
    const int16_t* t = static_cast<const int16_t*>(UseMemory(types));
    cached[b].types.assign(t, t + n);
    UnuseMemory(types);
    // The types were put in use twice, by sxBlockCharLocs and by the UseMemory above, so they are
    // released twice; the positions were put in use only once.
    UnuseMemory(types);
    UnuseMemory(locs);
    UnuseMemory(blocks);
  }

  double engine = 1e30, floor = 1e30;
  int64_t engine_lines = 0, floor_lines = 0;
  for (int run = 0; run < repeats; run++) {
    auto start = std::chrono::steady_clock::now();
    engine_lines = BuildLines(doc, cached);
    engine = std::min(engine, SecondsSince(start));
    start = std::chrono::steady_clock::now();
    floor_lines = GreedyWrap(text, cached);
    floor = std::min(floor, SecondsSince(start));
  }
  std::printf("line proc, 1 MB, 3 styles, width %d:   %.1f ms (%lld lines)\n", kWidth, engine * 1e3,
              static_cast<long long>(engine_lines));
  std::printf("greedy wrap over the same widths:       %.1f ms (%lld lines)\n", floor * 1e3,
              static_cast<long long>(floor_lines));
  std::printf("ratio %.2f (goal: at most 3)\n", engine / floor);
  return 0;
}
