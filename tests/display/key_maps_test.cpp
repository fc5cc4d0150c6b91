// The desktop's keyboard map (by scancode) and the Toolbox stand-in's map of Windows virtual keys give
// a key in the same place the same Mac key: one keyboard, two ways in.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "display/key_map.h"
#include "macshim/events/VirtualKeys.h"
#include "win/win_types.h"

namespace {

// Takes pairs of an SDL scancode and a Windows virtual key for the same place on the keyboard,
// looks each up in its own map and compares the results. The irregular pairs are listed; the
// regular runs are added by the loops.
TEST(KeyMaps, TheDesktopsKeysAndTheVirtualKeysAgree) {
  std::vector<std::pair<SDL_Scancode, UINT>> pairs = {
      {SDL_SCANCODE_0, '0'},          {SDL_SCANCODE_SPACE, VK_SPACE},    {SDL_SCANCODE_MINUS, VK_OEM_MINUS},
      {SDL_SCANCODE_EQUALS, VK_OEM_PLUS}, {SDL_SCANCODE_LEFTBRACKET, VK_OEM_4}, {SDL_SCANCODE_RIGHTBRACKET, VK_OEM_6},
      {SDL_SCANCODE_BACKSLASH, VK_OEM_5}, {SDL_SCANCODE_SEMICOLON, VK_OEM_1}, {SDL_SCANCODE_APOSTROPHE, VK_OEM_7},
      {SDL_SCANCODE_GRAVE, VK_OEM_3},  {SDL_SCANCODE_COMMA, VK_OEM_COMMA}, {SDL_SCANCODE_PERIOD, VK_OEM_PERIOD},
      {SDL_SCANCODE_SLASH, VK_OEM_2},  {SDL_SCANCODE_NONUSBACKSLASH, VK_OEM_102},
      {SDL_SCANCODE_KP_0, VK_NUMPAD0}, {SDL_SCANCODE_KP_PERIOD, VK_DECIMAL}, {SDL_SCANCODE_KP_MULTIPLY, VK_MULTIPLY},
      {SDL_SCANCODE_KP_PLUS, VK_ADD},  {SDL_SCANCODE_KP_MINUS, VK_SUBTRACT}, {SDL_SCANCODE_KP_DIVIDE, VK_DIVIDE},
      {SDL_SCANCODE_RETURN, VK_RETURN}, {SDL_SCANCODE_TAB, VK_TAB},       {SDL_SCANCODE_BACKSPACE, VK_BACK},
      {SDL_SCANCODE_ESCAPE, VK_ESCAPE}, {SDL_SCANCODE_NUMLOCKCLEAR, VK_NUMLOCK}, {SDL_SCANCODE_INSERT, VK_INSERT},
      {SDL_SCANCODE_HELP, VK_HELP},    {SDL_SCANCODE_HOME, VK_HOME},      {SDL_SCANCODE_PAGEUP, VK_PRIOR},
      {SDL_SCANCODE_DELETE, VK_DELETE}, {SDL_SCANCODE_END, VK_END},       {SDL_SCANCODE_PAGEDOWN, VK_NEXT},
      {SDL_SCANCODE_LEFT, VK_LEFT},    {SDL_SCANCODE_RIGHT, VK_RIGHT},    {SDL_SCANCODE_DOWN, VK_DOWN},
      {SDL_SCANCODE_UP, VK_UP},        {SDL_SCANCODE_LCTRL, VK_LCONTROL}, {SDL_SCANCODE_RCTRL, VK_CONTROL},
      {SDL_SCANCODE_LSHIFT, VK_SHIFT}, {SDL_SCANCODE_CAPSLOCK, VK_CAPITAL}, {SDL_SCANCODE_RALT, VK_MENU},
      {SDL_SCANCODE_LGUI, VK_LWIN},
  };
  for (int i = 0; i < 26; ++i) pairs.push_back({SDL_Scancode(SDL_SCANCODE_A + i), UINT('A' + i)});
  // SDL numbers the digits 1 to 9 and then 0, while Windows starts at 0, so 0 is in the list above
  // and the loop covers the rest.
  for (int i = 0; i < 9; ++i) pairs.push_back({SDL_Scancode(SDL_SCANCODE_1 + i), UINT('1' + i)});
  // The same on the keypad: i = 1 pairs KP_1 with VK_NUMPAD0 + 1.
  for (int i = 1; i < 10; ++i) pairs.push_back({SDL_Scancode(SDL_SCANCODE_KP_1 + i - 1), UINT(VK_NUMPAD0 + i)});
  for (int i = 0; i < 12; ++i) pairs.push_back({SDL_Scancode(SDL_SCANCODE_F1 + i), UINT(VK_F1 + i)});
  // A loop of its own, since SDL's F13 does not follow its F12, while the virtual keys run on: F13
  // is VK_F1 + 12.
  for (int i = 0; i < 3; ++i) pairs.push_back({SDL_Scancode(SDL_SCANCODE_F13 + i), UINT(VK_F1 + 12 + i)});
  for (const auto& [scancode, virtualKey] : pairs) {
    const display::MacKey desktop = display::MacKeyFor(scancode);
    const macshim::VirtualKeyMapping windows = macshim::MacKeyOfVirtualKey(virtualKey);
    // Checked first, since two maps that both lack a key would otherwise agree on it.
    ASSERT_NE(desktop.kind, display::KeyKind::None) << virtualKey;
    // The two kinds are separate enums compared by number, so their enumerators must keep the same
    // values.
    EXPECT_EQ(int(windows.kind), int(desktop.kind)) << virtualKey;
    EXPECT_EQ(windows.keyCode, desktop.keyCode) << virtualKey;
    // Only keys with a fixed character have one to compare.
    if (desktop.kind == display::KeyKind::Fixed) EXPECT_EQ(windows.charCode, desktop.charCode) << virtualKey;
  }
  EXPECT_EQ(macshim::MacKeyOfVirtualKey(0xFF).kind, macshim::VirtualKeyKind::None);
  // A value beyond one byte must give None as well.
  EXPECT_EQ(macshim::MacKeyOfVirtualKey(0x1234).kind, macshim::VirtualKeyKind::None);
}

}  // namespace
