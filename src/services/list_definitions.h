// The host's custom list definitions, which the List Manager calls natively: cells with a picture or
// icon and a name ('LDEF' 128), rows of button samples (129) and tab-separated columns (132). Message
// lDrawMsg draws a cell and then, when it is selected, highlights it; lHiliteMsg highlights; other
// messages do nothing. Highlighting inverts the cell or part of it.
#pragma once
#include "macshim/lists/Lists.h"

namespace services {

// The cell's bytes are a name (at most 29 characters kept), drawn 25 pixels in; at the left, the
// picture that the 'PCSI' resource of that name names ('PICT' id + 1000), else colour icon 500.
void IconListProc(SInt16 message, Boolean selected, Rect* cellRect, Cell cell, SInt16 dataOffset, SInt16 dataLength,
                  ListHandle list);
// Row n: the button picture ButtonSampleIds[n] + 1 and its label ("Standard Checkbox", "Standard Radio
// Button", then "Sample").
void TextPictureListProc(SInt16 message, Boolean selected, Rect* cellRect, Cell cell, SInt16 dataOffset,
                         SInt16 dataLength, ListHandle list);
constexpr ListDefProcPtr DrawButtonSampleCell = TextPictureListProc;
// The list's reference value points to 6-byte column descriptors (left offset, right offset,
// justification; 16-bit each); the cell's text is split at tabs into at most 12 columns.
void ColumnTextListProc(SInt16 message, Boolean selected, Rect* cellRect, Cell cell, SInt16 dataOffset,
                        SInt16 dataLength, ListHandle list);

// The picture id a 'PCSI' resource names, or -1 when it is too short to name one.
int PcsiPictureId(const UInt8* bytes, Size size);

}  // namespace services
