// The QuickDraw traps that do more than a wrapper: a nil port, a byte placed by hand, or pictures
// switched off from the console. Their records are checked as a wrapper's are (trap_table.h).
#include "bridge/traps/trap_table.h"
#include "guest/GuestPtr.h"
#include "host/console/console.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/quickdraw/Quickdraw.h"

// Ports, origin and clip
void traps::SetPort() {
  using Frame = traps::frames::SetPort;
  auto [port] = Frame::Arguments();
  if (!bridge::TakeRecords<Frame>(traps::kSetPort, {{port, sizeof(GrafPort)}})) return;
  if (port) ::MacSetPort(HostPointer<GrafPort>(port));
  Frame::Return();
}

// Pictures. While the console's "pictdisable" holds, a picture's place shows as a frame in the pen.
void traps::DrawPicture() {
  using Frame = traps::frames::DrawPicture;
  auto [picture, dstRect] = Frame::Arguments();
  if (!bridge::TakeRecords<Frame>(traps::kDrawPicture, {{picture, sizeof(GuestPtr<Picture>)}, {dstRect, sizeof(Rect)}}))
    return;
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
  if (!bridge::TakeRecords<Frame>(traps::kGetPortBounds, {{port, sizeof(CGrafPort)}, {rect, sizeof(Rect)}})) return;
  if (!port) return Frame::Return();
  Frame::Return(::GetPortBounds(HostPointer<CGrafPort>(port), HostPointer<Rect>(rect)));
}
// The style byte goes into both bytes of the slot (the frame's BB result).
void traps::GetPortTextFace() {
  using Frame = traps::frames::GetPortTextFace;
  auto [port] = Frame::Arguments();
  if (!bridge::TakeRecords<Frame>(traps::kGetPortTextFace, {{port, sizeof(CGrafPort)}})) return;
  Frame::Return(::GetPortTextFace(HostPointer<CGrafPort>(port)));
}
// The object code pushes one 16-bit size, which serves as both the width and the height.
void traps::SetPortPenSize() {
  using Frame = traps::frames::SetPortPenSize;
  auto [port, size] = Frame::Arguments();
  if (!bridge::TakeRecords<Frame>(traps::kSetPortPenSize, {{port, sizeof(CGrafPort)}})) return;
  ::SetPortPenSize(HostPointer<CGrafPort>(port), Point{SInt16(size), SInt16(size)});
  Frame::Return();
}

// Low-memory bytes. LMGetFractEnable's frame writes its byte at SP+1 and pops that one byte.
void traps::LMGetFractEnable() { traps::frames::LMGetFractEnable::Return(::LMGetFractEnable()); }
