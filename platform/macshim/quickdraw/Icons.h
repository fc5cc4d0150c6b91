// Icons: black-and-white icons ('ICON', and 'ICN#' with its mask) and colour icons ('cicn').
//
// A 'cicn' resource holds the classic layout in host byte order: the pixel map, mask and bit map
// records (their base addresses unused), the icon's data field, the mask's rows, the bit map's rows,
// the colour table (seed, flags, count - 1, then value and RGB per entry) and the pixel rows (1, 2, 4
// or 8 bits through the table, or 32 bits direct). GetCIcon checks every size against the resource
// and gives the icon with its pixels made 32-bit: the handle holds the CIcon record with the mask's
// and bit map's rows after it, iconPMap describes 32-bit pixels and iconData holds them.
//
// The icons are drawn through their masks into the current port, scaled down to fit a smaller
// rectangle and placed by the alignment; the transforms approximate the Finder's looks (disabled and
// offline: half way to white; selected: darkened).
#pragma once
#include "macshim/quickdraw/Quickdraw.h"

#pragma pack(push, 2)
struct CIcon {
  PixMap iconPMap;
  BitMap iconMask;
  BitMap iconBMap;
  GuestHandle iconData;
  SInt16 iconMaskData[1];
};
#pragma pack(pop)
static_assert(offsetof(CIcon, iconMask) == 50 && offsetof(CIcon, iconData) == 78 && offsetof(CIcon, iconMaskData) == 82);
typedef GuestPtr<CIcon>* CIconHandle;

typedef SInt16 IconAlignmentType;
typedef SInt16 IconTransformType;
enum : SInt16 {
  kAlignNone = 0x00, kAlignVerticalCenter = 0x01, kAlignTop = 0x02, kAlignBottom = 0x03,
  kAlignHorizontalCenter = 0x04, kAlignLeft = 0x08, kAlignRight = 0x0C,
  kTransformNone = 0x00, kTransformDisabled = 0x01, kTransformOffline = 0x02, kTransformOpen = 0x03,
  kTransformSelected = 0x4000,
};

// A 32 by 32 'ICON' (128 bytes) copied onto the rectangle in srcCopy, in the port's colours.
void PlotIcon(const Rect* theRect, Handle theIcon);
// The 'ICN#' of that id through its mask, or else the 'cicn'; resNotFound when neither exists.
OSErr PlotIconID(const Rect* theRect, IconAlignmentType align, IconTransformType transform, SInt16 theResID);
// Nil when the resource is missing or does not check out.
CIconHandle GetCIcon(SInt16 iconID);
// Drawn through the mask onto the whole rectangle.
void PlotCIcon(const Rect* theRect, CIconHandle theIcon);
void DisposeCIcon(CIconHandle theIcon);
// paramErr for a nil rectangle or an icon that does not check out.
OSErr PlotCIconHandle(const Rect* theRect, IconAlignmentType align, IconTransformType transform, CIconHandle theCIcon);
