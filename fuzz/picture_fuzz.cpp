// Pictures from outside (resources, files, the clipboard): drawn on a window and on an offscreen world.
#include "target_support.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::StartInput();
  auto picture = reinterpret_cast<PicHandle>(fuzz::HandleOf(data, size));
  if (!picture) return 0;
  static Rect frame;
  // The frame is 120 high and 160 wide, the offscreen bounds 100 by 120, so the picture is scaled
  // to two different sizes.
  frame = Rect{10, 10, 130, 170};
  fuzz::DocumentWindow();
  DrawPicture(picture, &frame);

  static GuestPtr<CGrafPort> world;
  static Rect bounds;
  bounds = Rect{0, 0, 100, 120};
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) == noErr) {
    GuestPtr<CGrafPort> savedPort;
    GuestPtr<GuestPtr<GDevice>> savedDevice;
    GetGWorld(&savedPort, &savedDevice);
    SetGWorld(world, nullptr);
    DrawPicture(picture, &bounds);
    // The window's port comes back before the world is disposed, or the current port would be one
    // that no longer exists. KillPicture waits until both drawings are done.
    SetGWorld(savedPort, savedDevice);
    DisposeGWorld(world);
  }
  KillPicture(picture);
  return 0;
}
