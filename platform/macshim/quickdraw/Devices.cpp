// The screen and its one graphics device: a 32-bit pixel buffer in the arena (the size the host read
// from its settings, 1024x768 by default) behind the main device's pixel map.
#include <cstring>

#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim::qd {
namespace {

constexpr SInt16 kRGBDirect = 16;
constexpr Fixed k72dpi = 0x00480000;
constexpr SInt16 kScreenDeviceFlags = 0x3801;  // main screen, screen device, no driver, colour

SInt16 screenWidth = macshim::kDefaultScreenWidth;
SInt16 screenHeight = macshim::kDefaultScreenHeight;
PixMapHandle screenPixMap = nullptr;
GDHandle mainDevice = nullptr;
GDHandle currentDevice = nullptr;

void MakeScreen() {
  const int32_t rowBytes = int32_t(screenWidth) * 4;
  Ptr pixels = NewPtr(rowBytes * screenHeight);
  screenPixMap = NewRecordHandle<PixMap>();
  PixMap* pm = screenPixMap->get();
  pm->baseAddr = pixels;
  pm->rowBytes = SInt16(rowBytes | 0x8000);
  pm->bounds = Rect{0, 0, screenHeight, screenWidth};
  pm->hRes = k72dpi;
  pm->vRes = k72dpi;
  pm->pixelType = kRGBDirect;
  pm->pixelSize = 32;
  pm->cmpCount = 3;
  pm->cmpSize = 8;
  pm->pixelFormat = FourCharCode("BGRA");  // bytes in memory: blue, green, red, unused
  mainDevice = NewRecordHandle<GDevice>();
  GDevice* device = mainDevice->get();
  device->gdType = 2;  // direct
  device->gdFlags = kScreenDeviceFlags;
  device->gdPMap = screenPixMap;
  device->gdRect = pm->bounds;
  device->gdCCDepth = 32;
  currentDevice = mainDevice;
  ClearScreen();
}

}  // namespace

PixMapHandle ScreenPixMap() {
  if (!screenPixMap) MakeScreen();
  return screenPixMap;
}

GDHandle MainDevice() {
  if (!mainDevice) MakeScreen();
  return mainDevice;
}

void ClearScreen() {
  PixMap* pm = ScreenPixMap()->get();
  std::memset(pm->baseAddr.get(), 0xFF, size_t(pm->rowBytes & 0x3FFF) * screenHeight);
}

void ResetScreen() {
  currentDevice = MainDevice();
  ClearScreen();
}

}  // namespace macshim::qd

using namespace macshim::qd;

namespace macshim {

void SetScreenSize(int32_t width, int32_t height) {
  const bool valid = width > 0 && width <= kMaxScreenSide && height > 0 && height <= kMaxScreenSide;
  screenWidth = valid ? SInt16(width) : kDefaultScreenWidth;
  screenHeight = valid ? SInt16(height) : kDefaultScreenHeight;
  // The old buffer stays: ports opened on it keep pointing there.
  screenPixMap = nullptr;
  mainDevice = nullptr;
  MakeScreen();
  BitMap& screenBits = Globals().screenBits;
  screenBits.baseAddr = screenPixMap->get()->baseAddr;
  screenBits.rowBytes = SInt16(screenPixMap->get()->rowBytes & 0x3FFF);
  screenBits.bounds = screenPixMap->get()->bounds;
}

Rect ScreenRect() { return ScreenPixMap()->get()->bounds; }

ScreenPixels CurrentScreenPixels() {
  const PixMap* pm = ScreenPixMap()->get();
  return ScreenPixels{reinterpret_cast<const UInt32*>(pm->baseAddr.get()), pm->bounds.right - pm->bounds.left,
                      pm->bounds.bottom - pm->bounds.top, (pm->rowBytes & 0x3FFF) / 4};
}

}  // namespace macshim

GDHandle GetMainDevice() { return MainDevice(); }
GDHandle GetDeviceList() { return MainDevice(); }
GDHandle GetNextDevice(GDHandle curDevice) {
  GDevice* device = Deref(curDevice);
  return device ? device->gdNextGD.get() : nullptr;
}

// The deepest device the rectangle touches: the screen, when it touches it at all.
GDHandle GetMaxDevice(const Rect* globalRect) {
  Rect screen = macshim::ScreenRect(), common;
  return globalRect && SectRect(globalRect, &screen, &common) ? MainDevice() : nullptr;
}

GDHandle GetGDevice() {
  if (!currentDevice) currentDevice = MainDevice();
  return currentDevice;
}

void SetGDevice(GDHandle gd) {
  if (gd) currentDevice = gd;
}
