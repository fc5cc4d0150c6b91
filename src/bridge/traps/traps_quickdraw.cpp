// The QuickDraw core traps: ports, origin and clip, devices, cursors, the pen and lines, colours,
// rectangles, ovals, round rectangles and arcs, regions, bit transfer, pictures, polygons, icons,
// coordinates, pixel maps and pixel patterns, the port and pixel-map accessors and the QuickDraw
// low-memory bytes. Wrappers pass their slots to the QuickDraw stand-in unchanged; six handlers do more
// (a nil port, a byte placed by hand, or pictures switched off from the console).
#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/console/console.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/quickdraw/Icons.h"
#include "macshim/quickdraw/Quickdraw.h"

// Ports, origin and clip
void traps::SetPort() {
  using Frame = traps::frames::SetPort;
  auto [port] = Frame::Arguments();
  if (port) ::MacSetPort(HostPointer<GrafPort>(port));
  Frame::Return();
}
DEFINE_WRAPPER_TRAP(GetPort, ::GetPort)
DEFINE_WRAPPER_TRAP(SetOrigin, ::SetOrigin)
DEFINE_WRAPPER_TRAP(SetClip, ::SetClip)
DEFINE_WRAPPER_TRAP(GetClip, ::GetClip)
DEFINE_WRAPPER_TRAP(ClipRect, ::ClipRect)
DEFINE_WRAPPER_TRAP(BackPat, ::BackPat)

// Devices
DEFINE_WRAPPER_TRAP(GetMaxDevice, ::GetMaxDevice)
DEFINE_WRAPPER_TRAP(GetDeviceList, ::GetDeviceList)
DEFINE_WRAPPER_TRAP(GetMainDevice, ::GetMainDevice)
DEFINE_WRAPPER_TRAP(GetNextDevice, ::GetNextDevice)

// Cursors
DEFINE_WRAPPER_TRAP(InitCursor, ::InitCursor)
DEFINE_WRAPPER_TRAP(SetCursor, ::MacSetCursor)
DEFINE_WRAPPER_TRAP(ShowCursor, ::MacShowCursor)
DEFINE_WRAPPER_TRAP(GetCursor, ::MacGetCursor)
DEFINE_WRAPPER_TRAP(GetCCursor, ::GetCCursor)
DEFINE_WRAPPER_TRAP(SetCCursor, ::SetCCursor)
DEFINE_WRAPPER_TRAP(DisposeCCursor, ::DisposeCCursor)

// Pen and lines
DEFINE_WRAPPER_TRAP(ShowPen, ::ShowPen)
DEFINE_WRAPPER_TRAP(GetPenState, ::GetPenState)
DEFINE_WRAPPER_TRAP(SetPenState, ::SetPenState)
DEFINE_WRAPPER_TRAP(PenSize, ::PenSize)
DEFINE_WRAPPER_TRAP(PenMode, ::PenMode)
DEFINE_WRAPPER_TRAP(PenPat, ::PenPat)
DEFINE_WRAPPER_TRAP(PenNormal, ::PenNormal)
DEFINE_WRAPPER_TRAP(MoveTo, ::MoveTo)
DEFINE_WRAPPER_TRAP(Move, ::Move)
DEFINE_WRAPPER_TRAP(LineTo, ::MacLineTo)
DEFINE_WRAPPER_TRAP(Line, ::Line)

// Colours
DEFINE_WRAPPER_TRAP(ForeColor, ::ForeColor)
DEFINE_WRAPPER_TRAP(BackColor, ::BackColor)
DEFINE_WRAPPER_TRAP(RGBForeColor, ::RGBForeColor)
DEFINE_WRAPPER_TRAP(RGBBackColor, ::RGBBackColor)
DEFINE_WRAPPER_TRAP(GetForeColor, ::GetForeColor)
DEFINE_WRAPPER_TRAP(GetBackColor, ::GetBackColor)
DEFINE_WRAPPER_TRAP(GetColor, ::GetColor)
DEFINE_WRAPPER_TRAP(HSV2RGB, ::HSV2RGB)
DEFINE_WRAPPER_TRAP(RGB2HSV, ::RGB2HSV)

