// The script text utilities that measure with the current port's font: line breaking, the length of
// text without its trailing blanks, and the outline font queries.
#pragma once
#include "macshim/MacTypes.h"

typedef SInt8 StyledLineBreakCode;
enum : StyledLineBreakCode { smBreakWord = 0, smBreakChar = 1, smBreakOverflow = 2 };

enum : OSErr { fontNotOutlineErr = -32615 };

// Fits the run [textStart, textEnd) of the text into *textWidth (16.16 pixels). When the whole run
// fits: smBreakOverflow, *textOffset = textEnd and *textWidth less the run's width. Otherwise the line
// ends after the last whole word that fits (blanks after it may hang past the edge), or at a CR, and
// *textOffset is that offset: smBreakWord. When no word fits and *textOffset was non-zero on entry
// (the run starts the line), the line ends after the last character that fits, at least one:
// smBreakChar; when it was zero, *textOffset = textStart (the line ends before this run).
StyledLineBreakCode StyledLineBreak(Ptr textPtr, SInt32 textLen, SInt32 textStart, SInt32 textEnd, SInt32 flags,
                                    Fixed* textWidth, SInt32* textOffset);
// The length of the text without its trailing blanks (space, tab, CR, LF).
SInt32 VisibleLength(Ptr textPtr, SInt32 textLen);
// True when the current port's font draws from outlines at the scale numer/denom.
Boolean IsOutline(Point numer, Point denom);
// Per character of the text, at the current port's size scaled by numer/denom (vertically v, the
// advances horizontally h): advance, left side bearing and bounds (top = highest pixel above the
// baseline, bottom = lowest, y up); *yMax and *yMin over all of them. Any array may be nil.
// fontNotOutlineErr for the bitmap font.
OSErr OutlineMetrics(SInt16 byteCount, const void* textPtr, Point numer, Point denom, SInt16* yMax, SInt16* yMin,
                     Fixed* awArray, Fixed* lsbArray, Rect* boundsArray);
