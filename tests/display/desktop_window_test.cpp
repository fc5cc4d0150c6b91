// The display back end in the test process, on SDL's "dummy" video driver (a window with pixels and
// no screen): what it finds damaged and draws, the desktop's keys, mouse, wheel and window events as
// the Event Manager and the window procedures see them, the frame window's place and title, the
// clipboard and dropped files. The real desktop is the Xvfb test's.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "display/display.h"
#include "display/display_internal.h"
#include "display/screen_damage.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "support/layers.h"
#include "win/clipboard.h"
#include "win/window_manager.h"
#include "support/temporary_folder.h"

namespace {

using display::DamageRect;

// ---- What changed on the screen image ------------------------------------------------------------------

struct DamageCase {
  const char* name;
  std::vector<std::pair<int, int>> changed;  // pixels (x, y) changed after the first comparison
  // Rectangles are x, y, width and height in pixels, listed in the order Compare must report them,
  // because the test matches them index by index.
  std::vector<DamageRect> expected;
};

// Each case starts with a fresh ShownImage, which has nothing to compare with, so its first
// Compare must report the whole image as one rectangle. Only the second Compare is held against
// the case's list.
TEST(ScreenDamage, OnlyTheTilesThatChangedAreDamagedJoinedAlongTheirRow) {
  // The size is no multiple of the 32-pixel tile, so the last column is 4 wide (96 to 99) and the
  // last row 6 high (64 to 69). That is where {96, 64, 4, 6} comes from for the pixel at 99, 69.
  constexpr int kWidth = 100, kHeight = 70, kStride = 104;  // rows padded beyond the image
  const std::vector<DamageCase> cases = {
      {"nothing changed", {}, {}},
      {"one pixel", {{40, 5}}, {{32, 0, 32, 32}}},
      {"two neighbouring tiles", {{3, 3}, {33, 20}}, {{0, 0, 64, 32}}},
      {"two tiles apart", {{3, 3}, {70, 3}}, {{0, 0, 32, 32}, {64, 0, 32, 32}}},
      {"two rows of tiles", {{3, 3}, {3, 40}}, {{0, 0, 32, 32}, {0, 32, 32, 32}}},
      {"the last, partial tile", {{99, 69}}, {{96, 64, 4, 6}}},
  };
  for (const DamageCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint32_t> pixels(size_t(kStride) * kHeight, 0x123456);
    display::ShownImage shown;
    const auto first = shown.Compare(pixels.data(), kWidth, kHeight, kStride);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].width * first[0].height, kWidth * kHeight);
    // Only columns 100 to 103 of the first row change here. A comparison that ran over the stride
    // instead of the width would report damage even in the "nothing changed" case.
    for (int x = kWidth; x < kStride; ++x) pixels[size_t(x)] = 0xFFFFFF;  // padding is never looked at
    // Rows are a stride apart, not a width: the pixel at 40, 5 is at index 5 * 104 + 40 = 560.
    for (auto [x, y] : c.changed) pixels[size_t(y) * kStride + size_t(x)] = 0xABCDEF;
    const auto damage = shown.Compare(pixels.data(), kWidth, kHeight, kStride);
    // An assertion, because the loop below indexes the expected list by the size of the damage
    // found.
    ASSERT_EQ(damage.size(), c.expected.size());
    for (size_t i = 0; i < damage.size(); ++i) {
      EXPECT_EQ(damage[i].x, c.expected[i].x);
      EXPECT_EQ(damage[i].y, c.expected[i].y);
      EXPECT_EQ(damage[i].width, c.expected[i].width);
      EXPECT_EQ(damage[i].height, c.expected[i].height);
    }
    EXPECT_TRUE(shown.Compare(pixels.data(), kWidth, kHeight, kStride).empty()) << "the copy follows";
    shown.Invalidate();
    EXPECT_EQ(shown.Compare(pixels.data(), kWidth, kHeight, kStride).size(), 1u) << "forgotten: all of it";
  }
}

