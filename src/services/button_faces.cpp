/*
 * Places a button's picture and title, draws them and keeps the clip meanwhile. LayOutButtonFace
 * only measures, but with the current port's font, so port and font must be set first.
 */
#include "services/button_faces.h"

#include "macshim/fonts/QuickDrawText.h"
#include "services/drawing_switches.h"

namespace services {

uint32_t PicturesDisabled = 0;

namespace {

// The division drops the fraction: size 15 at scale 36 gives 7.
int16_t Scaled(int32_t size, uint32_t scale) { return int16_t(uint32_t(size) * scale / 72); }

}  // namespace

ButtonFace LayOutButtonFace(const Rect& control, int16_t height, int16_t width, uint32_t scale) {
  int16_t gap = 2;
  if (scale != 0) {
    height = Scaled(height, scale);
    width = Scaled(width, scale);
    gap = Scaled(2, scale);
  }
  const int32_t controlHeight = control.bottom - control.top;
  ButtonFace face;
  face.IconRectangle.left = control.left;
  face.IconRectangle.right = int16_t(control.left + width);
  face.IconRectangle.top = int16_t(control.top + (controlHeight - height) / 2);
  face.IconRectangle.bottom = int16_t(face.IconRectangle.top + height);
  FontInfo font;
  GetFontInfo(&font);
  face.TitlePt.h = int16_t(face.IconRectangle.right + gap);
  // In a control 20 high, ascent 9 and descent 3 put the baseline 4 + 9 = 13 below the top.
  face.TitlePt.v = int16_t(control.top + (controlHeight - (font.ascent + font.descent)) / 2 + font.ascent);
  return face;
}

void DrawButtonTitle(Point at, const unsigned char* title) {
  if (!title) return;
  MoveTo(at.h, at.v);
  DrawString(title);
}

void DrawPictureOrFrame(PicHandle picture, const Rect& destination) {
  if (PicturesDisabled) {
    MacFrameRect(&destination);
  } else {
    DrawPicture(picture, &destination);
  }
}

SavedClip::SavedClip() : saved_(NewRgn()) {
  if (saved_) GetClip(saved_);
}

SavedClip::~SavedClip() {
  if (!saved_) return;
  // SetClip copies the region, so it can be disposed of next. It acts on the current port, which
  // must be the one current at construction.
  SetClip(saved_);
  DisposeRgn(saved_);
}

}  // namespace services
