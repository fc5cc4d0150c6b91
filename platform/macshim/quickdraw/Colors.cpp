// Colours: the classic eight, RGB colours of colour ports, the colour picker's scripted answers and
// the HSV conversions (16-bit fractions throughout, a hue being a fraction of a full turn).
#include <algorithm>
#include <cstring>
#include <deque>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim::qd {
namespace {

// One scripted reply for GetColor; the colour is used only when accepted is true.
struct PickerAnswer {
  bool accepted;
  RGBColor color;
};
// First in, first out: PushColorPickerAnswer appends at the back and each GetColor call takes one
// from the front.
std::deque<PickerAnswer> pickerAnswers;

}  // namespace

void ResetColorPicker() { pickerAnswers.clear(); }

// Depth must be 32 or a width that packs evenly into a byte (1, 2, 4 or 8), since an index is read
// from a single byte. Only indexed depths consult the colour table.
bool UnpackPixelRows(const uint8_t* rows, Size rowBytes, int width, int height, int depth,
                     const std::vector<uint32_t>& colours, std::vector<uint32_t>* pixels) {
  pixels->resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + ptrdiff_t(y) * rowBytes;
    for (int x = 0; x < width; ++x) {
      uint32_t value;
      if (depth == 32) {
        // Copied bytewise because a row need not be aligned for 32-bit reads.
        std::memcpy(&value, row + x * 4, 4);
        value &= kRgbMask;
      } else {
        const int bit = x * depth;
        // Pixels are packed from the high bit down. At depth 4, x = 3 gives bit 12, so byte 1 is
        // shifted by 8 - 4 - 4 = 0 and its low four bits are the index.
        const unsigned index = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
        // An index beyond the table ends the whole call, leaving the output resized but only
        // partly filled.
        if (index >= colours.size()) return false;
        value = colours[index];
      }
      (*pixels)[size_t(y) * size_t(width) + size_t(x)] = value;
    }
  }
  return true;
}

}  // namespace macshim::qd

using namespace macshim::qd;

namespace macshim {
void PushColorPickerAnswer(bool accepted, RGBColor color) { pickerAnswers.push_back({accepted, color}); }
}  // namespace macshim

namespace {

// A colour port takes the classic colour as its RGB colour too.
void SetClassicColor(bool fore, SInt32 color) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  (fore ? port->fgColor : port->bkColor) = color;
  if (IsColorPort(port)) (fore ? AsColor(port)->rgbFgColor : AsColor(port)->rgbBkColor) = ClassicColor(color);
}

// A plain port keeps only a classic colour: the nearer of black and white.
void SetRGBColor(bool fore, const RGBColor* color) {
  GrafPtr port = CurrentPort();
  if (!port || !color) return;
  if (IsColorPort(port)) {
    (fore ? AsColor(port)->rgbFgColor : AsColor(port)->rgbBkColor) = *color;
    // The port's classic colour field keeps its earlier value here.
    return;
  }
  // The plain average decides, without weighting: pure red gives 65535 / 3 = 21845, below 0x8000,
  // so it becomes black.
  const bool light = (color->red + color->green + color->blue) / 3 >= 0x8000;
  (fore ? port->fgColor : port->bkColor) = light ? whiteColor : blackColor;
}

void GetPortColor(bool fore, RGBColor* color) {
  GrafPtr port = CurrentPort();
  if (port && color) *color = PortColor(port, fore);
}

}  // namespace

void ForeColor(SInt32 color) { SetClassicColor(true, color); }
void BackColor(SInt32 color) { SetClassicColor(false, color); }
void RGBForeColor(const RGBColor* color) { SetRGBColor(true, color); }
void RGBBackColor(const RGBColor* color) { SetRGBColor(false, color); }
void GetForeColor(RGBColor* color) { GetPortColor(true, color); }
void GetBackColor(RGBColor* color) { GetPortColor(false, color); }

// Headless: the next scripted answer, or cancelled (the colour handed in comes back unchanged).
Boolean GetColor(Point, ConstStr255Param, const RGBColor* inColor, RGBColor* outColor) {
  PickerAnswer answer{false, inColor ? *inColor : RGBColor{0, 0, 0}};
  if (!pickerAnswers.empty()) {
    answer = pickerAnswers.front();
    pickerAnswers.pop_front();
  }
  // When cancelled without an inColor, outColor keeps what the caller had in it.
  if (outColor) *outColor = answer.accepted ? answer.color : (inColor ? *inColor : *outColor);
  return answer.accepted;
}

void HSV2RGB(const HSVColor* hColor, RGBColor* rColor) {
  if (!hColor || !rColor) return;
  // Hue is divided by 65536 so that even 65535 stays below 6, while saturation and value use 65535
  // so that full scale is exactly 1. Hue 32768 gives h = 3, sector 3 with f = 0: cyan at full
  // saturation and value.
  const double h = hColor->hue / 65536.0 * 6.0, s = hColor->saturation / 65535.0, v = hColor->value / 65535.0;
  const int sector = int(h) % 6;
  const double f = h - int(h);
  const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  double r = v, g = t, b = p;
  switch (sector) {
    case 0: r = v, g = t, b = p; break;
    case 1: r = q, g = v, b = p; break;
    case 2: r = p, g = v, b = t; break;
    case 3: r = p, g = q, b = v; break;
    case 4: r = t, g = p, b = v; break;
    case 5: r = v, g = p, b = q; break;
  }
  auto wide = [](double x) { return uint16_t(std::clamp(x * 65535.0 + 0.5, 0.0, 65535.0)); };
  *rColor = RGBColor{wide(r), wide(g), wide(b)};
}

void RGB2HSV(const RGBColor* rColor, HSVColor* hColor) {
  if (!rColor || !hColor) return;
  const double r = rColor->red / 65535.0, g = rColor->green / 65535.0, b = rColor->blue / 65535.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
  double hue = 0;
  // Greys have no range, so they skip the division and keep hue 0.
  if (range > 0) {
    if (high == r) hue = (g - b) / range;
    else if (high == g) hue = 2 + (b - r) / range;
    else hue = 4 + (r - g) / range;
    // Reds leaning to blue come out negative: magenta gives -1, which wraps to 5 and is stored as
    // 54613.
    if (hue < 0) hue += 6;
  }
  auto wide = [](double x) { return uint16_t(std::clamp(x * 65535.0 + 0.5, 0.0, 65535.0)); };
  // A hue just under a full turn could round up to 65536, which 16 bits can't hold; the clamp
  // stops it at 65535.
  hColor->hue = uint16_t(std::clamp(hue / 6.0 * 65536.0 + 0.5, 0.0, 65535.0));
  // Black has high = 0 and takes saturation 0 instead of dividing by it.
  hColor->saturation = high > 0 ? wide(range / high) : 0;
  hColor->value = wide(high);
}
