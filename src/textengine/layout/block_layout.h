// Laying out text blocks: making a block's record, deciding which pending blocks need their lines
// rebuilt, re-wrapped from an edit, or only moved; running the line proc line after line and placing
// the lines in the containers of the page area (repeated page after page when the area repeats);
// and telling the caller which text must be redrawn (UpdateInfo). Also the standard procedures of
// hook slots 3 (line bounds), 8 (text block) and 9 (break block).
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

struct LineInfo;

// block_flags
constexpr uint16_t TB_REBUILD = 0x0001;
constexpr uint16_t TB_REPOSITION = 0x0002;
constexpr uint16_t TB_LAID_OUT = 0x0004;
constexpr uint16_t TB_ESTIMATE = 0x0008;
constexpr uint16_t TB_MERGE = 0x0010;
constexpr uint16_t TB_NO_LINES = 0x0020;
constexpr uint16_t TB_RELAYOUT = 0x0080;
constexpr uint16_t TB_OVERFLOW = 0x0100;
constexpr uint16_t TB_CONTINUES = 0x0400;
constexpr uint16_t TB_REMIRROR = 0x0800;
constexpr uint16_t TB_EXCLUDED = 0x2000;
constexpr uint16_t TB_ESTIMATED = 0x4000;
constexpr uint16_t kNewBlockFlags = TB_ESTIMATED | TB_REBUILD;  // 0x4001
constexpr uint16_t kPendingBlockFlags = 0x0883;                  // a block with any of these needs layout
constexpr uint16_t kKeptBlockFlags = 0xF734;                     // what a layout pass leaves of the flags

constexpr uint16_t kLineStartFlags = 0x8400;  // LINE_END | LINE_START
constexpr uint16_t kLineTerminator = 0xFFFF;

// What an edit's layout changed, for its caller's redraw.
struct UpdateInfo {
  int32_t flags;  // kUpdate... below
  int32_t begin;  // text range to redraw
  int32_t end;
  int16_t num_lines;   // lines and pieces rebuilt; -1: unknown, redraw everything from begin
  int16_t num_pieces;
};
constexpr int32_t kUpdateOneLine = 0x0001;     // exactly one line was rebuilt
constexpr int32_t kUpdateDrawInPlace = 0x0002;  // typed characters may be drawn in place (set by insertion)
constexpr int32_t kUpdateTabPiece = 0x0080;     // the one rebuilt line has a tab piece

// The paginate proc's `how`.
enum : int16_t { kHowRepositioned = 0, kHowEmpty = 1, kHowOverflow = 3, kHowRewrapped = 4, kHowRebuilt = 5 };

// The globals' minimum usable width of a container or a gap.
constexpr int32_t kMinimumWidth = 16;

// Clears out and sets it up at begin_offset, taking text (or a new empty text ref), with a new line list;
// refs are made under the document's memory id.
void sxInitTextblock(StylerDocument* doc, int32_t begin_offset, MemoryRef text, Textblock* out);
// Hook slot 9: where to split an oversized block (block-relative), 0 = not at all.
int32_t sxStandardBreakBlockProc(StylerDocument* doc, Textblock* block);
// Hook slot 3: TRUE to keep the line just built where it is.
int16_t sxStandardLineBoundsProc(StylerDocument* doc, LineInfo* info);
// Makes block's geometry current, laying out every earlier block still pending first. block lies in
// the document's block list, which the caller keeps in use.
void sxLayOutTextblock(StylerDocument* doc, Textblock* block, UpdateInfo* update, int16_t for_drawing);
// Rebuilds or re-wraps one block's lines (block in the locked block list).
void sxBuildLines(StylerDocument* doc, Textblock* block, UpdateInfo* update);
// Moves a laid-out block's lines to where the block now starts.
void sxRepositionLines(StylerDocument* doc, Textblock* block, UpdateInfo* update);
// Line and paragraph numbers of block from the block before it.
void sxCountLines(StylerDocument* doc, Textblock* block);
// Mirrors a block's lines to the document direction.
void sxRemirrorBlock(StylerDocument* doc, Textblock* block);
// The caret's horizontal position of a located point, its line's rectangle and baseline.
int32_t sxSelectPointGeometry(StylerDocument* doc, Textblock* block, SelectPoint* point, Rectangle* line_rect,
                              int16_t* baseline);

// The line proc calls that block layout made since the counter was last reset: what an edit cost.
int32_t sxLineProcCalls();
void sxResetLineProcCalls();

// Runs body with the document's memory id current, then makes the counter's id current again.
template <class Body>
void UnderDocumentID(StylerDocument* doc, Body&& body) {
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  mem->current_memory_id = doc->memory_id;
  body();
  mem->current_memory_id = mem->memory_id_counter;
}

}  // namespace textengine
