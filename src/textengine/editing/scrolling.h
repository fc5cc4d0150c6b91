// Scrolling: the document's scroll position under its visible area, its limits and alignment, the 16-bit
// scroll-bar values, scrolling by verbs, pixels, values and into view, and the display update that
// shifts the visible bits and paints only the exposed strips; the caret keeps its place in the window
// when the document asks for it.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// info_flags: the scroll extent is the page area.
constexpr int32_t kInfoScrollOverPages = 0x0020;
// flags2 (attributes2): never scroll horizontally, vertically to show a position.
constexpr int32_t kAttr2NoAutoScrollH = 0x00080000;
constexpr int32_t kAttr2NoAutoScrollV = 0x00100000;

// Largest 16-bit scroll value an extent is divided down to.
constexpr int32_t kMaxScrollValue = 16367;

// The object code's calls.
void sxSetScrollAlign(StylerRef ref, int16_t align_h, int16_t align_v);
void sxGetScrollAlign(StylerRef ref, int16_t* align_h, int16_t* align_v);
void sxSetScrollParams(StylerRef ref, int16_t unit_h, int16_t unit_v, int16_t append_h, int16_t append_v);
void sxGetScrollParams(StylerRef ref, int16_t* unit_h, int16_t* unit_v, int16_t* append_h, int16_t* append_v);
int16_t sxGetScrollValues(StylerRef ref, int16_t* h, int16_t* v, int16_t* max_h, int16_t* max_v);
void sxSetScrollValues(StylerRef ref, int16_t h, int16_t v, int16_t snap_to_line, int16_t draw_mode);
void sxScroll(StylerRef ref, int16_t h_verb, int16_t v_verb, int16_t draw_mode);
void sxScrollPixels(StylerRef ref, int32_t h, int32_t v, int16_t draw_mode);
int16_t sxAdjustScrollMax(StylerRef ref, int16_t draw_mode);
int16_t sxScrollToView(StylerRef ref, int32_t offset, int16_t extra_h, int16_t extra_v, int16_t snap_to_line,
                       int16_t draw_mode);
void sxScrollPosition(StylerRef ref, LongPoint* out);

// Hook slot 15: sxScroll on the document; under attribute 0x10 point moves by the change of the position.
void sxStandardScrollProc(StylerDocument* doc, int16_t h_verb, int16_t v_verb, LongPoint* point, int16_t draw_mode);
// The maximum positions.
void sxMaxScroll(StylerDocument* doc, int32_t* max_h, int32_t* max_v);
// The common mover: moves (pixels, positive towards the start) are aligned, clamped and made to survive
// the document's scale; the moves made come back through the pointers.
void sxScrollToPosition(StylerDocument* doc, int32_t* move_h, int32_t* move_v, int16_t at_end_h, int16_t at_end_v,
                        int16_t notify, int16_t draw_mode);
// Shifts the display by previous_scroll minus scroll_pos and paints the exposed strips.
void sxScrollDisplay(StylerDocument* doc, int16_t notify, int16_t draw_mode);
// The same calls on a document in use.
void sxScrollOf(StylerDocument* doc, int16_t h_verb, int16_t v_verb, int16_t draw_mode);
int16_t sxScrollToViewOf(StylerDocument* doc, int32_t offset, int16_t extra_h, int16_t extra_v, int16_t snap_to_line,
                         int16_t draw_mode);

}  // namespace textengine
