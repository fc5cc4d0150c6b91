// The debugger's list views on the console's list model (list_view.h): disassembly listings around PC,
// and the formatters of the lists that console commands make. The lists are read headless, line by
// line, by whoever formats them (the console's capture of a command for the object code).
//
// The debug window that would also show these lists is never created, so its drawing, scrolling,
// markers and events are not built: every invalidation here does nothing.
#pragma once
#include <cstdint>

namespace host {

// 1 at load: the debug window's buttons would be drawn as pictures (the console switches it).
extern uint16_t ButtonPicturesOn;

// Disassembly listing from ListBase to the next symbol: one line per instruction, never past the end of
// the image (a base outside the image, or without a next symbol, lists one line).
void BuildListing();
// Shows the listing that holds PC: the current one when PC is among its lines, else the listing of the
// routine at the nearest symbol at or below PC (left empty when there is none).
void LocatePCInListing();
void ShowPCListing();
void RefreshListing();

// Debug-window invalidations: nothing, as the window never exists.
void InvalConsoleMessage();
void InvalWatchLines();
void ForgetDebugWindow();

// Formatters: line n of each list, appended to TypeLine. Lines outside a list show nothing.
void FormatTextLine(int32_t line);           // text lists: the line at ListLines[n] up to its CR or NUL
void FormatBreakpointLine(int32_t line);     // "showbreaks"
void FormatStackCrawlLine(int32_t line);     // "stackcrawl"
void FormatDumpLine(int32_t line);           // "dump": 16 bytes from ListBase + 16n
void FormatListingLine(int32_t line);        // "asm" and listings: the instruction at ListLines[n]
void FormatEmptyLine(int32_t line);          // "callbacks"
void FormatInstructionLogLine(int32_t line); // "ilog": the trace, newest first
void FormatCallbackLogLine(int32_t line);    // "callbacklog": the code offsets in ListText

// "name" and "+0x" with the offset in 4 hex digits (8 when it does not fit) when it is not 0; false
// when no symbol lies at or below the address (nothing appended). The call-stack form.
bool AppendSymbolPlusOffset(uint32_t address);
// The breakpoint and "symbol" form: the same, with offsets up to 16 bits written "0" and 4 hex digits.
bool AppendSymbolPlusPaddedOffset(uint32_t address);

// Memory in hex, for the views: unreadable bytes show as "??". A value of 1, 2 or 4 bytes (host byte
// order); or groups of two bytes in memory order, each as 4 hex digits and a blank.
void AppendMemoryValue(uint32_t address, int32_t bytes);
void AppendMemoryGroups(uint32_t address, int32_t bytes);

void ResetDebugLists();

}  // namespace host
