// The desktop's input as the stand-ins' input: the pointer and left button, keys with their Mac key
// codes and characters, the modifiers, the wheel, the window's own events (close, exposure, place and
// size, focus), the clipboard's change notices and dropped files.
//
// A key that types text is pressed once its text arrives (SDL reports the key, then what it typed in
// the desktop's layout, input methods and dead keys included), so the key-down event carries the
// character the person typed, in Mac Roman. With Command (Ctrl) or Control (the Windows key) held no
// text comes, and the key's own character is used. A key the desktop repeats is not pressed again:
// the Event Manager makes auto-key events for a held key itself.
#include <algorithm>
#include <vector>

#include "display/display_internal.h"
#include "display/key_map.h"
#include "macshim/drag/Drag.h"
#include "macshim/events/Events.h"
#include "macshim/files/MacRoman.h"
#include "macshim/windows/ShimWindows.h"
#include "win/window_manager.h"

namespace display::detail {
namespace {

struct HeldKey {
  SDL_Scancode scancode;
  uint8_t keyCode;
  uint8_t charCode;
};

// A key that types text, pressed on the desktop, whose text has not come yet.
struct WaitingKey {
  bool waiting = false;
  SDL_Scancode scancode = SDL_SCANCODE_UNKNOWN;
  uint8_t keyCode = 0;
};

constexpr uint8_t kFirstModifier = kCommandKeyCode;  // command, shift, caps lock, option, control
constexpr int kModifierCount = kControlKeyCode - kCommandKeyCode + 1;
constexpr int kWheelDelta = 120;  // one notch, as Windows counts it

std::vector<HeldKey> heldKeys;
int modifierPresses[kModifierCount] = {};  // left and right keys of one modifier count together
WaitingKey waitingKey;
int repeatsTyping = 0;  // text events still to come from keys the desktop repeated
bool buttonHeld = false;
Point pointer{0, 0};  // where the desktop last said the pointer is
bool capsLockOn = false;
std::vector<std::string> dropping;
bool dropStarted = false;

Point MacPoint(int x, int y) {
  auto clamp = [](int v) { return SInt16(std::clamp(v, -32768, 32767)); };
  return Point{clamp(y), clamp(x)};
}

// The text's characters in Mac Roman; those it lacks are left out.
std::vector<uint8_t> MacCharacters(const char* utf8) {
  std::vector<uint8_t> out;
  const auto* s = reinterpret_cast<const unsigned char*>(utf8);
  while (*s) {
    uint32_t c = *s++;
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    if (extra) c &= 0x3F >> extra;
    for (; extra > 0 && (*s & 0xC0) == 0x80; --extra) c = (c << 6) | (*s++ & 0x3F);
    if (extra) continue;  // cut short
    const int mac = macshim::UnicodeToMacRoman(c);
    if (mac > 0) out.push_back(uint8_t(mac));
  }
  return out;
}

bool Press(SDL_Scancode scancode, uint8_t keyCode, uint8_t charCode) {
  macshim::PressKey(keyCode, charCode);
  heldKeys.push_back({scancode, keyCode, charCode});
  return true;
}

void PressModifier(uint8_t keyCode) {
  if (modifierPresses[keyCode - kFirstModifier]++ == 0) macshim::PressKey(keyCode, 0);
}

void ReleaseModifier(uint8_t keyCode) {
  int& presses = modifierPresses[keyCode - kFirstModifier];
  if (presses > 0 && --presses == 0) macshim::ReleaseKey(keyCode, 0);
}

// Caps Lock is a state on the Mac (alphaLock while it is on), a key on the desktop.
void FollowCapsLock() {
  const bool on = (SDL_GetModState() & KMOD_CAPS) != 0;
  if (on == capsLockOn) return;
  capsLockOn = on;
  if (on)
    macshim::PressKey(kCapsLockKeyCode, 0);
  else
    macshim::ReleaseKey(kCapsLockKeyCode, 0);
}

bool KeyDown(const SDL_KeyboardEvent& event) {
  const SDL_Scancode scancode = event.keysym.scancode;
  const MacKey key = MacKeyFor(scancode);
  const Uint16 mod = event.keysym.mod;
  const bool commanded = (mod & (KMOD_CTRL | KMOD_GUI)) != 0;
  switch (key.kind) {
    case KeyKind::None:
      return false;
    case KeyKind::Modifier:
      if (scancode == SDL_SCANCODE_CAPSLOCK)
        FollowCapsLock();
      else if (!event.repeat)
        PressModifier(key.keyCode);
      return false;
    case KeyKind::Fixed:
      return event.repeat ? false : Press(scancode, key.keyCode, key.charCode);
    case KeyKind::Text:
      if (event.repeat) {
        if (!commanded) ++repeatsTyping;
        return false;
      }
      if (commanded) return Press(scancode, key.keyCode, CommandKeyChar(event.keysym.sym, mod & KMOD_SHIFT, mod & KMOD_GUI));
      waitingKey = WaitingKey{true, scancode, key.keyCode};
      return false;
  }
  return false;
}

bool KeyUp(const SDL_KeyboardEvent& event) {
  const SDL_Scancode scancode = event.keysym.scancode;
  const MacKey key = MacKeyFor(scancode);
  if (key.kind == KeyKind::Modifier) {
    if (scancode == SDL_SCANCODE_CAPSLOCK)
      FollowCapsLock();
    else
      ReleaseModifier(key.keyCode);
    return false;
  }
  if (waitingKey.waiting && waitingKey.scancode == scancode) waitingKey.waiting = false;  // it typed nothing
  auto held = std::find_if(heldKeys.begin(), heldKeys.end(), [&](const HeldKey& k) { return k.scancode == scancode; });
  if (held == heldKeys.end()) return false;
  macshim::ReleaseKey(held->keyCode, held->charCode);
  heldKeys.erase(held);
  return true;
}

bool TextTyped(const char* utf8) {
  if (repeatsTyping > 0) {
    --repeatsTyping;
    return false;
  }
  const std::vector<uint8_t> characters = MacCharacters(utf8);
  if (characters.empty()) return false;
  size_t next = 0;
  uint8_t keyCode = 0;
  if (waitingKey.waiting) {
    keyCode = waitingKey.keyCode;
    Press(waitingKey.scancode, keyCode, characters[0]);
    waitingKey.waiting = false;
    next = 1;
  }
  // The rest of the text (or text with no key of its own, from an input method) is typed at once.
  for (; next < characters.size(); ++next) {
    macshim::PressKey(keyCode, characters[next]);
    macshim::ReleaseKey(keyCode, characters[next]);
  }
  return true;
}

void PointerAt(int x, int y) {
  pointer = MacPoint(x, y);
  macshim::MoveMouseTo(pointer);
}

bool Button(const SDL_MouseButtonEvent& event, bool down) {
  if (event.button != SDL_BUTTON_LEFT) return false;
  PointerAt(event.x, event.y);
  if (down == buttonHeld) return false;
  buttonHeld = down;
  if (down)
    macshim::PressButton();
  else
    macshim::ReleaseButton();
  return true;
}

// Each notch goes to the front window's procedure, as Windows sends the wheel to the window that has
// the focus.
bool Wheel(const SDL_MouseWheelEvent& event) {
  int notches = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.y : event.y;
  HWND target = Shim_GethWnd(FrontWindow());
  if (notches == 0 || !target) return false;
  const Point where = pointer;
  const SDL_Keymod mod = SDL_GetModState();
  WORD keys = buttonHeld ? MK_LBUTTON : 0;
  if (mod & KMOD_SHIFT) keys |= MK_SHIFT;
  if (mod & KMOD_CTRL) keys |= MK_CONTROL;
  const int delta = notches > 0 ? kWheelDelta : -kWheelDelta;
  for (int i = std::min(std::abs(notches), 32); i > 0; --i)
    SendMessageA(target, WM_MOUSEWHEEL, MAKEWPARAM(keys, delta), MAKELPARAM(where.h, where.v));
  return true;
}

bool WindowEvent(const SDL_WindowEvent& event) {
  WindowState& state = State();
  switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
      // As the frame's close button does on Windows: the frame asks the application to quit.
      ReleaseHeldInput();
      if (IsWindow(state.frame)) SendMessageA(state.frame, WM_CLOSE, 0, 0);
      return true;
    case SDL_WINDOWEVENT_EXPOSED:
      state.wholeNeeded = true;
      return false;
    case SDL_WINDOWEVENT_MAXIMIZED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MINIMIZED:
      state.shape = event.event == SDL_WINDOWEVENT_MAXIMIZED   ? WindowShape::Maximized
                    : event.event == SDL_WINDOWEVENT_MINIMIZED ? WindowShape::Minimized
                                                               : WindowShape::Normal;
      state.wholeNeeded = true;
      FrameFollowsWindow();
      return false;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
      state.wholeNeeded = true;
      FrameFollowsWindow();
      return false;
    case SDL_WINDOWEVENT_MOVED:
      FrameFollowsWindow();
      return false;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      ReleaseHeldInput();
      return true;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      FollowCapsLock();
      return false;
  }
  return false;
}

bool Dropped(const SDL_DropEvent& event) {
  switch (event.type) {
    case SDL_DROPBEGIN:
      dropping.clear();
      dropStarted = true;
      return false;
    case SDL_DROPFILE:
      if (event.file) dropping.push_back(event.file);
      if (dropStarted) return false;
      break;
    case SDL_DROPCOMPLETE:
      dropStarted = false;
      break;
    default:  // dropped text
      return false;
  }
  if (dropping.empty()) return false;
  // A frame that takes dropped files gets them as Windows gives them; otherwise the Toolbox's drag and
  // drop does.
  const HWND frame = State().frame;
  if (IsWindow(frame) && win::AcceptsDroppedFiles(frame))
    SendMessageA(frame, WM_DROPFILES, reinterpret_cast<WPARAM>(win::NewDrop(dropping)), 0);
  else
    macshim::DeliverDroppedFiles(dropping);
  dropping.clear();
  return true;
}

bool Handle(SDL_Event& event) {
  switch (event.type) {
    case SDL_MOUSEMOTION:
      PointerAt(event.motion.x, event.motion.y);
      return false;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      return Button(event.button, event.type == SDL_MOUSEBUTTONDOWN);
    case SDL_MOUSEWHEEL:
      return Wheel(event.wheel);
    case SDL_KEYDOWN:
      return KeyDown(event.key);
    case SDL_KEYUP:
      return KeyUp(event.key);
    case SDL_TEXTINPUT:
      return TextTyped(event.text.text);
    case SDL_WINDOWEVENT:
      return WindowEvent(event.window);
    case SDL_CLIPBOARDUPDATE:
      DesktopClipboardChanged();
      return false;
    case SDL_DROPBEGIN:
    case SDL_DROPFILE:
    case SDL_DROPTEXT:
    case SDL_DROPCOMPLETE: {
      const bool delivered = Dropped(event.drop);
      if (event.drop.file) SDL_free(event.drop.file);
      return delivered;
    }
  }
  return false;
}

}  // namespace