// Rectangle arithmetic
DEFINE_WRAPPER_TRAP(OffsetRect, ::MacOffsetRect)
DEFINE_WRAPPER_TRAP(InsetRect, ::MacInsetRect)
DEFINE_WRAPPER_TRAP(SectRect, ::SectRect)
DEFINE_WRAPPER_TRAP(UnionRect, ::MacUnionRect)
DEFINE_WRAPPER_TRAP(PtInRect, ::MacPtInRect)
DEFINE_WRAPPER_TRAP(EqualRect, ::MacEqualRect)

// Shapes
DEFINE_WRAPPER_TRAP(FrameRect, ::MacFrameRect)
DEFINE_WRAPPER_TRAP(PaintRect, ::PaintRect)
DEFINE_WRAPPER_TRAP(EraseRect, ::EraseRect)
DEFINE_WRAPPER_TRAP(InvertRect, ::MacInvertRect)
DEFINE_WRAPPER_TRAP(FillRect, ::MacFillRect)
DEFINE_WRAPPER_TRAP(FrameOval, ::FrameOval)
DEFINE_WRAPPER_TRAP(PaintOval, ::PaintOval)
DEFINE_WRAPPER_TRAP(EraseOval, ::EraseOval)
DEFINE_WRAPPER_TRAP(FillOval, ::FillOval)
DEFINE_WRAPPER_TRAP(FrameRoundRect, ::FrameRoundRect)
DEFINE_WRAPPER_TRAP(PaintRoundRect, ::PaintRoundRect)
DEFINE_WRAPPER_TRAP(EraseRoundRect, ::EraseRoundRect)
DEFINE_WRAPPER_TRAP(InvertRoundRect, ::InvertRoundRect)
DEFINE_WRAPPER_TRAP(FillRoundRect, ::FillRoundRect)
DEFINE_WRAPPER_TRAP(FrameArc, ::FrameArc)
DEFINE_WRAPPER_TRAP(PaintArc, ::PaintArc)
DEFINE_WRAPPER_TRAP(FillArc, ::FillArc)

// Regions
DEFINE_WRAPPER_TRAP(NewRgn, ::NewRgn)
DEFINE_WRAPPER_TRAP(DisposeRgn, ::DisposeRgn)
DEFINE_WRAPPER_TRAP(CopyRgn, ::MacCopyRgn)
DEFINE_WRAPPER_TRAP(RectRgn, ::RectRgn)
DEFINE_WRAPPER_TRAP(OpenRgn, ::OpenRgn)
DEFINE_WRAPPER_TRAP(CloseRgn, ::CloseRgn)
DEFINE_WRAPPER_TRAP(OffsetRgn, ::MacOffsetRgn)
DEFINE_WRAPPER_TRAP(InsetRgn, ::InsetRgn)
DEFINE_WRAPPER_TRAP(SectRgn, ::SectRgn)
DEFINE_WRAPPER_TRAP(UnionRgn, ::MacUnionRgn)
DEFINE_WRAPPER_TRAP(DiffRgn, ::DiffRgn)
DEFINE_WRAPPER_TRAP(XorRgn, ::MacXorRgn)
DEFINE_WRAPPER_TRAP(PtInRgn, ::PtInRgn)
DEFINE_WRAPPER_TRAP(RectInRgn, ::RectInRgn)
DEFINE_WRAPPER_TRAP(EqualRgn, ::MacEqualRgn)
DEFINE_WRAPPER_TRAP(EmptyRgn, ::EmptyRgn)
DEFINE_WRAPPER_TRAP(FrameRgn, ::MacFrameRgn)
DEFINE_WRAPPER_TRAP(EraseRgn, ::EraseRgn)
DEFINE_WRAPPER_TRAP(InvertRgn, ::MacInvertRgn)
DEFINE_WRAPPER_TRAP(FillRgn, ::MacFillRgn)
DEFINE_WRAPPER_TRAP(MapRgn, ::MapRgn)
DEFINE_WRAPPER_TRAP(GetPortVisibleRegion, ::GetPortVisibleRegion)
DEFINE_WRAPPER_TRAP(GetPortClipRegion, ::GetPortClipRegion)
DEFINE_WRAPPER_TRAP(SetPortVisibleRegion, ::SetPortVisibleRegion)
DEFINE_WRAPPER_TRAP(SetPortClipRegion, ::SetPortClipRegion)
DEFINE_WRAPPER_TRAP(GetRegionBounds, ::GetRegionBounds)