// ---- The window on the dummy driver ---------------------------------------------------------------------

std::vector<std::pair<UINT, WPARAM>> frameMessages;
// The wParam (the wheel's turn in its high word) and lParam (the pointer) of each message
// WheelProc sees. Reset empties it between tests.
std::vector<std::pair<WPARAM, LPARAM>> wheelMessages;
// Reset leaves this list alone, so a test that reads it clears it first.
std::vector<std::string> framesDroppedFiles;

// Notes a close and returns 0 without passing it on, since the default procedure on Windows
// answers WM_CLOSE by destroying the window, and the tests still need the frame afterwards.
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CLOSE) {
    frameMessages.push_back({msg, wParam});
    return 0;
  }
  if (msg == WM_DROPFILES) {
    HDROP drop = reinterpret_cast<HDROP>(wParam);
    char path[512];
    // The index 0xFFFFFFFF asks for the number of files instead of a name.
    for (UINT i = 0, n = DragQueryFileA(drop, 0xFFFFFFFF, nullptr, 0); i < n; ++i)
      if (DragQueryFileA(drop, i, path, sizeof path)) framesDroppedFiles.push_back(path);
    // The receiver of WM_DROPFILES has to end the drop handle; the dropped files test checks that
    // OpenDropCount is back at 0.
    DragFinish(drop);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

// Takes the place of a Mac window's own procedure in the wheel test. It records the wheel and
// leaves each message to the default handling.
LRESULT WheelProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_MOUSEWHEEL) wheelMessages.push_back({wParam, lParam});
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

constexpr int kClientLeft = 100, kClientTop = 120, kClientWidth = 640, kClientHeight = 480;

// Every test gets a new frame and a new display. The helpers put made-up events on SDL's queue,
// where they wait until PollNow, or a Toolbox call that reads the desktop, hands them on to the
// Event Manager and the window procedures.
class DesktopWindow : public ::testing::Test {
 protected:
  // The frame has to exist before the display opens, because the options name it and
  // placeFromFrame takes the desktop window's place from it.
  void SetUp() override {
    Reset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = FrameProc;
    wc.lpszClassName = "DisplayTestFrame";
    ASSERT_TRUE(RegisterClassA(&wc));
    RECT r{kClientLeft, kClientTop, kClientLeft + kClientWidth, kClientTop + kClientHeight};
    // CreateWindowExA takes the outer size, so the wanted client rectangle is grown by the borders
    // and title bar first. Without this the client area would come out smaller than 640 by 480.
    AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, 0);
    frame = CreateWindowExA(0, "DisplayTestFrame", "Test frame", WS_OVERLAPPEDWINDOW, r.left, r.top,
                            r.right - r.left, r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(frame);
    ShowWindow(frame, SW_SHOWNORMAL);
    display::DisplayOptions options;
    options.frame = frame;
    options.placeFromFrame = true;
    options.videoDriver = "dummy";
    std::string error;
    ASSERT_TRUE(display::OpenDisplay(options, &error)) << error;
    // Drops whatever opening the window queued, so that a test finds only the events it causes.
    FlushEvents(everyEvent, 0);
  }
  void TearDown() override { Reset(); }
  // The lists are cleared after the layers are reset, so messages sent while those are taken down
  // do not reach the next test.
  static void Reset() {
    test::ResetLayers();
    frameMessages.clear();
    wheelMessages.clear();
  }

  // Looked up at each call, not kept, because each test opens a window of its own.
  static SDL_Window* Window() { return display::detail::State().window; }
  static Uint32 WindowId() { return SDL_GetWindowID(Window()); }

