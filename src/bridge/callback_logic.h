// Callback bodies over the object code's records: the QuickDraw and low-memory globals, the stack-crawl
// switch, the card-number check, the print loop, menus of marks, the text box, submenus and the plain
// union of rectangles. Pointers point into the object code's memory (records there may lie at any
// byte); arguments come in the order the object code pushes them.
#pragma once
#include <cstdint>

#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/textedit/TextEdit.h"

namespace bridge {

// Fills the object code's QuickDraw globals record: randSeed at 76, screenBits at 80, arrow at 94, the
// patterns dkGray, ltGray, gray, black, white at 162..194 and thePort at 202.
void FillQDGlobals(uint8_t* record);
// The host variable that stands for the classic low-memory global at `address`, nil for one the host
// does not keep. Ticks (362) and Time (524) are brought up to date at each call.
void* LowMemoryGlobalAddress(uint32_t address);
// Keep the debugger's stack-crawl depth aside, and put it back.
void SuspendStackCrawl();
void RestoreStackCrawl();
// The Luhn check of a NUL-terminated digit text: 0 when it passes; 1 when it fails, the text is empty
// or it holds anything but the digits 0-9.
uint16_t ValidateCardNumber(const char* digits);
// Prints the pages of a print session from its first page to the smaller of its last page and
// `lastPage`, calling object-code hook 27 with the page's port and number for each: the first error
// status, 0 on success. The page format's resolution is 72 x 72 afterwards, whatever happened.
int32_t RunPrintLoop(void* session, void* settings, void* format, uint32_t lastPage);
// Replaces the items from 3 on of menu `menuID` by the names of the first `count` marks "//[--name--]"
// of a TextEdit record's text (at most 30 characters each), and puts each mark's offset into `offsets`.
void ScanMarksIntoMenu(TEHandle text, int16_t menuID, int16_t* offsets, int32_t count);
// Draws text in a rectangle with TETextBox, left-aligned, when the rectangle is not empty; the last two
// arguments are not read.
void DrawTextBox(const Rect* box, const char* text, int32_t length, uint32_t ignored1, uint16_t ignored2);
// Makes an item the parent of the submenu with that id.
void SetItemSubMenuID(MenuRef menu, uint16_t item, uint16_t subMenuID);
// out := the smallest rectangle holding a and b (signed 16-bit sides), with no rule for empty ones.
void UnionRectsPlain(const Rect* a, const Rect* b, Rect* out);

}  // namespace bridge
