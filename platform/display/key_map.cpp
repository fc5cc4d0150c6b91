/*
 * Answers two separate questions: which Mac key a scancode stands for, and which character a key
 * gives for a shortcut. The first is an array lookup, the readable list of rows being spread at
 * compile time into a table indexed by scancode, so nothing is searched at run time. The second
 * ignores that table and works from the desktop layout's key symbol, so shortcuts follow the
 * layout while key codes follow the key's place. Nothing here changes after compilation, so calls
 * need no order.
 */
#include "display/key_map.h"

#include "macshim/textutils/MacRoman.h"

namespace display {
namespace {

struct Row {
  SDL_Scancode scancode;
  MacKey key;
};

// Key code 0 is a real key (A, in the first row below), so a missing key must be recognised by its
// kind and not by a zero code.
constexpr MacKey Text(uint8_t code) { return {KeyKind::Text, code, 0}; }
constexpr MacKey Fixed(uint8_t code, uint8_t c) { return {KeyKind::Fixed, code, c}; }
constexpr MacKey Modifier(uint8_t code) { return {KeyKind::Modifier, code, 0}; }

// F1 to F15 all carry this one character; only the key code tells them apart.
constexpr uint8_t kFunctionKeyChar = 0x10;

// Rows may stand in any order, but each scancode needs a single row, since a later one would
// replace an earlier one. Several scancodes may share a key code: left and right modifiers do, as
// do Insert and Help, so the key code alone can't tell which of the two was pressed.
constexpr Row kRows[] = {
    {SDL_SCANCODE_A, Text(0x00)},  {SDL_SCANCODE_S, Text(0x01)},  {SDL_SCANCODE_D, Text(0x02)},
    {SDL_SCANCODE_F, Text(0x03)},  {SDL_SCANCODE_H, Text(0x04)},  {SDL_SCANCODE_G, Text(0x05)},
    {SDL_SCANCODE_Z, Text(0x06)},  {SDL_SCANCODE_X, Text(0x07)},  {SDL_SCANCODE_C, Text(0x08)},
    {SDL_SCANCODE_V, Text(0x09)},  {SDL_SCANCODE_NONUSBACKSLASH, Text(0x0A)},
    {SDL_SCANCODE_B, Text(0x0B)},  {SDL_SCANCODE_Q, Text(0x0C)},  {SDL_SCANCODE_W, Text(0x0D)},
    {SDL_SCANCODE_E, Text(0x0E)},  {SDL_SCANCODE_R, Text(0x0F)},  {SDL_SCANCODE_Y, Text(0x10)},
    {SDL_SCANCODE_T, Text(0x11)},  {SDL_SCANCODE_1, Text(0x12)},  {SDL_SCANCODE_2, Text(0x13)},
    {SDL_SCANCODE_3, Text(0x14)},  {SDL_SCANCODE_4, Text(0x15)},  {SDL_SCANCODE_6, Text(0x16)},
    {SDL_SCANCODE_5, Text(0x17)},  {SDL_SCANCODE_EQUALS, Text(0x18)}, {SDL_SCANCODE_9, Text(0x19)},
    {SDL_SCANCODE_7, Text(0x1A)},  {SDL_SCANCODE_MINUS, Text(0x1B)},  {SDL_SCANCODE_8, Text(0x1C)},
    {SDL_SCANCODE_0, Text(0x1D)},  {SDL_SCANCODE_RIGHTBRACKET, Text(0x1E)}, {SDL_SCANCODE_O, Text(0x1F)},
    {SDL_SCANCODE_U, Text(0x20)},  {SDL_SCANCODE_LEFTBRACKET, Text(0x21)}, {SDL_SCANCODE_I, Text(0x22)},
    {SDL_SCANCODE_P, Text(0x23)},  {SDL_SCANCODE_L, Text(0x25)},  {SDL_SCANCODE_J, Text(0x26)},
    {SDL_SCANCODE_APOSTROPHE, Text(0x27)}, {SDL_SCANCODE_K, Text(0x28)}, {SDL_SCANCODE_SEMICOLON, Text(0x29)},
    {SDL_SCANCODE_BACKSLASH, Text(0x2A)},  {SDL_SCANCODE_COMMA, Text(0x2B)}, {SDL_SCANCODE_SLASH, Text(0x2C)},
    {SDL_SCANCODE_N, Text(0x2D)},  {SDL_SCANCODE_M, Text(0x2E)},  {SDL_SCANCODE_PERIOD, Text(0x2F)},
    {SDL_SCANCODE_SPACE, Text(0x31)}, {SDL_SCANCODE_GRAVE, Text(0x32)},
    {SDL_SCANCODE_KP_PERIOD, Text(0x41)}, {SDL_SCANCODE_KP_MULTIPLY, Text(0x43)}, {SDL_SCANCODE_KP_PLUS, Text(0x45)},
    {SDL_SCANCODE_KP_DIVIDE, Text(0x4B)}, {SDL_SCANCODE_KP_MINUS, Text(0x4E)}, {SDL_SCANCODE_KP_EQUALS, Text(0x51)},
    {SDL_SCANCODE_KP_0, Text(0x52)}, {SDL_SCANCODE_KP_1, Text(0x53)}, {SDL_SCANCODE_KP_2, Text(0x54)},
    {SDL_SCANCODE_KP_3, Text(0x55)}, {SDL_SCANCODE_KP_4, Text(0x56)}, {SDL_SCANCODE_KP_5, Text(0x57)},
    {SDL_SCANCODE_KP_6, Text(0x58)}, {SDL_SCANCODE_KP_7, Text(0x59)}, {SDL_SCANCODE_KP_8, Text(0x5B)},
    {SDL_SCANCODE_KP_9, Text(0x5C)},
    {SDL_SCANCODE_RETURN, Fixed(0x24, 0x0D)},  {SDL_SCANCODE_TAB, Fixed(0x30, 0x09)},
    {SDL_SCANCODE_BACKSPACE, Fixed(0x33, 0x08)}, {SDL_SCANCODE_ESCAPE, Fixed(0x35, 0x1B)},
    {SDL_SCANCODE_KP_ENTER, Fixed(0x4C, 0x03)}, {SDL_SCANCODE_NUMLOCKCLEAR, Fixed(0x47, 0x1B)},
    {SDL_SCANCODE_F1, Fixed(0x7A, kFunctionKeyChar)},  {SDL_SCANCODE_F2, Fixed(0x78, kFunctionKeyChar)},
    {SDL_SCANCODE_F3, Fixed(0x63, kFunctionKeyChar)},  {SDL_SCANCODE_F4, Fixed(0x76, kFunctionKeyChar)},
    {SDL_SCANCODE_F5, Fixed(0x60, kFunctionKeyChar)},  {SDL_SCANCODE_F6, Fixed(0x61, kFunctionKeyChar)},
    {SDL_SCANCODE_F7, Fixed(0x62, kFunctionKeyChar)},  {SDL_SCANCODE_F8, Fixed(0x64, kFunctionKeyChar)},
    {SDL_SCANCODE_F9, Fixed(0x65, kFunctionKeyChar)},  {SDL_SCANCODE_F10, Fixed(0x6D, kFunctionKeyChar)},
    {SDL_SCANCODE_F11, Fixed(0x67, kFunctionKeyChar)}, {SDL_SCANCODE_F12, Fixed(0x6F, kFunctionKeyChar)},
    {SDL_SCANCODE_F13, Fixed(0x69, kFunctionKeyChar)}, {SDL_SCANCODE_F14, Fixed(0x6B, kFunctionKeyChar)},
    {SDL_SCANCODE_F15, Fixed(0x71, kFunctionKeyChar)},
    {SDL_SCANCODE_INSERT, Fixed(0x72, 0x05)}, {SDL_SCANCODE_HELP, Fixed(0x72, 0x05)},
    {SDL_SCANCODE_HOME, Fixed(0x73, 0x01)},   {SDL_SCANCODE_PAGEUP, Fixed(0x74, 0x0B)},
    {SDL_SCANCODE_DELETE, Fixed(0x75, 0x7F)}, {SDL_SCANCODE_END, Fixed(0x77, 0x04)},
    {SDL_SCANCODE_PAGEDOWN, Fixed(0x79, 0x0C)}, {SDL_SCANCODE_LEFT, Fixed(0x7B, 0x1C)},
    {SDL_SCANCODE_RIGHT, Fixed(0x7C, 0x1D)},  {SDL_SCANCODE_DOWN, Fixed(0x7D, 0x1F)},
    {SDL_SCANCODE_UP, Fixed(0x7E, 0x1E)},
    {SDL_SCANCODE_LCTRL, Modifier(0x37)},  {SDL_SCANCODE_RCTRL, Modifier(0x37)},
    {SDL_SCANCODE_LSHIFT, Modifier(0x38)}, {SDL_SCANCODE_RSHIFT, Modifier(0x38)},
    {SDL_SCANCODE_CAPSLOCK, Modifier(0x39)},
    {SDL_SCANCODE_LALT, Modifier(0x3A)},   {SDL_SCANCODE_RALT, Modifier(0x3A)},
    {SDL_SCANCODE_LGUI, Modifier(0x3B)},   {SDL_SCANCODE_RGUI, Modifier(0x3B)},
};

struct Table {
  MacKey keys[SDL_NUM_SCANCODES] = {};
  // Scancodes without a row keep the zeroed entry, whose kind is None because None is the first
  // enumerator. Being evaluated at compile time, a row whose scancode lies outside the array stops
  // the build.
  constexpr Table() {
    for (const Row& row : kRows) keys[row.scancode] = row.key;
  }
};
constexpr Table kTable;

}  // namespace

MacKey MacKeyFor(SDL_Scancode scancode) {
  // The scancode is used directly as an index, so both ends are checked first.
  if (scancode < 0 || scancode >= SDL_NUM_SCANCODES) return MacKey{KeyKind::None, 0, 0};
  return kTable.keys[scancode];
}

uint8_t CommandKeyChar(int32_t keySymbol, bool shift, bool control) {
  if (keySymbol >= 'a' && keySymbol <= 'z') {
    // Control wins over Shift: 'c' (0x63) gives 0x03 either way.
    if (control) return uint8_t(keySymbol & 0x1F);
    return uint8_t(shift ? keySymbol - 'a' + 'A' : keySymbol);
  }
  // Shift changes letters only, so '1' with Shift stays '1' here.
  if (keySymbol >= 32 && keySymbol < 127) return uint8_t(keySymbol);
  // What is left below 128 is control codes, 127 and negative values; stopping them here also
  // keeps a negative symbol from becoming a huge code point in the cast below.
  if (keySymbol < 128) return 0;
  // For example é, U+00E9, is 0x8E in Mac Roman. A negative answer becomes 0, no character.
  const int mac = macshim::UnicodeToMacRoman(uint32_t(keySymbol));
  return mac < 0 ? 0 : uint8_t(mac);
}

}  // namespace display