bool HandleDesktopEvents() {
  ServiceDesktopClipboard();
  SDL_PumpEvents();
  bool delivered = false;
  SDL_Event event;
  while (State().window && SDL_PollEvent(&event)) delivered = Handle(event) || delivered;
  return delivered;
}

void ReleaseHeldInput() {
  for (const HeldKey& key : heldKeys) macshim::ReleaseKey(key.keyCode, key.charCode);
  heldKeys.clear();
  for (int i = 0; i < kModifierCount; ++i) {
    if (modifierPresses[i] > 0 && kFirstModifier + i != kCapsLockKeyCode) macshim::ReleaseKey(uint8_t(kFirstModifier + i), 0);
    modifierPresses[i] = 0;
  }
  if (buttonHeld) macshim::ReleaseButton();
  buttonHeld = false;
  waitingKey = WaitingKey{};
  repeatsTyping = 0;
}

void ConnectInput() { FollowCapsLock(); }

void ResetInput() {
  heldKeys.clear();
  std::fill(std::begin(modifierPresses), std::end(modifierPresses), 0);
  waitingKey = WaitingKey{};
  repeatsTyping = 0;
  buttonHeld = false;
  pointer = Point{0, 0};
  capsLockOn = false;
  dropping.clear();
  dropStarted = false;
}

}  // namespace display::detail
