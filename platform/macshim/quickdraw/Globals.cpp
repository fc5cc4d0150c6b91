// The QuickDraw globals read by call, the random numbers and the hilite low-memory byte, and the
// reset that tests use.
#include "macshim/quickdraw/PictureRecorder.h"
#include "macshim/quickdraw/ShimPictures.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim::qd {
namespace {
constexpr UInt8 kHiliteBit = 0x80;
UInt8 gHiliteMode = 0xFF;  // the hilite bit set: no hiliting asked for
}  // namespace

bool TakeHiliteRequest() {
  if (gHiliteMode & kHiliteBit) return false;
  gHiliteMode |= kHiliteBit;
  return true;
}
}  // namespace macshim::qd

using namespace macshim::qd;

// The Park and Miller generator on randSeed; the result is its low 16 bits, with -32768 made 0.
SInt16 Random() {
  const SInt32 seed = Globals().randSeed;
  const int64_t next = (int64_t(seed > 0 ? seed : 1) * 16807) % 0x7FFFFFFF;
  Globals().randSeed = SInt32(next);
  const SInt16 value = SInt16(next & 0xFFFF);
  return value == -32768 ? 0 : value;
}

SInt32 GetQDGlobalsRandomSeed() { return Globals().randSeed; }

BitMap* GetQDGlobalsScreenBits(BitMap* screenBits) {
  if (screenBits) *screenBits = Globals().screenBits;
  return screenBits;
}

Cursor* GetQDGlobalsArrow(Cursor* arrow) {
  if (arrow) *arrow = Globals().arrow;
  return arrow;
}

namespace {
Pattern* CopyPattern(const Pattern& from, Pattern* to) {
  if (to) *to = from;
  return to;
}
}  // namespace

Pattern* GetQDGlobalsDarkGray(Pattern* dkGray) { return CopyPattern(Globals().dkGray, dkGray); }
Pattern* GetQDGlobalsLightGray(Pattern* ltGray) { return CopyPattern(Globals().ltGray, ltGray); }
Pattern* GetQDGlobalsGray(Pattern* gray) { return CopyPattern(Globals().gray, gray); }
Pattern* GetQDGlobalsBlack(Pattern* black) { return CopyPattern(Globals().black, black); }
Pattern* GetQDGlobalsWhite(Pattern* white) { return CopyPattern(Globals().white, white); }
GrafPtr GetQDGlobalsThePort() { return Globals().thePort.get(); }

UInt8 LMGetHiliteMode() { return gHiliteMode; }
void LMSetHiliteMode(UInt8 value) { gHiliteMode = value; }

namespace macshim {

UInt32 PortPixel(GrafPtr port, SInt16 h, SInt16 v) {
  const Canvas canvas = BitsCanvas(port ? PortBits(port) : reinterpret_cast<const BitMap*>(ScreenPixMap()->get()));
  const Rect& b = canvas.bounds;
  if (!canvas.pixels || h < b.left || h >= b.right || v < b.top || v >= b.bottom) return 0xFFFFFFFF;
  return canvas.Row(v)[h] & kRgbMask;
}

void ResetQuickDraw() {
  ResetPorts();
  ResetScreen();
  ResetCursors();
  ResetColorPicker();
  ResetSwappedDC();
  ResetPictures();
  ResetPolygons();
  gHiliteMode = 0xFF;
}

}  // namespace macshim
