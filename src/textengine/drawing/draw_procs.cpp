#include "textengine/drawing/draw_procs.h"

#include "macshim/fonts/QuickDrawText.h"
#include "textengine/core/geometry.h"
#include "textengine/drawing/painting.h"

namespace textengine {

namespace {
constexpr uint32_t kNeverDrawnClasses = 0x120;
constexpr int16_t kGrayishTextOr = 49;
}  // namespace

void sxStandardDrawTextProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                            DrawPosition* position, int32_t extra, int16_t draw_mode) {
  (void)extra;  // text is drawn as measured, not spread
  const StyleInfo& style = walk->work_style;
  if (style.class_bits & kNeverDrawnClasses) return;
  if (doc->globals->offscreen_state == 1) draw_mode = kDrawTransparent;
  int16_t transfer = srcOr;
  if (draw_mode == kDrawOpaque) transfer = srcCopy;
  if (draw_mode == kDrawXor) transfer = srcXor;
  if (draw_mode == kDrawDimmed || draw_mode == kDrawDimmed2) transfer = kGrayishTextOr;
  TextMode(transfer);
  const int16_t h = int16_t(sxClampToShort(position->from.h) - style.italic_extra / 2);
  const int16_t v = sxClampToShort(position->from.v);
  MoveTo(h, v);
  if (length > 0) MacDrawText(text, offset, length);
  Point pen;
  GetPen(&pen);
  position->to.v = pen.v;
  position->to.h = pen.h;
}

}  // namespace textengine