  // SDL_PushEvent gives 1 when the event was queued, 0 when a filter dropped it and a negative
  // number on error. A failed assertion here leaves only this helper: the test is marked failed
  // but runs on.
  static void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // The modifiers in mod are those that hold with the event, so releasing the last modifier key
  // passes 0. Characters are pushed apart with Text, as SDL sends them in an event of their own.
  static void Key(Uint32 type, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false) {
    SDL_Event e{};
    e.key.type = type;
    e.key.windowID = WindowId();
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym = SDL_Keysym{scancode, sym, mod, 0};
    Push(e);
  }
  static void Text(const char* utf8) {
    SDL_Event e{};
    e.text.type = SDL_TEXTINPUT;
    e.text.windowID = WindowId();
    // The event starts zeroed and the copy stops one byte short of the array, so the text stays
    // terminated; a longer one is cut.
    std::strncpy(e.text.text, utf8, sizeof e.text.text - 1);
    Push(e);
  }
  // Points are in the window's coordinates. Any type other than motion is taken as an event of the
  // left button.
  static void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    if (type == SDL_MOUSEMOTION) {
      e.motion = SDL_MouseMotionEvent{type, 0, WindowId(), 0, 0, x, y, 0, 0};
    } else {
      e.button.type = type;
      e.button.windowID = WindowId();
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = x;
      e.button.y = y;
    }
    Push(e);
  }
  // Pushes the notice alone: the SDL window itself does not change its size or state through it.
  static void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.window.type = SDL_WINDOWEVENT;
    e.window.windowID = WindowId();
    e.window.event = what;
    Push(e);
  }
  // The events the Event Manager hands out now (not the null event), oldest first.
  static std::vector<EventRecord> TakeEvents() {
    // The pushed SDL events become Event Manager events here. The loop then drains the queue up to
    // the first null event, so a second call returns only what came since.
    display::PollNow();
    std::vector<EventRecord> events;
    EventRecord e;
    while (GetNextEvent(everyEvent, &e)) events.push_back(e);
    return events;
  }
  // GetKeys fills 128 bits, one for each key code, lowest bit first in each byte. Shift, 0x38, is
  // bit 0 of byte 7. Reading bytes keeps the word order of KeyMap out of it.
  static bool Held(UInt8 keyCode) {
    KeyMap keys;
    GetKeys(keys);
    const auto* bytes = reinterpret_cast<const UInt8*>(keys);
    return (bytes[keyCode >> 3] >> (keyCode & 7)) & 1;
  }

  HWND frame = nullptr;
};

TEST_F(DesktopWindow, TheWindowStandsWhereTheFrameIsWithItsTitle) {
  int x, y, w, h;
  ASSERT_TRUE(display::WindowGeometry(&x, &y, &w, &h));
  EXPECT_EQ(w, kClientWidth);
  EXPECT_EQ(h, kClientHeight);
  EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Test frame");
  // A title the application gives the frame (Windows-1252) shows in UTF-8.
  SetWindowTextA(frame, "Caf\xE9 \x80");
  // Byte 0xE9 becomes C3 A9, and 0x80, the euro sign in Windows-1252, becomes E2 82 AC.
  display::PresentNow(false);
  EXPECT_STREQ(SDL_GetWindowTitle(Window()), "Caf\xC3\xA9 \xE2\x82\xAC");
}