// Bit transfer
DEFINE_WRAPPER_TRAP(ScrollRect, ::ScrollRect)
DEFINE_WRAPPER_TRAP(CopyBits, ::CopyBits)
DEFINE_WRAPPER_TRAP(CopyMask, ::CopyMask)

// Pictures. While the console's "pictdisable" holds, a picture's place shows as a frame in the pen.
DEFINE_WRAPPER_TRAP(OpenPicture, ::OpenPicture)
DEFINE_WRAPPER_TRAP(ClosePicture, ::ClosePicture)
DEFINE_WRAPPER_TRAP(PicComment, ::PicComment)
void traps::DrawPicture() {
  using Frame = traps::frames::DrawPicture;
  auto [picture, dstRect] = Frame::Arguments();
  if (host::PicturesDisabled) {
    ::MacFrameRect(HostPointer<Rect>(dstRect));
  } else {
    ::DrawPicture(HostPointer<GuestPtr<Picture>>(picture), HostPointer<Rect>(dstRect));
  }
  Frame::Return();
}
DEFINE_WRAPPER_TRAP(KillPicture, ::KillPicture)

// Polygons
DEFINE_WRAPPER_TRAP(OpenPoly, ::OpenPoly)
DEFINE_WRAPPER_TRAP(ClosePoly, ::ClosePoly)
DEFINE_WRAPPER_TRAP(KillPoly, ::KillPoly)
DEFINE_WRAPPER_TRAP(PaintPoly, ::PaintPoly)
DEFINE_WRAPPER_TRAP(FillPoly, ::FillPoly)

// Icons. PlotIconID's status is dropped: its frame has no result slot.
DEFINE_WRAPPER_TRAP(PlotIcon, ::PlotIcon)
DEFINE_WRAPPER_TRAP(PlotIconID, ::PlotIconID)
DEFINE_WRAPPER_TRAP(GetCIcon, ::GetCIcon)
DEFINE_WRAPPER_TRAP(PlotCIcon, ::PlotCIcon)
DEFINE_WRAPPER_TRAP(DisposeCIcon, ::DisposeCIcon)
DEFINE_WRAPPER_TRAP(PlotCIconHandle, ::PlotCIconHandle)

// Coordinates
DEFINE_WRAPPER_TRAP(LocalToGlobal, ::LocalToGlobal)
DEFINE_WRAPPER_TRAP(GlobalToLocal, ::GlobalToLocal)
DEFINE_WRAPPER_TRAP(MapRect, ::MapRect)
DEFINE_WRAPPER_TRAP(DeltaPoint, ::DeltaPoint)

// Pixel maps and pixel patterns
DEFINE_WRAPPER_TRAP(NewPixMap, ::NewPixMap)
DEFINE_WRAPPER_TRAP(DisposePixMap, ::DisposePixMap)
DEFINE_WRAPPER_TRAP(NewPixPat, ::NewPixPat)
DEFINE_WRAPPER_TRAP(DisposePixPat, ::DisposePixPat)
DEFINE_WRAPPER_TRAP(CopyPixPat, ::CopyPixPat)
DEFINE_WRAPPER_TRAP(PenPixPat, ::PenPixPat)
DEFINE_WRAPPER_TRAP(BackPixPat, ::BackPixPat)
DEFINE_WRAPPER_TRAP(GetPixPat, ::GetPixPat)
DEFINE_WRAPPER_TRAP(MakeRGBPat, ::MakeRGBPat)

