/*
 * Prints a document a page at a time, and counts or finds pages by the same walk without drawing.
 * sxPrintToPage paints from a starting offset and returns where the next page starts, or 0 at the
 * end of the text, so callers loop by passing each result back in. PrintTopOf supplies the
 * document position that is lined up with the top of the page. PrintStyledDocument runs that loop
 * inside a print session, with a device made for each page's port.
 */
#include "textengine/document/printing.h"

#include <algorithm>

#include "macshim/memory/Arena.h"
#include "textengine/core/failure.h"
#include "textengine/document/document_access.h"
#include "textengine/document/text_blocks.h"
#include "textengine/drawing/device.h"
#include "textengine/drawing/painting.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/line_building.h"
#include "textengine/layout/page_repetition.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

constexpr int32_t kMaxPages = 32767;  // page counts are 16-bit


// The terminator is matched by its whole value, so it is not taken for a line even if that value
// includes the LINE_START bit.
bool LineStartRecord(const LineStart& r) { return (r.line_flags & LINE_START) && r.line_flags != kLineTerminator; }

// Where the line after the one holding offset begins; 0 when that line is the last.
int32_t NextLineStart(StylerDocument* doc, int32_t offset) {
  Textblock* block = sxLocateTextblock(doc, offset, nullptr, 1, 1);
  const int32_t begin = block->begin, end = block->end;
  MemoryRef lines = block->lines.get();
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  const int32_t count = GetMemorySize(lines), rel = offset - begin;
  // With no later line start in the block, the next line begins at the block's end. For a block
  // from 100 to 180 with lines at 0, 30 and 60, offset 130 gives 160 and offset 170 gives 180.
  int32_t next = end - begin;
  for (int32_t k = 0; k < count && records[k].line_flags != kLineTerminator; k++)
    if (LineStartRecord(records[k]) && records[k].offset > rel) {
      next = records[k].offset;
      break;
    }
  UnuseMemory(lines);
  UnuseMemory(doc->textblocks.get());
  const int32_t result = begin + next;
  return result > offset && result < doc->text_size ? result : 0;
}

}  // namespace

// The print top of offset; without the space above, the top of the line itself.
static int32_t PrintTopOf(StylerDocument* doc, int32_t offset, bool space_above);

int32_t sxPrintTop(StylerDocument* doc, int32_t offset) { return PrintTopOf(doc, offset, true); }

static int32_t PrintTopOf(StylerDocument* doc, int32_t offset, bool space_above) {
  int16_t index = 0;
  Textblock* block = sxLocateTextblock(doc, offset, &index, 1, 1);
  MemoryRef lines = block->lines.get();
  const int32_t count = GetMemorySize(lines);
  const LineStart* records = static_cast<const LineStart*>(UseMemory(lines));
  int32_t real = 0;  // records before the terminator
  while (real < count && records[real].line_flags != kLineTerminator) real++;
  // This stays the answer when the block has no lines to measure.
  int32_t top = sxRepeatedContainerRect(doc, 0).top;
  if (real > 0 && !(block->block_flags & TB_NO_LINES)) {
    const int32_t rel = offset - block->begin;
    // l stops at the first record whose offset is at least rel, or at the last one before the
    // terminator; f then goes back to the record that starts that line.
    int32_t l = 0;
    while (l < real - 1 && records[l].offset < rel) l++;
    int32_t f = l;
    while (f > 0 && !(records[f].line_flags & LINE_START)) f--;
    const int32_t container = records[f].container;
    // The space above the line begins at the container's top, unless another line comes before it
    // in the same container: in this block, or as the last line of the previous block. block[-1]
    // is read only when index is above 0.
    int32_t above = sxRepeatedContainerRect(doc, container).top;
    if (!space_above) {
      above = records[f].bounds.top;
    } else if (f > 0 && records[f - 1].container == container) {
      above = records[f - 1].bounds.bottom;
    } else if (f == 0 && index > 0) {
      const Textblock& previous = block[-1];
      if (!(previous.block_flags & TB_NO_LINES) && previous.last_line.container == container)
        above = previous.last_line.bounds.bottom;
    }
    // A line with its top at 120 after one with its bottom at 108 gives 120 + (108 - 120) = 108.
    // Without the space above, the difference is 0 for the record that starts the line, and its
    // own top is left.
    top = WrapAdd(records[l].bounds.top, WrapSub(above, records[f].bounds.top));
  }
  UnuseMemory(lines);
  UnuseMemory(doc->textblocks.get());
  return top;
}