TEST_F(DesktopWindow, OnlyWhatChangedIsDrawnAndTheWindowShowsTheScreenImage) {
  // A forced full present sets the starting point, so that the next one has nothing left to draw.
  EXPECT_TRUE(display::PresentNow(true).whole);
  EXPECT_EQ(display::PresentNow(false).rects, 0) << "nothing changed";
  CGrafPtr port = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));
  OpenCPort(port);
  RGBColor red{0xFFFF, 0, 0};
  RGBForeColor(&red);
  Rect box{10, 40, 20, 50};  // top, left, bottom, right: inside the tile at 32, 0
  PaintRect(&box);
  const display::PresentReport report = display::PresentNow(false);
  EXPECT_FALSE(report.whole);
  EXPECT_EQ(report.rects, 1);
  // The box spans 40 to 50 across and 10 to 20 down, 100 pixels in all, but damage is counted in
  // tiles, so the whole tile is drawn.
  EXPECT_EQ(report.pixels, display::kTileSize * display::kTileSize);
  EXPECT_EQ(display::ShownPixel(45, 15), 0xFF0000u);
  // The window is compared with the image itself in its low 24 bits; the mask removes the top
  // byte, which is no colour.
  const macshim::ScreenPixels screen = macshim::CurrentScreenPixels();
  for (auto [px, py] : {std::pair{0, 0}, {45, 15}, {600, 400}, {kClientWidth - 1, kClientHeight - 1}})
    EXPECT_EQ(display::ShownPixel(px, py), screen.pixels[py * screen.stride + px] & 0xFFFFFF) << px << "," << py;
  // The window grows past the image: the room beyond it is dark.
  SDL_SetWindowSize(Window(), screen.width + 50, screen.height + 10);
  // The new size reaches the back end as a window event, so it has to be polled before the present
  // that is expected to be whole.
  display::PollNow();
  EXPECT_TRUE(display::PresentNow(false).whole);
  EXPECT_EQ(display::ShownPixel(screen.width + 10, 5), 0x202020u);
  EXPECT_EQ(display::ShownPixel(45, 15), 0xFF0000u);
  // CloseCPort releases what OpenCPort set up inside the port, so it comes before the port's own
  // memory is freed.
  CloseCPort(port);
  DisposePtr(reinterpret_cast<Ptr>(port));
}

struct KeyCase {
  const char* name;
  // A plain function pointer is enough because the lambdas capture nothing: Key and Text are
  // static.
  void (*type)();
  // A message holds the key code in bits 8 to 15 and the Mac Roman character in the low byte:
  // 0x1221 is key 0x12 with "!", 0x21.
  std::vector<std::pair<UInt32, EventModifiers>> expected;  // key-down messages and modifiers they carry
};

