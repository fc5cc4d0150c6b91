// The virtual-key map, and the key messages of Windows as the Event Manager's keys.
//
// Windows sends a key that types text twice: WM_KEYDOWN with the key, then WM_CHAR with what it typed in
// the keyboard's layout. The key waits for its character here (as the desktop keyboard waits for its
// text), so that one keyDown carries both; what never gets a character is typed with the key's own when
// the key goes up or the application next asks for events.
#include "macshim/events/VirtualKeys.h"

#include <algorithm>
#include <vector>

#include "macshim/events/EventsInternal.h"
#include "macshim/session/CodePages.h"
#include "macshim/session/ShimMessages.h"

namespace macshim {
namespace {

struct Row {
  UInt8 virtualKey;
  VirtualKeyMapping key;
};

constexpr VirtualKeyMapping Text(UInt8 code, char c) { return {VirtualKeyKind::Text, code, UInt8(c)}; }
constexpr VirtualKeyMapping Fixed(UInt8 code, UInt8 c) { return {VirtualKeyKind::Fixed, code, c}; }
constexpr VirtualKeyMapping Modifier(UInt8 code) { return {VirtualKeyKind::Modifier, code, 0}; }

constexpr UInt8 kFunctionKeyChar = 0x10;

constexpr Row kRows[] = {
    {'A', Text(0x00, 'a')}, {'S', Text(0x01, 's')}, {'D', Text(0x02, 'd')}, {'F', Text(0x03, 'f')},
    {'H', Text(0x04, 'h')}, {'G', Text(0x05, 'g')}, {'Z', Text(0x06, 'z')}, {'X', Text(0x07, 'x')},
    {'C', Text(0x08, 'c')}, {'V', Text(0x09, 'v')}, {VK_OEM_102, Text(0x0A, '<')}, {'B', Text(0x0B, 'b')},
    {'Q', Text(0x0C, 'q')}, {'W', Text(0x0D, 'w')}, {'E', Text(0x0E, 'e')}, {'R', Text(0x0F, 'r')},
    {'Y', Text(0x10, 'y')}, {'T', Text(0x11, 't')}, {'1', Text(0x12, '1')}, {'2', Text(0x13, '2')},
    {'3', Text(0x14, '3')}, {'4', Text(0x15, '4')}, {'6', Text(0x16, '6')}, {'5', Text(0x17, '5')},
    {VK_OEM_PLUS, Text(0x18, '=')}, {'9', Text(0x19, '9')}, {'7', Text(0x1A, '7')},
    {VK_OEM_MINUS, Text(0x1B, '-')}, {'8', Text(0x1C, '8')}, {'0', Text(0x1D, '0')},
    {VK_OEM_6, Text(0x1E, ']')}, {'O', Text(0x1F, 'o')}, {'U', Text(0x20, 'u')}, {VK_OEM_4, Text(0x21, '[')},
    {'I', Text(0x22, 'i')}, {'P', Text(0x23, 'p')}, {'L', Text(0x25, 'l')}, {'J', Text(0x26, 'j')},
    {VK_OEM_7, Text(0x27, '\'')}, {'K', Text(0x28, 'k')}, {VK_OEM_1, Text(0x29, ';')},
    {VK_OEM_5, Text(0x2A, '\\')}, {VK_OEM_COMMA, Text(0x2B, ',')}, {VK_OEM_2, Text(0x2C, '/')},
    {'N', Text(0x2D, 'n')}, {'M', Text(0x2E, 'm')}, {VK_OEM_PERIOD, Text(0x2F, '.')},
    {VK_SPACE, Text(0x31, ' ')}, {VK_OEM_3, Text(0x32, '`')},
    {VK_DECIMAL, Text(0x41, '.')}, {VK_MULTIPLY, Text(0x43, '*')}, {VK_ADD, Text(0x45, '+')},
    {VK_DIVIDE, Text(0x4B, '/')}, {VK_SUBTRACT, Text(0x4E, '-')},
    {VK_NUMPAD0 + 0, Text(0x52, '0')}, {VK_NUMPAD0 + 1, Text(0x53, '1')}, {VK_NUMPAD0 + 2, Text(0x54, '2')},
    {VK_NUMPAD0 + 3, Text(0x55, '3')}, {VK_NUMPAD0 + 4, Text(0x56, '4')}, {VK_NUMPAD0 + 5, Text(0x57, '5')},
    {VK_NUMPAD0 + 6, Text(0x58, '6')}, {VK_NUMPAD0 + 7, Text(0x59, '7')}, {VK_NUMPAD0 + 8, Text(0x5B, '8')},
    {VK_NUMPAD0 + 9, Text(0x5C, '9')},
    {VK_RETURN, Fixed(0x24, 0x0D)}, {VK_TAB, Fixed(0x30, 0x09)}, {VK_BACK, Fixed(0x33, 0x08)},
    {VK_ESCAPE, Fixed(0x35, 0x1B)}, {VK_NUMLOCK, Fixed(0x47, 0x1B)},
    {VK_F1 + 0, Fixed(0x7A, kFunctionKeyChar)}, {VK_F1 + 1, Fixed(0x78, kFunctionKeyChar)},
    {VK_F1 + 2, Fixed(0x63, kFunctionKeyChar)}, {VK_F1 + 3, Fixed(0x76, kFunctionKeyChar)},
    {VK_F1 + 4, Fixed(0x60, kFunctionKeyChar)}, {VK_F1 + 5, Fixed(0x61, kFunctionKeyChar)},
    {VK_F1 + 6, Fixed(0x62, kFunctionKeyChar)}, {VK_F1 + 7, Fixed(0x64, kFunctionKeyChar)},
    {VK_F1 + 8, Fixed(0x65, kFunctionKeyChar)}, {VK_F1 + 9, Fixed(0x6D, kFunctionKeyChar)},
    {VK_F1 + 10, Fixed(0x67, kFunctionKeyChar)}, {VK_F1 + 11, Fixed(0x6F, kFunctionKeyChar)},
    {VK_F1 + 12, Fixed(0x69, kFunctionKeyChar)}, {VK_F1 + 13, Fixed(0x6B, kFunctionKeyChar)},
    {VK_F1 + 14, Fixed(0x71, kFunctionKeyChar)},
    {VK_INSERT, Fixed(0x72, 0x05)}, {VK_HELP, Fixed(0x72, 0x05)}, {VK_HOME, Fixed(0x73, 0x01)},
    {VK_PRIOR, Fixed(0x74, 0x0B)}, {VK_DELETE, Fixed(0x75, 0x7F)}, {VK_END, Fixed(0x77, 0x04)},
    {VK_NEXT, Fixed(0x79, 0x0C)}, {VK_LEFT, Fixed(0x7B, 0x1C)}, {VK_RIGHT, Fixed(0x7C, 0x1D)},
    {VK_DOWN, Fixed(0x7D, 0x1F)}, {VK_UP, Fixed(0x7E, 0x1E)},
    {VK_CONTROL, Modifier(kCommandKeyCode)}, {VK_LCONTROL, Modifier(kCommandKeyCode)},
    {VK_RCONTROL, Modifier(kCommandKeyCode)}, {VK_SHIFT, Modifier(kShiftKeyCode)},
    {VK_LSHIFT, Modifier(kShiftKeyCode)}, {VK_RSHIFT, Modifier(kShiftKeyCode)},
    {VK_CAPITAL, Modifier(kCapsLockKeyCode)}, {VK_MENU, Modifier(kOptionKeyCode)},
    {VK_LMENU, Modifier(kOptionKeyCode)}, {VK_RMENU, Modifier(kOptionKeyCode)},
    {VK_LWIN, Modifier(kControlKeyCode)}, {VK_RWIN, Modifier(kControlKeyCode)},
};

struct Table {
  VirtualKeyMapping keys[256] = {};
  constexpr Table() {
    for (const Row& row : kRows) keys[row.virtualKey] = row.key;
  }
};
constexpr Table kTable;

// Keys pressed through messages and not released yet, with the character their keyDown carried.
struct HeldKey {
  UInt32 virtualKey;
  UInt8 keyCode;
  UInt8 charCode;
};
std::vector<HeldKey> heldKeys;
// A key that types text, pressed, whose character has not come yet.
struct WaitingKey {
  bool waiting = false;
  UInt32 virtualKey = 0;
  VirtualKeyMapping key{};
};
WaitingKey waitingKey;

constexpr LPARAM kPreviouslyDown = LPARAM(1) << 30;

bool Commanded() { return (events::CurrentModifiers() & (cmdKey | controlKey)) != 0; }

// The character a key types by itself: its own, a letter in upper case with Shift or Caps Lock.
UInt8 OwnCharacter(const VirtualKeyMapping& key) {
  const UInt8 c = key.charCode;
  const bool upper = (events::CurrentModifiers() & (shiftKey | alphaLock)) != 0;
  return upper && c >= 'a' && c <= 'z' ? UInt8(c - 'a' + 'A') : c;
}

void Press(UInt32 virtualKey, UInt8 keyCode, UInt8 charCode) {
  PressKey(keyCode, charCode);
  heldKeys.push_back({virtualKey, keyCode, charCode});
}

void KeyDown(UInt32 virtualKey, LPARAM lParam) {
  const VirtualKeyMapping key = MacKeyOfVirtualKey(virtualKey);
  if (key.kind == VirtualKeyKind::None) return;
  if (key.kind == VirtualKeyKind::Modifier) {
    if (lParam & kPreviouslyDown) return;
    // Caps Lock is a state on the Mac (alphaLock while it is on), a key that toggles it on Windows.
    if (key.keyCode == kCapsLockKeyCode && (events::CurrentModifiers() & alphaLock)) return ReleaseKey(key.keyCode, 0);
    return PressKey(key.keyCode, 0);
  }
  if (lParam & kPreviouslyDown) return;  // the Event Manager repeats a held key itself
  events::TypeWaitingKey();
  if (key.kind == VirtualKeyKind::Fixed) return Press(virtualKey, key.keyCode, key.charCode);
  if (Commanded()) return Press(virtualKey, key.keyCode, OwnCharacter(key));
  waitingKey = WaitingKey{true, virtualKey, key};
}

void KeyUp(UInt32 virtualKey) {
  const VirtualKeyMapping key = MacKeyOfVirtualKey(virtualKey);
  if (key.kind == VirtualKeyKind::Modifier) {
    if (key.keyCode != kCapsLockKeyCode) ReleaseKey(key.keyCode, 0);
    return;
  }
  if (waitingKey.waiting && waitingKey.virtualKey == virtualKey) events::TypeWaitingKey();
  auto held = std::find_if(heldKeys.begin(), heldKeys.end(), [&](const HeldKey& k) { return k.virtualKey == virtualKey; });
  if (held == heldKeys.end()) return;
  ReleaseKey(held->keyCode, held->charCode);
  heldKeys.erase(held);
}

void Character(WPARAM character, LPARAM lParam) {
  const UInt8 windows = UInt8(character);
  if (windows < 0x20 || windows == 0x7F) return;  // its key's keyDown carried it
  UInt8 mac;
  Shim_AnsiToMacBuf(&windows, &mac, 1);
  if (waitingKey.waiting) {
    waitingKey.waiting = false;
    return Press(waitingKey.virtualKey, waitingKey.key.keyCode, mac);
  }
  if (lParam & kPreviouslyDown) return;  // a repeat of a held key
  PressKey(0, mac);
  ReleaseKey(0, mac);
}

}  // namespace

VirtualKeyMapping MacKeyOfVirtualKey(UInt32 virtualKey) {
  return virtualKey < 256 ? kTable.keys[virtualKey] : VirtualKeyMapping{VirtualKeyKind::None, 0, 0};
}

namespace events {

void TypeWaitingKey() {
  if (!waitingKey.waiting) return;
  waitingKey.waiting = false;
  Press(waitingKey.virtualKey, waitingKey.key.keyCode, OwnCharacter(waitingKey.key));
}

void ResetVirtualKeys() {
  heldKeys.clear();
  waitingKey = WaitingKey{};
}

}  // namespace events
}  // namespace macshim

using namespace macshim;

LRESULT Shim_EventKey(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      KeyDown(UInt32(wParam), lParam);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      KeyUp(UInt32(wParam));
      break;
    case WM_CHAR:
      Character(wParam, lParam);
      break;
  }
  RecordMessageCall("Shim_EventKey", {intptr_t(window), intptr_t(message), intptr_t(wParam), lParam}, 0);
  return 0;
}
