// The text engine as the host and the bridge see it: every operation that the object code's text-engine
// calls reach, with its argument types (the bridge's binder checks each against its call's frame at
// compile time), and the records whose layout the host reads or writes by offset, pinned here.
#pragma once
#include <cstddef>

#include "textengine/core/failure.h"
#include "textengine/core/file_procs.h"
#include "textengine/core/geometry.h"
#include "textengine/core/hooks.h"
#include "textengine/core/memory.h"
#include "textengine/core/procedures.h"
#include "textengine/core/records.h"
#include "textengine/document/areas.h"
#include "textengine/document/containers.h"
#include "textengine/document/display.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/edit_journal.h"
#include "textengine/document/invalidation.h"
#include "textengine/document/printing.h"
#include "textengine/document/queries.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/blink.h"
#include "textengine/drawing/char_types.h"
#include "textengine/drawing/decorations.h"
#include "textengine/drawing/default_styles.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/draw_procs.h"
#include "textengine/drawing/fonts.h"
#include "textengine/drawing/highlight.h"
#include "textengine/drawing/highlight_draw.h"
#include "textengine/drawing/hilite_state.h"
#include "textengine/drawing/invisibles.h"
#include "textengine/drawing/measuring.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/editing/caret.h"
#include "textengine/editing/clipboard.h"
#include "textengine/editing/edit_frame.h"
#include "textengine/editing/idle.h"
#include "textengine/editing/insertion.h"
#include "textengine/editing/merge.h"
#include "textengine/editing/mouse_selection.h"
#include "textengine/editing/scrolling.h"
#include "textengine/editing/selection.h"
#include "textengine/editing/typing.h"
#include "textengine/editing/undo.h"
#include "textengine/editing/view_call.h"
#include "textengine/engine_startup.h"
#include "textengine/files/document_io.h"
#include "textengine/files/embed_record.h"
#include "textengine/files/embeds.h"
#include "textengine/files/file_handlers.h"
#include "textengine/files/stream_format.h"
#include "textengine/layer_reset.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/char_locs.h"
#include "textengine/layout/hit_testing.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"
#include "textengine/layout/text_direction.h"
#include "textengine/standard_procs.h"
#include "textengine/styles/char_styles.h"
#include "textengine/styles/find.h"
#include "textengine/styles/justify.h"
#include "textengine/styles/paginate.h"
#include "textengine/styles/paragraphs.h"
#include "textengine/styles/style_runs.h"
#include "textengine/styles/style_sheets.h"
#include "textengine/styles/style_walk.h"

namespace textengine {

// The records the host reads or writes, at the offsets it uses.
static_assert(sizeof(MemoryGlobals) == 104 && sizeof(StylerGlobals) == 1642 && sizeof(FailureFrame) == 72);
// The hook handle sits at 304 in a record of 308 bytes, so it takes the last four. A field added
// anywhere before it shifts it and stops the build here.
static_assert(sizeof(DocInfo) == 308 && offsetof(DocInfo, host_hook_handle) == 304);
// The two bounds are the first eight bytes of the block. The size is pinned as well, so that
// blocks laid end to end keep a step of 84 bytes.
static_assert(sizeof(Textblock) == 84 && offsetof(Textblock, begin) == 0 && offsetof(Textblock, end) == 4 &&
              offsetof(Textblock, text) == 24);
// With write_proc at 16 and a size of 20, nothing can be appended to the record without failing
// this check.
static_assert(sizeof(FileHandler) == 20 && offsetof(FileHandler, read_handler) == 4 &&
              offsetof(FileHandler, write_proc) == 16);
// A size of 278 is not a multiple of four, so the record must be packed to two bytes or less;
// ordinary four-byte alignment would pad it to 280 and move later fields. The procedure table
// starts at 210, which leaves 68 bytes, or room for 17 four-byte slots, up to the end.
static_assert(sizeof(StyleInfo) == 278 && offsetof(StyleInfo, styles) == 2 && offsetof(StyleInfo, fg_color) == 86 &&
              offsetof(StyleInfo, bg_color) == 94 && offsetof(StyleInfo, class_bits) == 102 &&
              offsetof(StyleInfo, point_size) == 126 && offsetof(StyleInfo, user_data) == 154 &&
              offsetof(StyleInfo, user_data2) == 158 && offsetof(StyleInfo, procs) == 210);
// Pins the slot numbers as well as the table: 222 is 210 + 3 * 4 and 258 is 210 + 12 * 4, so the
// merge procedure has to stay slot 3 and the insert check slot 12. Renumbering the constants
// breaks the build even if the record itself is unchanged.
static_assert(offsetof(StyleInfo, procs) + kStyleMergeProc * 4 == 222 &&
              offsetof(StyleInfo, procs) + kStyleInsertCheckProc * 4 == 258);
// The indents and spacing fields follow each other at steps of four from 536 to 552, behind a
// first part of 536 bytes that begins with the justification. Growing that part moves all five.
static_assert(sizeof(ParInfo) == 668 && offsetof(ParInfo, justification) == 0 && offsetof(ParInfo, left_indent) == 536 &&
              offsetof(ParInfo, right_indent) == 540 && offsetof(ParInfo, first_indent) == 544 &&
              offsetof(ParInfo, line_spacing) == 548 && offsetof(ParInfo, extra_leading) == 552);
// Since the name comes first, the address of a font record is also the address of its name.
// Records in the font table are 184 bytes apart, so index 3 lies at 552.
static_assert(sizeof(FontInfo) == 184 && offsetof(FontInfo, name) == 0);
// The pointers from 4 to 20 are four bytes apart, so each must be stored in four bytes whatever
// the size of a native pointer. Only the members listed here are pinned by offset; the others are
// held just by the total of 330.
static_assert(sizeof(StyleWalk) == 330 && offsetof(StyleWalk, offset) == 0 && offsetof(StyleWalk, cur_style) == 4 &&
              offsetof(StyleWalk, cur_par) == 8 && offsetof(StyleWalk, cur_font) == 12 &&
              offsetof(StyleWalk, next_style_run) == 16 && offsetof(StyleWalk, next_par_run) == 20 &&
              offsetof(StyleWalk, text_size) == 48);

}  // namespace textengine