// Each case releases the keys it presses, so the next starts with none held; the loop checks this
// at its end. Modifier keys alone give no key-down, which is why "shifted" expects one event from
// two presses.
TEST_F(DesktopWindow, KeysArriveWithMacKeyCodesTheirCharactersAndModifiers) {
  const std::vector<KeyCase> cases = {
      {"a letter with its text", [] { Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a'); Text("a"); Key(SDL_KEYUP, SDL_SCANCODE_A, 'a'); },
       {{0x0061, 0}}},
      {"shifted", [] {
         Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
         Key(SDL_KEYDOWN, SDL_SCANCODE_1, '1', KMOD_LSHIFT); Text("!");
         Key(SDL_KEYUP, SDL_SCANCODE_1, '1', KMOD_LSHIFT); Key(SDL_KEYUP, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT); },
       {{0x1221, shiftKey}}},
      {"Ctrl is Command", [] {
         Key(SDL_KEYDOWN, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
         // No text is pushed with Ctrl, so the character has to come from the key itself: key 0x0C
         // with "q", 0x71.
         Key(SDL_KEYDOWN, SDL_SCANCODE_Q, 'q', KMOD_LCTRL);
         Key(SDL_KEYUP, SDL_SCANCODE_Q, 'q', KMOD_LCTRL); Key(SDL_KEYUP, SDL_SCANCODE_LCTRL, SDLK_LCTRL); },
       {{0x0C71, cmdKey}}},
      {"the Windows key is Control", [] {
         Key(SDL_KEYDOWN, SDL_SCANCODE_LGUI, SDLK_LGUI, KMOD_LGUI);
         // With Control the letter turns into its control character: "a" gives 0x01, and its key
         // code is 0.
         Key(SDL_KEYDOWN, SDL_SCANCODE_A, 'a', KMOD_LGUI);
         Key(SDL_KEYUP, SDL_SCANCODE_A, 'a', KMOD_LGUI); Key(SDL_KEYUP, SDL_SCANCODE_LGUI, SDLK_LGUI); },
       {{0x0001, controlKey}}},
      {"Alt is Option", [] {
         Key(SDL_KEYDOWN, SDL_SCANCODE_RALT, SDLK_RALT, KMOD_RALT);
         Key(SDL_KEYDOWN, SDL_SCANCODE_E, 'e', KMOD_RALT); Text("\xC3\xA9");  // é, Mac Roman 0x8E
         Key(SDL_KEYUP, SDL_SCANCODE_E, 'e', KMOD_RALT); Key(SDL_KEYUP, SDL_SCANCODE_RALT, SDLK_RALT); },
       {{0x0E8E, optionKey}}},
      {"keys without text", [] {
         // These keys bring a fixed character of their own: Return 0x0D, the left arrow 0x1C and
         // F1 0x10, with key codes 0x24, 0x7B and 0x7A.
         Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN); Key(SDL_KEYUP, SDL_SCANCODE_RETURN, SDLK_RETURN);
         Key(SDL_KEYDOWN, SDL_SCANCODE_LEFT, SDLK_LEFT); Key(SDL_KEYUP, SDL_SCANCODE_LEFT, SDLK_LEFT);
         Key(SDL_KEYDOWN, SDL_SCANCODE_F1, SDLK_F1); Key(SDL_KEYUP, SDL_SCANCODE_F1, SDLK_F1); },
       {{0x240D, 0}, {0x7B1C, 0}, {0x7A10, 0}}},
      {"the desktop's repeats are left to the Event Manager", [] {
         Key(SDL_KEYDOWN, SDL_SCANCODE_S, 's'); Text("s");
         // The text that follows a repeated press must be dropped with it, or the one expected
         // key-down would be joined by others.
         Key(SDL_KEYDOWN, SDL_SCANCODE_S, 's', 0, true); Text("s");
         Key(SDL_KEYDOWN, SDL_SCANCODE_S, 's', 0, true); Text("s");
         Key(SDL_KEYUP, SDL_SCANCODE_S, 's'); },
       {{0x0173, 0}}},
      {"text of an input method, and characters Mac Roman lacks", [] { Text("\xC3\xBC\xE4\xB8\xAD"); },
       {{0x009F, 0}}},
      {"a dead key types nothing", [] { Key(SDL_KEYDOWN, SDL_SCANCODE_APOSTROPHE, '\''); Key(SDL_KEYUP, SDL_SCANCODE_APOSTROPHE, '\''); },
       {}},
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.name);
    c.type();
    std::vector<std::pair<UInt32, EventModifiers>> got;
    // Key-ups are passed over, and the bits for the mouse button and for window activation are
    // masked off, as they say nothing about the keys.
    for (const EventRecord& e : TakeEvents())
      if (e.what == keyDown) got.push_back({+e.message, EventModifiers(e.modifiers & ~(btnState | activeFlag))});
    EXPECT_EQ(got, c.expected);
    // The codes of A, Q, Command, Shift, Option and Control, in that order.
    for (UInt8 code : {0x00, 0x0C, 0x37, 0x38, 0x3A, 0x3B}) EXPECT_FALSE(Held(code)) << int(code);
  }
}

TEST_F(DesktopWindow, TheMouseAndItsButtonAtGlobalPoints) {
  Mouse(SDL_MOUSEMOTION, 30, 40);
  display::PollNow();
  EventRecord idle;
  EXPECT_FALSE(GetNextEvent(everyEvent, &idle));  // a null event tells where the mouse is
  EXPECT_EQ(idle.where.h, 30);
  EXPECT_EQ(idle.where.v, 40);
  // The motion before it queued no event, so the press is the only one found.
  Mouse(SDL_MOUSEBUTTONDOWN, 50, 60);
  const auto down = TakeEvents();
  ASSERT_EQ(down.size(), 1u);
  EXPECT_EQ(down[0].what, mouseDown);
  EXPECT_EQ(down[0].where.h, 50);
  EXPECT_EQ(down[0].where.v, 60);
  EXPECT_TRUE(Button());
  Mouse(SDL_MOUSEBUTTONUP, 52, 61);
  // A loop that polls the button sees it go up without waiting for an event (the desktop is read a
  // few milliseconds apart at most).
  std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(Button());
  EXPECT_EQ(TakeEvents().front().what, mouseUp);
}

