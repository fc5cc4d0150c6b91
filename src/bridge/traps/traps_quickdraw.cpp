// The QuickDraw traps that do more than a wrapper: a nil port, a byte placed by hand, or pictures
// switched off from the console.
#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/console/console.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/quickdraw/Quickdraw.h"

// Ports, origin and clip
void traps::SetPort() {
  using Frame = traps::frames::SetPort;
  auto [port] = Frame::Arguments();
  if (port) ::MacSetPort(HostPointer<GrafPort>(port));
  Frame::Return();
}

// Pictures. While the console's "pictdisable" holds, a picture's place shows as a frame in the pen.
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

// Port and pixel-map accessors
// A nil port leaves the result slot as the caller reserved it.
void traps::GetPortBounds() {
  using Frame = traps::frames::GetPortBounds;
  auto [port, rect] = Frame::Arguments();
  if (!port) return Frame::Return();
  Frame::Return(::GetPortBounds(HostPointer<CGrafPort>(port), HostPointer<Rect>(rect)));
}
// The style byte goes into both bytes of the slot (the frame's BB result).
void traps::GetPortTextFace() {
  using Frame = traps::frames::GetPortTextFace;
  auto [port] = Frame::Arguments();
  Frame::Return(::GetPortTextFace(HostPointer<CGrafPort>(port)));
}
// The object code pushes one 16-bit size, which serves as both the width and the height.
void traps::SetPortPenSize() {
  using Frame = traps::frames::SetPortPenSize;
  auto [port, size] = Frame::Arguments();
  ::SetPortPenSize(HostPointer<CGrafPort>(port), Point{SInt16(size), SInt16(size)});
  Frame::Return();
}

// Low-memory bytes. LMGetFractEnable's frame writes its byte at SP+1 and pops that one byte.
void traps::LMGetFractEnable() { traps::frames::LMGetFractEnable::Return(::LMGetFractEnable()); }
