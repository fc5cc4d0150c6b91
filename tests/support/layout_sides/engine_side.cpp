// The text engine's side of the layout comparison.
#include <algorithm>
#include <chrono>
#include <vector>

#include "layout_sides.h"
#include "macshim/quickdraw/Screen.h"
#include "support/engine_document.h"
#include "textengine/document/display.h"
#include "textengine/document/queries.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/selection.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"

namespace testsupport {

using namespace textengine;

namespace {

// A column that never ends: one container as tall as any text.
constexpr int32_t kColumnHeight = 0x10000000;

// Runs work once and gives the elapsed time in seconds; steady_clock never jumps back, so changes
// to the system time can't spoil a measurement.
template <typename Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

// Only a reference to text is kept, and InsertText reads it later, so the caller's StyledText must
// outlive this object. The document is still empty when the constructor ends; it has its styles
// and its screen.
EngineLayoutSide::EngineLayoutSide(const StyledText& text, int32_t column_width, ScreenSize screen) : text_(text) {
  // Fractional widths: the font's unrounded advances, which Pango lays out with too (whole-pixel widths
  // of hinted glyphs run up to 3% wider or narrower than those at 12 and 14 pixels).
  SetFractEnable(true);
  // The document stays in use through the whole constructor; UnuseDocument at the end pairs with
  // this.
  StylerDocument* doc = StartEngineWithDocument(column_width, kColumnHeight, &ref_);
  // Style 0 plain, then bold, italic and 14 pixels, all DejaVu Sans.
  SetMemorySize(doc->styles.get(), kSpanStyleCount);
  // Both pointers are taken after the resize, so that they point at the table in its new size, and
  // are given back below once the records are filled.
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  FontInfo* font = static_cast<FontInfo*>(UseMemory(doc->fonts.get()));
  for (int i = 0; i < kSpanStyleCount; i++) {
    // Each record starts as a copy of style 0, so whatever isn't set below is the same in all of
    // them. Index 0 copies onto itself, which changes nothing.
    styles[i] = styles[0];
    styles[i].styles[kBold] = SpanStyle(i) == SpanStyle::kBold;
    styles[i].styles[kItalic] = SpanStyle(i) == SpanStyle::kItalic;
    // The size is fixed point with 16 fraction bits: 12 becomes 786432 and 14 becomes 917504.
    styles[i].point_size = (SpanStyle(i) == SpanStyle::kLarge ? 14 : 12) << 16;
    // The copy brought style 0's count along, while no run uses the new styles yet.
    styles[i].use_count = 0;
    sxStandardStyleInitProc(doc, &styles[i], font);
    style_index_[i] = uint16_t(i);
  }
  styles[0].use_count = 2;  // the empty text's run and its terminator
  UnuseMemory(doc->fonts.get());
  UnuseMemory(doc->styles.get());

  // The screen: a 32-bit world the document paints into, its visible area.
  GuestPtr<CGrafPort> world = nullptr;
  // A Rect goes top, left, bottom, right, so the height comes before the width. Its fields have 16
  // bits, so neither side of the screen may exceed 32767.
  const Rect bounds{0, 0, int16_t(screen.height), int16_t(screen.width)};
  NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0);
  screen_ = world.get();
  StylerGlobals* globals = doc->globals.get();
  // The document already has a device; it is closed before the same record is set up again for the
  // offscreen world, which later painting then goes to.
  sxCloseDevice(globals, &doc->device);
  sxInitDevice(globals, int32_t(GuestAddress(world.get())), 0, &doc->device);
  const Rectangle vis{0, 0, screen.height, screen.width};
  sxSetShapeRect(doc->vis_area.get(), &vis);
  UnuseDocument(ref_);
}

// Only sxInsert is timed. Writing the style runs afterwards is preparation for LayOut and stays
// out of the result.
double EngineLayoutSide::InsertText() {
  const double seconds = Seconds([&] {
    sxInsert(ref_, text_.text.data(), int32_t(text_.text.size()), 0, kInsertData, 0, kDrawNone);
  });
  // The runs of the spans, then every record's true use count.
  StylerDocument* doc = UseDocument(ref_);
  std::vector<StyleRun> runs;
  for (const StyledSpan& span : text_.spans) runs.push_back(StyleRun{span.begin, style_index_[int(span.style)]});
  // The closing run lies 2 past the text size and repeats the last span's style, or style 0
  // without spans. With spans starting at 0 and 4 and a text size of 10, the runs start at 0, 4
  // and 12.
  runs.push_back(StyleRun{doc->text_size + 2, runs.empty() ? uint16_t(0) : runs.back().index});
  SetMemorySize(doc->style_runs.get(), int32_t(runs.size()));
  std::copy(runs.begin(), runs.end(), static_cast<StyleRun*>(UseMemory(doc->style_runs.get())));
  UnuseMemory(doc->style_runs.get());
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  // Counting starts again from zero and includes the closing run: spans plain, bold, plain give
  // plain 3 and bold 1.
  for (int i = 0; i < kSpanStyleCount; i++) styles[i].use_count = 0;
  for (const StyleRun& run : runs) styles[run.index].use_count++;
  UnuseMemory(doc->styles.get());
  // The runs were written straight into the document's memory, so the character positions and the
  // layout of the whole text have to be marked stale here; otherwise LayOut could reuse results
  // made with the earlier runs.
  sxInvalCharLocs(doc);
  sxInvalSelect(doc, 0, doc->text_size);
  UnuseDocument(ref_);
  return seconds;
}

// The height is kept for TextHeight, which returns 0 until this has run.
double EngineLayoutSide::LayOut() {
  return Seconds([&] { text_height_ = sxTotalTextHeight(ref_, 1); });
}

int64_t EngineLayoutSide::LineCount() const {
  // Lines start with a LINE_START piece; a line run on into the next block starts there again.
  int64_t lines = 0;
  StylerDocument* doc = UseDocument(ref_);
  MemoryRef blocks = doc->textblocks.get();
  for (int32_t b = 0, n = GetMemorySize(blocks); b < n; b++) {
    Textblock block;
    GetMemoryRecord(blocks, b, &block);
    const LineStart* records = static_cast<const LineStart*>(UseMemory(block.lines.get()));
    // The array may hold more records than are in use; the terminator record ends the scan before
    // its size does.
    for (int32_t k = 0, count = GetMemorySize(block.lines.get()); k < count; k++) {
      if (records[k].line_flags == kLineTerminator) break;
      if (records[k].line_flags & LINE_START) lines++;
    }
    UnuseMemory(block.lines.get());
    // A line shared by two blocks has been counted in both. With 3 starts in a block that
    // continues and 4 in the next, the total is 3 - 1 + 4 = 6.
    if (block.block_flags & TB_CONTINUES) lines--;
  }
  UnuseDocument(ref_);
  return lines;
}

int64_t EngineLayoutSide::MemoryBytes() const {
  StylerDocument* doc = UseDocument(ref_);
  const int64_t bytes = GetAllMemorySize(doc->globals->mem_globals.get(), doc->memory_id, 1);
  UnuseDocument(ref_);
  return bytes;
}

// Finds the block that holds offset, then walks its line records and remembers the top of the last
// line start at or before offset. The result is 0 if no such start is found.
int32_t EngineLayoutSide::LineTop(int32_t offset) const {
  StylerDocument* doc = UseDocument(ref_);
  MemoryRef blocks = doc->textblocks.get();
  int32_t top = 0;
  for (int32_t b = 0, n = GetMemorySize(blocks); b < n; b++) {
    Textblock block;
    GetMemoryRecord(blocks, b, &block);
    // A block's end is exclusive, so an offset equal to it belongs to the next block. The last
    // block takes whatever is left, the end of the text included.
    if (offset >= block.end && b + 1 < n) continue;
    const LineStart* records = static_cast<const LineStart*>(UseMemory(block.lines.get()));
    for (int32_t k = 0, count = GetMemorySize(block.lines.get()); k < count; k++) {
      const LineStart line = records[k];
      // Record offsets count from the block's start. In a block beginning at 1000 with lines at 0,
      // 40 and 80, offset 1050 accepts the line at 1040 and stops at 1080.
      if (line.line_flags == kLineTerminator || block.begin + line.offset > offset) break;
      // A record without LINE_START is a further piece of the same line, so it leaves top alone.
      if (line.line_flags & LINE_START) top = line.bounds.top;
    }
    UnuseMemory(block.lines.get());
    break;
  }
  UnuseDocument(ref_);
  return top;
}

// The scroll position is set before the clock starts, so the time is that of painting alone. It
// stays in force for later calls, such as drawing typed keys.
double EngineLayoutSide::PaintScreen(int32_t top) {
  DocumentOf(ref_)->logical_scroll = LongPoint{top, 0};
  return Seconds([&] { sxDisplay(ref_, nullptr, nullptr, nullptr, nullptr, kDrawOpaque); });
}

// Scrolling to the top first makes screen and document coordinates agree, and the document is left
// scrolled there. The sum lets the caller check the hits and keeps their results in use.
double EngineLayoutSide::HitPoints(const std::vector<std::pair<int32_t, int32_t>>& points, int64_t* offset_sum) {
  DocumentOf(ref_)->logical_scroll = LongPoint{0, 0};
  int64_t sum = 0;
  const double seconds = Seconds([&] {
    for (const auto& [v, h] : points) {
      LongPoint point{v, h};
      sum += sxPtToChar(ref_, &point, nullptr);
    }
  });
  *offset_sum = sum;
  return seconds;
}

void EngineLayoutSide::PlaceCaret(int32_t offset) {
  StylerDocument* doc = UseDocument(ref_);
  // Equal ends make the selection an insertion point.
  sxSetSelectionOf(doc, offset, offset, 0);
  UnuseDocument(ref_);
}

// Position -1, unlike the explicit 0 in InsertText, puts the key at the current insertion point,
// so PlaceCaret has to come first. The time includes whatever drawing draw_mode asks for.
double EngineLayoutSide::TypeKey(uint8_t key, int16_t draw_mode) {
  return Seconds([&] { sxInsert(ref_, &key, 1, -1, kInsertKeysNow, 0, draw_mode); });
}

void EngineLayoutSide::Delete(int32_t begin, int32_t end) {
  const SelectPair pair{begin, end};
  sxDelete(ref_, &pair, kDrawNone);
}

bool EngineLayoutSide::WriteScreenPng(const std::string& path, std::string* error) const {
  return macshim::WritePortPng(reinterpret_cast<GrafPtr>(screen_), path.c_str(), error);
}

// Takes its own copy to sort, so the caller's order is kept. For an even count the median is the
// upper of the two middle values: 200 timings give the entries at indexes 100 and 198. An empty
// list gives zeros.
Percentiles PercentilesOf(std::vector<double> timings) {
  if (timings.empty()) return Percentiles{0, 0};
  std::sort(timings.begin(), timings.end());
  const size_t n = timings.size();
  return Percentiles{timings[n / 2], timings[std::min(n - 1, n * 99 / 100)]};
}

}  // namespace testsupport