// No key-up or button-up is pushed: a window without the focus may never be sent them, so losing
// it has to release everything by itself.
TEST_F(DesktopWindow, WhatIsHeldIsLetGoWhenTheWindowLosesTheFocus) {
  Key(SDL_KEYDOWN, SDL_SCANCODE_LSHIFT, SDLK_LSHIFT, KMOD_LSHIFT);
  Key(SDL_KEYDOWN, SDL_SCANCODE_TAB, SDLK_TAB, KMOD_LSHIFT);
  Mouse(SDL_MOUSEBUTTONDOWN, 5, 5);
  TakeEvents();
  EXPECT_TRUE(Held(kShiftKeyCode));
  EXPECT_TRUE(Held(kTabKeyCode));
  EXPECT_TRUE(Button());
  WindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
  TakeEvents();
  EXPECT_FALSE(Held(kShiftKeyCode));
  EXPECT_FALSE(Held(kTabKeyCode));
  EXPECT_FALSE(Button());
}

TEST_F(DesktopWindow, TheWheelGoesToTheFrontWindowsProcedure) {
  // Top, left, bottom, right: the window spans 100 to 400 across, so the pointer at 150, 170 lies
  // inside it.
  Rect bounds{100, 100, 300, 400};
  WindowPtr window = NewCWindow(nullptr, &bounds, reinterpret_cast<const unsigned char*>("\x01W"), true, 0,
                                reinterpret_cast<WindowPtr>(-1L), true, 0);
  HWND hwnd = Shim_GethWnd(window);
  ASSERT_TRUE(hwnd);
  // SetWindowLongA takes a LONG, so the procedure goes in as the token made for it.
  SetWindowLongA(hwnd, GWL_WNDPROC, win::ProcedureToken(WheelProc));
  Mouse(SDL_MOUSEMOTION, 150, 170);
  // Each notch is a message of its own with a turn of 120, so 2 and then -1 make three messages:
  // 120, 120 and -120.
  for (int notches : {2, -1}) {
    SDL_Event e{};
    e.wheel.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = WindowId();
    e.wheel.y = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    Push(e);
  }
  display::PollNow();
  ASSERT_EQ(wheelMessages.size(), 3u);
  // The turn is a signed 16-bit number in the high word; without the cast -120 would read as
  // 65416.
  EXPECT_EQ(int16_t(HIWORD(wheelMessages[0].first)), 120);
  EXPECT_EQ(int16_t(HIWORD(wheelMessages[1].first)), 120);
  EXPECT_EQ(int16_t(HIWORD(wheelMessages[2].first)), -120);
  EXPECT_EQ(LOWORD(wheelMessages[0].second), 150);  // the pointer's global point
  EXPECT_EQ(HIWORD(wheelMessages[0].second), 170);
}

TEST_F(DesktopWindow, ClosingTheWindowSendsTheFrameItsCloseMessage) {
  WindowEvent(SDL_WINDOWEVENT_CLOSE);
  display::PollNow();
  ASSERT_EQ(frameMessages.size(), 1u);
  EXPECT_EQ(frameMessages[0].first, UINT(WM_CLOSE));
  EXPECT_TRUE(display::DisplayIsOpen()) << "the application decides whether to quit";
}

