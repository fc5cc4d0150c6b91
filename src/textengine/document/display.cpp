/*
 * Puts the given device, visible area and page area into the document, paints the text and then
 * the pages, and puts the document's own back.
 */
#include "textengine/document/display.h"

#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/painting.h"
#include "textengine/drawing/regions.h"

namespace textengine {

void sxDisplay(StylerRef ref, StylerDevice* target, Shape vis_area, Shape wrap_area, LongPoint* offset_extra,
               int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return;
  StylerDevice saved_device;
  if (target) {
    saved_device = doc->device;
    doc->device = *target;
  }
  const RefField saved_vis = doc->vis_area, saved_page = doc->page_area;
  if (vis_area) doc->vis_area = vis_area;
  if (wrap_area) {
    doc->page_area = wrap_area;
    // The lines were laid out for the other page area, so the whole text is invalidated here and
    // again once the own page area is back.
    sxInvalSelect(doc, 0, doc->text_size);
  }
  sxUpdateVisRegion(doc, 1, wrap_area ? 1 : 0, 0, 0);
  sxPaintDocument(doc, nullptr, 0, -1, nullptr, offset_extra, draw_mode, 1);
  sxDrawPages(doc, nullptr, offset_extra, nullptr, draw_mode);
  doc->vis_area = saved_vis;
  if (wrap_area) {
    doc->page_area = saved_page;
    sxInvalSelect(doc, 0, doc->text_size);
  }
  sxUpdateVisRegion(doc, 1, wrap_area ? 1 : 0, 0, 0);
  // The caller gets its device back as painting left it.
  if (target) {
    *target = doc->device;
    doc->device = saved_device;
  }
  UnuseDocument(ref);
}

}  // namespace textengine