// Port and pixel-map accessors
DEFINE_WRAPPER_TRAP(LockPortBits, ::LockPortBits)
DEFINE_WRAPPER_TRAP(UnlockPortBits, ::UnlockPortBits)
DEFINE_WRAPPER_TRAP(GetPortPixMap, ::GetPortPixMap)
DEFINE_WRAPPER_TRAP(GetPortBitMapForCopyBits, ::GetPortBitMapForCopyBits)
// A nil port leaves the result slot as the caller reserved it.
void traps::GetPortBounds() {
  using Frame = traps::frames::GetPortBounds;
  auto [port, rect] = Frame::Arguments();
  if (!port) return Frame::Return();
  Frame::Return(::GetPortBounds(HostPointer<CGrafPort>(port), HostPointer<Rect>(rect)));
}
DEFINE_WRAPPER_TRAP(GetPortForeColor, ::GetPortForeColor)
DEFINE_WRAPPER_TRAP(GetPortBackColor, ::GetPortBackColor)
DEFINE_WRAPPER_TRAP(GetPortOpColor, ::GetPortOpColor)
DEFINE_WRAPPER_TRAP(GetPortHiliteColor, ::GetPortHiliteColor)
DEFINE_WRAPPER_TRAP(GetPortTextFont, ::GetPortTextFont)
// The style byte goes into both bytes of the slot (the frame's BB result).
void traps::GetPortTextFace() {
  using Frame = traps::frames::GetPortTextFace;
  auto [port] = Frame::Arguments();
  Frame::Return(::GetPortTextFace(HostPointer<CGrafPort>(port)));
}
DEFINE_WRAPPER_TRAP(GetPortTextMode, ::GetPortTextMode)
DEFINE_WRAPPER_TRAP(GetPortTextSize, ::GetPortTextSize)
DEFINE_WRAPPER_TRAP(GetPortPenSize, ::GetPortPenSize)
DEFINE_WRAPPER_TRAP(GetPortPenMode, ::GetPortPenMode)
DEFINE_WRAPPER_TRAP(GetPortPenLocation, ::GetPortPenLocation)
DEFINE_WRAPPER_TRAP(SetPortBounds, ::SetPortBounds)
DEFINE_WRAPPER_TRAP(SetPortTextFont, ::SetPortTextFont)
DEFINE_WRAPPER_TRAP(SetPortTextSize, ::SetPortTextSize)
DEFINE_WRAPPER_TRAP(SetPortTextFace, ::SetPortTextFace)
DEFINE_WRAPPER_TRAP(SetPortTextMode, ::SetPortTextMode)
// The object code pushes one 16-bit size, which serves as both the width and the height.
void traps::SetPortPenSize() {
  using Frame = traps::frames::SetPortPenSize;
  auto [port, size] = Frame::Arguments();
  ::SetPortPenSize(HostPointer<CGrafPort>(port), Point{SInt16(size), SInt16(size)});
  Frame::Return();
}
DEFINE_WRAPPER_TRAP(SetPortPenMode, ::SetPortPenMode)
DEFINE_WRAPPER_TRAP(GetPixBounds, ::GetPixBounds)
DEFINE_WRAPPER_TRAP(GetPixDepth, ::GetPixDepth)
DEFINE_WRAPPER_TRAP(GetQDGlobalsRandomSeed, ::GetQDGlobalsRandomSeed)
DEFINE_WRAPPER_TRAP(GetQDGlobalsScreenBits, ::GetQDGlobalsScreenBits)
DEFINE_WRAPPER_TRAP(QDFlushPortBuffer, ::QDFlushPortBuffer)
DEFINE_WRAPPER_TRAP(GetPortBackPixPat, ::GetPortBackPixPat)
DEFINE_WRAPPER_TRAP(SetPortBackPixPat, ::SetPortBackPixPat)
DEFINE_WRAPPER_TRAP(IsWindowUpdatePending, ::IsWindowUpdatePending)
DEFINE_WRAPPER_TRAP(IsPortPictureBeingDefined, ::IsPortPictureBeingDefined)
DEFINE_WRAPPER_TRAP(Random, ::Random)

// Low-memory bytes. LMGetFractEnable's frame writes its byte at SP+1 and pops that one byte.
void traps::LMGetFractEnable() { traps::frames::LMGetFractEnable::Return(::LMGetFractEnable()); }
DEFINE_WRAPPER_TRAP(LMSetFractEnable, ::LMSetFractEnable)
DEFINE_WRAPPER_TRAP(LMSetHiliteMode, ::LMSetHiliteMode)
DEFINE_WRAPPER_TRAP(LMGetHiliteMode, ::LMGetHiliteMode)
