// Text blocks as layout sees them: making a block's record, the standard break-block proc, and laying
// a block out. This first form of layout only marks a block (and every earlier pending one) laid out;
// line building fills in the lines.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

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

constexpr uint16_t kLineStartFlags = 0x8400;  // LINE_END | LINE_START
constexpr uint16_t kLineTerminator = 0xFFFF;

// Clears out and sets it up at begin_offset, taking text (or a new empty text ref), with a new line list;
// refs are made under the document's memory id.
void sxInitTextblock(StylerDocument* doc, int32_t begin_offset, MemoryRef text, Textblock* out);
// Hook slot 9: where to split an oversized block (block-relative), 0 = not at all.
int32_t sxStandardBreakBlockProc(StylerDocument* doc, Textblock* block);
// Lays out block and every earlier block still pending.
void sxLayOutTextblock(StylerDocument* doc, Textblock* block, int16_t for_drawing, int16_t call_hook);

// Runs body with the document's memory id current, then makes the counter's id current again.
template <class Body>
void UnderDocumentID(StylerDocument* doc, Body&& body) {
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  mem->current_memory_id = doc->memory_id;
  body();
  mem->current_memory_id = mem->memory_id_counter;
}

}  // namespace textengine
