// Documents for the character-location and line-building tests: text in one block, styles and runs set
// by hand, the built-in bitmap font (6 pixels a character, 7 + 2 + 1 high) in style 0, and a small
// driver that builds a block's lines through the document's line proc as block layout will, with a
// table of the resulting line records for failure messages.
#pragma once
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "../document/document_support.h"
#include "macshim/fonts/Fonts.h"
#include "textengine/core/hooks.h"
#include "textengine/drawing/fonts.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_walk.h"

namespace enginetest {

class LineTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ref = New();
    doc = textengine::UseDocument(ref);
    UseFamily(0, macshim::kBitmapFontNumber, 9);
  }
  void TearDown() override {
    textengine::UnuseDocument(ref);
    DocumentTest::TearDown();
  }

  textengine::StyleInfo* Style(int i = 0) {
    return static_cast<textengine::StyleInfo*>(textengine::UseMemoryRecordAt(doc->styles.get(), i, 0, 0));
  }
  textengine::FontInfo* Font(int i = 0) {
    return static_cast<textengine::FontInfo*>(textengine::UseMemoryRecordAt(doc->fonts.get(), i, 0, 0));
  }
  textengine::ParInfo* Par() {
    return static_cast<textengine::ParInfo*>(textengine::UseMemoryRecordAt(doc->pars.get(), 0, 0, 0));
  }
  // Font record `font` becomes the family at size points, and style 0 (when it uses that font) is
  // initialised again from it.
  void UseFamily(int font, int16_t family, int32_t size) {
    using namespace textengine;
    if (GetMemorySize(doc->fonts.get()) <= font) SetMemorySize(doc->fonts.get(), font + 1);
    FontInfo* f = Font(font);
    std::memset(f, 0, sizeof *f);
    GetFontName(family, f->name);
    f->font_type = 1;
    sxStandardFontInitProc(doc, f);
    if (font == 0) {
      Style()->point_size = size << 16;
      sxStandardStyleInitProc(doc, Style(), Font());
    }
  }
  // A copy of style 0, changed, appended to the style table; its index.
  uint16_t AddStyle(const std::function<void(textengine::StyleInfo&)>& change) {
    using namespace textengine;
    StyleInfo style = *Style();
    change(style);
    const int32_t n = GetMemorySize(doc->styles.get());
    SetMemorySize(doc->styles.get(), n + 1);
    *Style(n) = style;
    return uint16_t(n);
  }
  // The style runs (offset, style index) from offset 0, with the terminator past the text.
  void SetRuns(std::vector<std::pair<int32_t, uint16_t>> runs) {
    using namespace textengine;
    runs_ = runs;
    runs.push_back({doc->text_size + 2, runs.back().second});
    SetMemorySize(doc->style_runs.get(), int32_t(runs.size()));
    StyleRun* r = static_cast<StyleRun*>(UseMemory(doc->style_runs.get()));
    for (size_t i = 0; i < runs.size(); i++) r[i] = StyleRun{runs[i].first, runs[i].second};
    UnuseMemory(doc->style_runs.get());
  }
  void SetText(const std::vector<std::string>& blocks) {
    SetBlocks(ref, blocks);
    SetRuns(runs_);
    textengine::sxInvalCharLocs(doc);  // the old blocks' positions
  }
  void SetText(const std::string& text) { SetText(std::vector<std::string>{text}); }
  textengine::Textblock* Block(int i = 0) {
    return static_cast<textengine::Textblock*>(textengine::UseMemoryRecordAt(doc->textblocks.get(), i, 0, 0));
  }

  // Builds the lines of block i in a container `width` wide from the top, one line after another,
  // and answers the records up to the terminator.
  std::vector<textengine::LineStart> Lines(int32_t width, int block_index = 0) {
    using namespace textengine;
    Textblock* block = Block(block_index);
    MemoryRef locs = nullptr, types_ref = nullptr;
    int32_t* positions = sxBlockCharLocs(doc, block, &locs, &types_ref);
    int16_t* types = static_cast<int16_t*>(UseMemory(types_ref));
    UnuseMemory(types_ref);
    StyleWalk walk;
    sxSetStyleWalk(doc, &walk, block->begin);
    const Rectangle container{0, 0, 10000, width};
    LineInfo info{};
    info.block = block;
    info.walker = &walk;
    info.positions_base = info.positions = positions;
    info.types_base = info.types = types;
    info.lines_ref = block->lines.get();
    info.line = static_cast<LineStart*>(UseMemory(info.lines_ref));
    info.line->offset = 0;
    info.records_left = int16_t(GetMemorySize(info.lines_ref) - 1);
    info.tabs_ref = MemoryAlloc(g, sizeof(TabEntry), kTabEntriesMade, kTabEntriesExtend);
    info.exclusions_ref = MemoryAlloc(g, sizeof(Rectangle), 0, 16);
    info.container = info.containers = info.start_container = const_cast<Rectangle*>(&container);
    info.max_right = width;
    info.page_num = -1;
    info.wrap_rect = container;
    info.line_flags = LINE_ENDS_PAR;  // the text's first block starts a paragraph
    const int32_t length = block->end - block->begin;
    for (int lines = 0; lines < 1000; lines++) {
      const int32_t start = info.line->offset;
      info.max_chars = doc->doc_info.max_line_chars ? doc->doc_info.max_line_chars : length - start;
      info.max_chars = std::min(info.max_chars, length - start);
      info.wrap_rect.left = container.left;
      info.wrap_rect.right = container.right;
      Hook<kLineProc>(doc)(doc, &info);
      info.wrap_rect.top = info.line_rect.bottom;
      if (info.line->offset < length) continue;
      // After a final break, the text position below it is a line of its own.
      if (start == length || !(info.line_flags & (LINE_ENDS_PAR | LINE_ENDS_LINE_BREAK))) break;
    }
    LineStart* last = info.line - 1;
    info.line->line_flags = kLineTerminator;
    info.line->offset = uint16_t(length);
    info.line->bounds = Rectangle{last->bounds.bottom, last->bounds.right, last->bounds.bottom, last->bounds.right};
    sxEndUnusedRecords(&info);
    std::vector<LineStart> out;
    for (LineStart* p = static_cast<LineStart*>(UseMemory(info.lines_ref)); p->line_flags != kLineTerminator; p++)
      out.push_back(*p);
    UnuseMemory(info.lines_ref);
    UnuseMemory(info.lines_ref);
    DisposeMemory(info.tabs_ref);
    DisposeMemory(info.exclusions_ref);
    sxEndStyleWalk(doc, &walk);
    UnuseMemory(types_ref);
    UnuseMemory(locs);
    return out;
  }

  // The flags of a record by name, without LINE_VALID (every built record has it).
  static std::string FlagNames(uint16_t flags) {
    static const char* const kNames[16] = {"CONTINUES", "HIDDEN", "PAGE_BREAK", "CONTAINER_BREAK", "ZERO_WIDTH",
                                           "CLASS_20", "STRETCH", "TAB", "HYPHENATED", "PAR_START", "START", "",
                                           "RIGHT_TO_LEFT", "ENDS_LINE_BREAK", "ENDS_PAR", "END"};
    static const int kOrder[16] = {10, 9, 15, 14, 13, 8, 7, 4, 6, 5, 1, 12, 2, 3, 0, 11};
    std::string out;
    for (int bit : kOrder)
      if ((flags >> bit) & 1 && kNames[bit][0]) out += std::string(out.empty() ? "" : " ") + kNames[bit];
    return out;
  }
  // One row a record: "offset:left-right FLAGS", the short form the expectations are written in.
  static std::vector<std::string> Rows(const std::vector<textengine::LineStart>& lines) {
    std::vector<std::string> out;
    for (const textengine::LineStart& l : lines)
      out.push_back(std::to_string(l.offset) + ":" + std::to_string(l.bounds.left) + "-" +
                    std::to_string(l.bounds.right) + " " + FlagNames(l.line_flags));
    return out;
  }
  // The whole table: offset, flags, container, rectangle (top, left, bottom, right), baseline.
  static std::string Table(const std::vector<textengine::LineStart>& lines) {
    std::ostringstream out;
    out << "offset  flags                          cont  rectangle (t,l,b,r)     baseline\n";
    for (const textengine::LineStart& l : lines) {
      char row[160];
      std::snprintf(row, sizeof row, "%6u  %-30s %4d  (%d,%d,%d,%d)  %d\n", unsigned(l.offset),
                    FlagNames(l.line_flags).c_str(), int(l.container), int(l.bounds.top), int(l.bounds.left),
                    int(l.bounds.bottom), int(l.bounds.right), int(l.baseline));
      out << row;
    }
    return out.str();
  }

  textengine::StylerRef ref = nullptr;
  textengine::StylerDocument* doc = nullptr;
  std::vector<std::pair<int32_t, uint16_t>> runs_{{0, 0}};
};

}  // namespace enginetest