TEST_F(DesktopWindow, TheFrameFollowsTheWindowsPlaceSizeAndMaximizedState) {
  SDL_SetWindowPosition(Window(), 200, 150);
  SDL_SetWindowSize(Window(), 500, 300);
  display::PollNow();
  POINT origin{0, 0};
  ClientToScreen(frame, &origin);
  RECT client;
  GetClientRect(frame, &client);
  EXPECT_EQ(origin.x, 200);
  EXPECT_EQ(origin.y, 150);
  EXPECT_EQ(client.right, 500);
  EXPECT_EQ(client.bottom, 300);
  WindowEvent(SDL_WINDOWEVENT_MAXIMIZED);
  display::PollNow();
  EXPECT_TRUE(IsZoomed(frame));
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  display::PollNow();
  EXPECT_FALSE(IsZoomed(frame));
  // ClientToScreen adds to the point it is given, so the origin is set back to 0, 0 first;
  // starting from the old 200 would give 400.
  ClientToScreen(frame, &(origin = POINT{0, 0}));
  GetClientRect(frame, &client);
  EXPECT_EQ(origin.x, 200);
  EXPECT_EQ(client.right, 500);
}

TEST_F(DesktopWindow, TheDesktopClipboardAndTheScrapShareTheirText) {
  // Copied on the desktop, which announces it: the scrap reads it as Mac text.
  SDL_SetClipboardText("line one\nline two \xC3\xA9");
  SDL_Event update{};
  update.type = SDL_CLIPBOARDUPDATE;
  Push(update);
  display::PollNow();
  ScrapRef scrap;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  Size size = 0;
  ASSERT_EQ(GetScrapFlavorSize(scrap, kScrapFlavorTypeText, &size), noErr);
  std::string text(size_t(size), '\0');
  ASSERT_EQ(GetScrapFlavorData(scrap, kScrapFlavorTypeText, &size, text.data()), noErr);
  EXPECT_EQ(text, "line one\rline two \x8E");
  // Copied by the application: the desktop gets UTF-8 with LF line ends.
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  // Clearing starts a new scrap and the old reference no longer holds, so it is fetched again
  // before the text is put.
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  const std::string mac = "a\rb\x8E";
  ASSERT_EQ(PutScrapFlavor(scrap, kScrapFlavorTypeText, kScrapFlavorMaskNone, Size(mac.size()), mac.data()), noErr);
  // No poll comes between, so the text must be on the desktop's clipboard once PutScrapFlavor
  // returns. SDL allocates the string, and the caller frees it with SDL_free.
  char* desktop = SDL_GetClipboardText();
  EXPECT_STREQ(desktop, "a\nb\xC3\xA9");
  SDL_free(desktop);
}

namespace {
// Plays one drop as SDL reports it, a begin, one event for each file and a complete, and polls
// only when all are queued.
void DropOnWindow(const std::vector<std::string>& paths, Uint32 windowId) {
  SDL_Event begin{};
  begin.drop.type = SDL_DROPBEGIN;
  begin.drop.windowID = windowId;
  SDL_PushEvent(&begin);
  for (const std::string& path : paths) {
    SDL_Event file{};
    file.drop.type = SDL_DROPFILE;
    file.drop.windowID = windowId;
    // The receiver of SDL_DROPFILE frees the name with SDL_free, so it has to be SDL's own
    // allocation.
    file.drop.file = SDL_strdup(path.c_str());
    SDL_PushEvent(&file);
  }
  SDL_Event complete{};
  complete.drop.type = SDL_DROPCOMPLETE;
  complete.drop.windowID = windowId;
  SDL_PushEvent(&complete);
  display::PollNow();
}
}  // namespace

// A frame that takes dropped files gets them as WM_DROPFILES, and nothing else opens them.
TEST_F(DesktopWindow, AFrameThatTakesDroppedFilesGetsThemAsWindowsGivesThem) {
  testsupport::TemporaryFolder folder;
  folder.Write("one.dvx", "1");
  // The second file is never written, yet its name is expected too: the frame gets names as
  // dropped, with no check that they exist.
  const std::vector<std::string> paths{folder.File("one.dvx"), folder.File("gone.dvx")};
  framesDroppedFiles.clear();
  DragAcceptFiles(frame, TRUE);
  DropOnWindow(paths, WindowId());
  DragAcceptFiles(frame, FALSE);
  EXPECT_EQ(framesDroppedFiles, paths);
  EXPECT_EQ(win::OpenDropCount(), 0);
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 0);
}

