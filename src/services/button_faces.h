// The face of a button drawn from a picture or a colour icon: where the picture goes in the control and
// where its title's baseline starts, the clip and the port kept around the drawing, and the picture drawn
// or, while pictures are disabled, framed. Shared by the picture and icon buttons, by the custom
// definitions that draw such faces and by the list control.
#pragma once
#include <cstdint>

#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/windows/Windows.h"

namespace services {

struct ButtonFace {
  Rect IconRectangle;  // where the picture or icon is drawn
  Point TitlePt;       // the title's baseline start
};

// A picture or icon of `height` x `width` at the control's left edge, centred vertically; the title 2
// pixels right of it on the baseline of a line of the port's font centred in the control. A nonzero
// `scale` (picture buttons) makes the sizes and that gap size x scale / 72, in unsigned 32-bit
// arithmetic.
ButtonFace LayOutButtonFace(const Rect& control, int16_t height, int16_t width, uint32_t scale = 0);

// A picture id as the object code names it: 1 and 2 stand for shared variables SubstitutePictureId1
// and SubstitutePictureId2.
uint16_t SubstitutedPictureId(uint16_t id);

// MoveTo the point and DrawString of the length-prefixed title (nil: nothing).
void DrawButtonTitle(Point at, const unsigned char* title);

// DrawPicture, or MacFrameRect of the destination while PicturesDisabled.
void DrawPictureOrFrame(PicHandle picture, const Rect& destination);

// Keeps the current port's clip region from construction to destruction; Clip narrows it to a
// rectangle meanwhile (not at all when no region could be had to keep the clip in).
class SavedClip {
 public:
  SavedClip();
  ~SavedClip();
  SavedClip(const SavedClip&) = delete;
  SavedClip& operator=(const SavedClip&) = delete;
  void Clip(const Rect& r) const {
    if (saved_) ClipRect(&r);
  }

 private:
  RgnHandle saved_;
};

// Makes a window's port the current port from construction to destruction, and the port that was
// current before it again afterwards.
class WindowPortScope {
 public:
  explicit WindowPortScope(WindowPtr window) {
    GetPort(&saved_);
    SetPortWindowPort(window);
  }
  ~WindowPortScope() { MacSetPort(saved_.get()); }
  WindowPortScope(const WindowPortScope&) = delete;
  WindowPortScope& operator=(const WindowPortScope&) = delete;

 private:
  GuestPtr<GrafPort> saved_;
};

}  // namespace services
