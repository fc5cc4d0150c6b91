// Printing a document a page at a time: the text from a starting offset drawn into a page rectangle on a
// printing device, the offset where the next page starts handed back; counting pages and finding where
// a page starts by the same walk without drawing; and a print loop that prints a whole document through
// the Toolbox's printing session, one call per page.
#pragma once
#include <cstdint>

#include "macshim/printing/Printing.h"
#include "textengine/core/records.h"

namespace textengine {

// Draws the lines from the one holding starting_offset that fit into print_rect on target (nil: the
// document's device). Returns the offset of the first line left out because it did not fit, or 0 when
// the text is done. A first line that fits only without the space above it starts the page at its own
// top; a line taller than the page, first on its page, is drawn cut; every call that does not return 0
// returns an offset past starting_offset. draw_mode 0 measures only; 1 is taken as 3.
int32_t sxPrintToPage(StylerRef ref, StylerDevice* target, int32_t starting_offset, Rectangle* print_rect,
                      int16_t draw_mode);
// The document position that becomes a page's top when the page starts at offset: the line's top less
// the space above it in its container.
int32_t sxPrintTop(StylerDocument* doc, int32_t offset);
int16_t sxNumPages(StylerRef ref, Rectangle* page_rect);
// Where page page_num (from 1) starts; 0 for the first page and for a page past the text's end.
int32_t sxFindPage(StylerRef ref, int16_t page_num, Rectangle* page_rect);

// Prints the whole document through a print session, one page of the format's page rectangle per page
// (settings and format as the session's page loop takes them). The first error, noErr when printed.
OSStatus PrintStyledDocument(StylerRef ref, PMPrintSession session, PMPrintSettings settings, PMPageFormat format);

}  // namespace textengine
