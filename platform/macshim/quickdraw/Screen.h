// The screen image and pixel access outside the Toolbox calls: the screen's size (from the host's
// settings), PNG images of any port or of the screen (through libpng), and the pixel reads, resets and
// scripted answers that tests use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "macshim/quickdraw/Quickdraw.h"

namespace macshim {

constexpr SInt16 kDefaultScreenWidth = 1024;
constexpr SInt16 kDefaultScreenHeight = 768;
// The largest side a screen may have (rowBytes keeps 14 bits: 4095 pixels of 4 bytes).
constexpr SInt16 kMaxScreenSide = 4095;

// Sets the screen's size before the first port opens; sizes outside 1..kMaxScreenSide take the
// default. Calling it later makes a new, white screen (ports already open keep the old pixels).
void SetScreenSize(int32_t width, int32_t height);
Rect ScreenRect();
// The screen's pixels as they are now, for a display back end that shows them: 0x00RRGGBB (in memory
// blue, green, red, unused), `stride` pixels a row. Valid until the screen's size changes.
struct ScreenPixels {
  const UInt32* pixels;
  int width;
  int height;
  int stride;
};
ScreenPixels CurrentScreenPixels();

// The pixel (0x00RRGGBB) at a local point of a port, or of the screen for a nil port; 0xFFFFFFFF
// outside its pixels.
UInt32 PortPixel(GrafPtr port, SInt16 h, SInt16 v);

// Writes the port's rectangle (the whole screen for a nil port) as an 8-bit RGB PNG. The image goes
// to a temporary file beside `path` first and replaces `path` only when complete. False with a reason
// in `error` when it fails.
bool WritePortPng(GrafPtr port, const char* path, std::string* error = nullptr);

struct PngImage {
  int width = 0;
  int height = 0;
  std::vector<UInt32> pixels;  // 0x00RRGGBB, row by row
  UInt32 At(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};
// Reads a PNG of any colour type as RGB pixels (alpha dropped); false with a reason when the file is
// missing or damaged.
bool ReadPng(const char* path, PngImage* image, std::string* error = nullptr);
// PNG bytes in memory (8-bit RGB, as WritePortPng writes them), and back with each side at most maxSide
// pixels (an image from outside is refused past that before its rows are read).
bool EncodePngBytes(const PngImage& image, std::vector<uint8_t>* png, std::string* error = nullptr);
bool DecodePngBytes(const uint8_t* data, size_t size, int maxSide, PngImage* image, std::string* error = nullptr);

// Test control: the answers GetColor gives, first in first out (none left: cancelled).
void PushColorPickerAnswer(bool accepted, RGBColor color);
// The cursor state: the shown cursor's 1-bit image and hot spot, and the hide level (0 shown).
struct CursorState {
  Cursor cursor;
  SInt16 level;
  bool obscured;
  bool color;  // the last cursor set was a colour cursor
  uint32_t setCalls;  // MacSetCursor calls since the reset
};
CursorState CurrentCursorState();

// Back to the state before InitGraf: default globals, no current port, a white screen, pen, cursor
// and answers reset. Ports made before stay in memory but are no longer known.
void ResetQuickDraw();

}  // namespace macshim
