#include "textengine/layout/block_layout.h"

#include <cstring>

#include "textengine/core/hooks.h"

namespace textengine {
namespace {

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

// The style of the run holding offset (record 0 when the tables are not there).
const StyleInfo* StyleAt(StylerDocument* doc, int32_t offset, int32_t* run_start) {
  *run_start = 0;
  MemoryRef runs = doc->style_runs.get(), styles = doc->styles.get();
  if (!runs || !styles) return nullptr;
  int32_t n = GetMemorySize(runs);
  uint16_t index = 0;
  for (int32_t i = 0; i < n; i++) {
    StyleRun run;
    GetMemoryRecord(runs, i, &run);
    if (run.offset > offset) break;
    *run_start = run.offset;
    index = run.index;
  }
  if (index >= GetMemorySize(styles)) return nullptr;
  return static_cast<const StyleInfo*>(UseMemoryRecordAt(styles, index, 0, 0));
}

}  // namespace

void sxInitTextblock(StylerDocument* doc, int32_t begin_offset, MemoryRef text, Textblock* out) {
  std::memset(out, 0, sizeof *out);
  out->begin = begin_offset;
  UnderDocumentID(doc, [&] {
    if (text) {
      out->end = begin_offset + GetMemorySize(text);
    } else {
      out->end = begin_offset;
      text = sxAllocateNewRef(Mem(doc), 1, 0, 32, 0);
    }
    out->text = text;
    SetMemoryPurge(text, 64, 0);
    MemoryRef lines = sxAllocateNewRef(Mem(doc), sizeof(LineStart), 2, 8, 1);
    LineStart* records = static_cast<LineStart*>(UseMemory(lines));
    records[0].line_flags = kLineStartFlags;
    records[1].line_flags = kLineTerminator;
    UnuseMemory(lines);
    out->lines = lines;
  });
  out->block_flags = kNewBlockFlags;
}

int32_t sxStandardBreakBlockProc(StylerDocument* doc, Textblock* block) {
  int32_t length = block->end - block->begin;
  int32_t split = length / 2;
  // Fixed-width multibyte text: move forward to the start of a character.
  int32_t run_start = 0;
  const StyleInfo* style = StyleAt(doc, block->begin + split, &run_start);
  if (style && style->char_bytes > 0) {
    int32_t width = style->char_bytes + 1;
    int32_t into = (block->begin + split - run_start) % width;
    if (into) split += width - into;
  }
  return split >= length ? 0 : split;
}

void sxLayOutTextblock(StylerDocument* doc, Textblock* block, int16_t, int16_t) {
  MemoryRef blocks = doc->textblocks.get();
  Textblock* first = static_cast<Textblock*>(UseMemory(blocks));
  int32_t n = GetMemorySize(blocks);
  for (int32_t i = 0; i < n; i++) {
    Textblock* b = first + i;
    if (b->block_flags & (TB_REBUILD | TB_REPOSITION | TB_RELAYOUT)) {
      b->block_flags = uint16_t((b->block_flags & ~(TB_REBUILD | TB_REPOSITION | TB_ESTIMATE | TB_RELAYOUT)) |
                                TB_LAID_OUT);
    }
    if (b == block) break;
  }
  UnuseMemory(blocks);
}

}  // namespace textengine