TEST_F(DesktopWindow, DroppedFilesArriveAsAnOpenDocumentsEvent) {
  testsupport::TemporaryFolder folder;
  folder.Write("one.dvx", "1");
  folder.Write("two words.txt", "2");
  const std::vector<std::string> paths{folder.File("one.dvx"), folder.File("two words.txt")};
  SDL_Event begin{};
  begin.drop.type = SDL_DROPBEGIN;
  begin.drop.windowID = WindowId();
  Push(begin);
  for (const std::string& path : paths) {
    SDL_Event file{};
    file.drop.type = SDL_DROPFILE;
    file.drop.windowID = WindowId();
    file.drop.file = SDL_strdup(path.c_str());
    Push(file);
  }
  SDL_Event complete{};
  complete.drop.type = SDL_DROPCOMPLETE;
  complete.drop.windowID = WindowId();
  Push(complete);
  display::PollNow();
  // No window takes drops, so the application gets the files as one 'odoc' Apple event.
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 1);
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &event));
  EXPECT_EQ(event.what, kHighLevelEvent);
  EXPECT_EQ(+event.message, FourCharCode("aevt"));
  UInt32 id;
  // A high-level event carries its class in message and its ID in the four bytes of where, which
  // are copied out as one number.
  std::memcpy(&id, &event.where, 4);
  EXPECT_EQ(id, FourCharCode("odoc"));
}

// A menu follows the desktop's mouse while its button is held, and chooses where the button goes up.
TEST_F(DesktopWindow, AMenuFollowsTheDesktopsMouse) {
  // The literal is split because F is a hex digit and would be read as part of the \x04 length
  // byte.
  MenuRef menu = NewMenu(128, reinterpret_cast<const unsigned char*>("\x04" "File"));
  MacAppendMenu(menu, reinterpret_cast<const unsigned char*>("\x0B" "Open;Quit/Q"));
  MacInsertMenu(menu, 0);
  MacDrawMenuBar();
  Mouse(SDL_MOUSEMOTION, 20, 10);
  Mouse(SDL_MOUSEBUTTONDOWN, 20, 10);
  EventRecord down;
  ASSERT_TRUE(WaitNextEvent(mDownMask, &down, 60, nullptr));
  // MenuSelect does not return until the button goes up, so a second thread has to move and
  // release the mouse. The first pause gives the menu time to start tracking.
  std::thread person([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Mouse(SDL_MOUSEMOTION, 30, 50);  // down to the second item
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Mouse(SDL_MOUSEBUTTONUP, 30, 50);
  });
  const SInt32 choice = MenuSelect(down.where);
  person.join();
  // The menu's ID is in the high word and the item, counted from 1, in the low word: 128 and Quit,
  // the second.
  EXPECT_EQ(choice, 128 << 16 | 2);
}

// A wait for events ends when the desktop's input arrives during it, not at the end of its sleep.
TEST_F(DesktopWindow, AWaitForEventsTakesTheDesktopsInput) {
  std::thread person([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Key(SDL_KEYDOWN, SDL_SCANCODE_RETURN, SDLK_RETURN);
  });
  EventRecord event;
  const bool got = WaitNextEvent(keyDownMask, &event, 60 * 60, nullptr);  // a minute at most
  // Joined before the assertion, because a failed one returns at once, and destroying a thread not
  // yet joined ends the process.
  person.join();
  ASSERT_TRUE(got);
  EXPECT_EQ(+event.message, 0x240Du);
}

}  // namespace
