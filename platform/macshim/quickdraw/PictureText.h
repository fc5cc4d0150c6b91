// The text calls that pictures make: playback sets the port's text and draws it, recording measures the
// text it records. The fonts build on QuickDraw, so QuickDraw reaches their calls through this table,
// which the fonts fill in (fonts/TextDrawing.cpp); until then a picture's text is neither drawn nor
// measured.
#pragma once
#include "macshim/MacTypes.h"

namespace macshim::qd {

struct PictureTextCalls {
  void (*setFont)(SInt16 font);
  void (*setFace)(SInt16 face);
  void (*setMode)(SInt16 mode);
  void (*setSize)(SInt16 size);
  void (*fontNumber)(const unsigned char* name, SInt16* number);  // 0 for a font not installed
  void (*draw)(const void* text, SInt16 first, SInt16 count);
  SInt16 (*width)(const void* text, SInt16 first, SInt16 count);
};

const PictureTextCalls& PictureText();
void SetPictureText(const PictureTextCalls& calls);

}  // namespace macshim::qd