int32_t sxPrintToPage(StylerRef ref, StylerDevice* target, int32_t starting_offset, Rectangle* print_rect,
                      int16_t draw_mode) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return 0;
  if (!print_rect) {
    UnuseDocument(ref);
    return 0;
  }
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  StylerDevice* device = target ? target : &doc->device;
  sxMachinePrintBegin(doc, device, 0, print_rect);
  if (draw_mode == kDrawDefault) draw_mode = kDrawTransparent;
  const int32_t start = std::clamp(starting_offset, 0, doc->text_size);
  Rectangle page;
  sxShapeBounds(doc->page_area.get(), &page);
  // Only the sideways shift is fixed here. The vertical one depends on which top the page starts
  // at, so each pass below sets it.
  LongPoint extra{0, WrapAdd(WrapSub(doc->logical_scroll.h, page.left), print_rect->left)};
  Shape shape = nullptr;
  UnderDocumentID(doc, [&] { shape = sxRectToShape(mem, print_rect); });
  // The old state of the bit is kept so that both ways out put it back, rather than clearing it
  // for a document that was already printing.
  const int32_t printing_before = doc->attributes & kAttrPrinting;
  doc->attributes |= kAttrPrinting;
  volatile int32_t stop = 0;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    // A first line that fits only without the space above it starts the page at its own top.
    for (int pass = 0; pass < 2; pass++) {
      extra.v = WrapAdd(WrapSub(doc->logical_scroll.v, PrintTopOf(doc, start, pass == 0)), print_rect->top);
      stop = sxPaintDocument(doc, target, start, -1, shape, &extra, draw_mode, 0);
      // The second pass runs only when the first took no text and text is left.
      if (stop > start || stop >= doc->text_size) break;
    }
    // Runs once, after the passes, with the shift of the last pass made.
    sxDrawPages(doc, target, &extra, shape, draw_mode);
    sxSuccess(mem);
  } else {
    // The document as it was, then the failure goes on to the caller's frame.
    doc->attributes = (doc->attributes & ~kAttrPrinting) | printing_before;
    sxDisposeShape(shape);
    UnuseDocument(ref);
    // Raised only after the attributes are restored, the shape disposed and the document unlocked,
    // since the caller's frame knows of none of these.
    sxFailure(mem, mem->last_error, mem->failed_ref.get());
    return 0;
  }
  doc->attributes = (doc->attributes & ~kAttrPrinting) | printing_before;
  int32_t next = stop;
  // Callers take 0 as the end of the text, so an offset at or past it is never handed back.
  if (next >= doc->text_size) next = 0;
  // Every page moves on: a page that took nothing goes on after the line it started with.
  if (next != 0 && next <= start) next = NextLineStart(doc, start);
  sxDisposeShape(shape);
  sxMachinePrintEnd(doc, device);
  UnuseDocument(ref);
  return next;
}

int16_t sxNumPages(StylerRef ref, Rectangle* page_rect) {
  if (!IsDocumentRef(ref)) return 0;
  int32_t pages = 0, offset = 0;
  // The test comes after the first page, so an empty document still counts as one page.
  do {
    offset = sxPrintToPage(ref, nullptr, offset, page_rect, kDrawNone);
    pages++;
  } while (offset != 0 && pages < kMaxPages);
  return int16_t(pages);
}

int32_t sxFindPage(StylerRef ref, int16_t page_num, Rectangle* page_rect) {
  int32_t offset = 0;
  // For page 3 the loop measures pages 1 and 2, and the second result is where page 3 starts. A
  // page_num of 1 or less measures nothing and gives 0.
  for (int32_t page = 1; page < page_num; page++) {
    offset = sxPrintToPage(ref, nullptr, offset, page_rect, kDrawNone);
    if (offset == 0) break;
  }
  return offset;
}

OSStatus PrintStyledDocument(StylerRef ref, PMPrintSession session, PMPrintSettings settings, PMPageFormat format) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return paramErr;
  StylerGlobals* globals = doc->globals.get();
  // Only the globals are needed from here on; sxPrintToPage locks the document again for each
  // page.
  UnuseDocument(ref);
  PMRect page{};
  OSStatus status = PMGetAdjustedPageRect(format, &page);
  if (status == noErr) status = PMSessionBeginDocument(session, settings, format);
  if (status != noErr) return status;
  // The casts cut off fractions, so an edge at 36.7 becomes 36.
  Rectangle rect{int32_t(page.top), int32_t(page.left), int32_t(page.bottom), int32_t(page.right)};
  int32_t offset = 0, pages = 0;
  do {
    status = PMSessionBeginPage(session, format, nullptr);
    GrafPtr port = nullptr;
    if (status == noErr) status = PMSessionGetGraphicsContext(session, kPMGraphicsContextQuickDraw, &port);
    if (status == noErr) {
      // The port in use is kept here and set again once the page is drawn, before the page is
      // ended.
      GuestPtr<GrafPort> kept = nullptr;
      GetPort(&kept);
      MacSetPort(port);
      macshim::ArenaBox<StylerDevice> device;
      sxInitDevice(globals, int32_t(GuestAddress(port)), 0, device.get());
      offset = sxPrintToPage(ref, device.get(), offset, &rect, kDrawTransparent);
      sxCloseDevice(globals, device.get());
      MacSetPort(kept);
    }
    // Called even when beginning or drawing the page failed; the earlier error is the one that is
    // kept.
    const OSStatus ended = PMSessionEndPage(session);
    if (status == noErr) status = ended;
  } while (status == noErr && offset != 0 && ++pages < kMaxPages);
  // Every way out of the loop comes through here, so a document that was begun is also ended,
  // after an error too.
  const OSStatus ended = PMSessionEndDocument(session);
  if (status == noErr) status = ended;
  return status;
}

}  // namespace textengine
