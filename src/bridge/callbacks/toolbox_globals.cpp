// The QuickDraw globals and the low-memory globals as the object code reads them.
#include <cstddef>
#include <cstring>

#include "bridge/callbacks/callback_bodies.h"
#include "host/startup/winmain.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Quickdraw.h"

namespace bridge {

namespace {

// Host variables for the low-memory globals the object code polls; static, inside its window.
uint32_t Ticks;
uint32_t Time;
// The key-repeat delay and interval in ticks (KeyThresh 0x18E, KeyRepThresh 0x190).
const int16_t kKeyThresh = 30;
const int16_t kKeyRepThresh = 15;

// The low-memory globals whose host variables MacShim keeps (the Toolbox globals record's cells).
constexpr uint32_t kToolboxGlobals[] = {324, 752, 2360, 2518, 2526, 2588, 2596, 2654, 2656, 2736, 2740, 3060};

template <class T>
void Put(uint8_t* record, size_t offset, const T& value) {
  std::memcpy(record + offset, &value, sizeof value);
}

}  // namespace

void FillQDGlobals(uint8_t* record) {
  BitMap screenBits;
  Cursor arrow;
  Pattern pattern;
  Put(record, offsetof(QDGlobals, randSeed), GetQDGlobalsRandomSeed());
  Put(record, offsetof(QDGlobals, screenBits), *GetQDGlobalsScreenBits(&screenBits));
  Put(record, offsetof(QDGlobals, arrow), *GetQDGlobalsArrow(&arrow));
  Put(record, offsetof(QDGlobals, dkGray), *GetQDGlobalsDarkGray(&pattern));
  Put(record, offsetof(QDGlobals, ltGray), *GetQDGlobalsLightGray(&pattern));
  Put(record, offsetof(QDGlobals, gray), *GetQDGlobalsGray(&pattern));
  Put(record, offsetof(QDGlobals, black), *GetQDGlobalsBlack(&pattern));
  Put(record, offsetof(QDGlobals, white), *GetQDGlobalsWhite(&pattern));
  Put(record, offsetof(QDGlobals, thePort), GuestPtr<GrafPort>(GetQDGlobalsThePort()));
}

void* LowMemoryGlobalAddress(uint32_t address) {
  switch (address) {
    case 362:  // Ticks
      Ticks = TickCount();
      return &Ticks;
    case 524:  // Time
      GetDateTime(&Time);
      return &Time;
    case 398:
      return const_cast<int16_t*>(&kKeyThresh);
    case 400:
      return const_cast<int16_t*>(&kKeyRepThresh);
  }
  for (uint32_t known : kToolboxGlobals)
    if (known == address) return host::ToolboxGlobalVariable(address);
  return nullptr;
}

}  // namespace bridge
