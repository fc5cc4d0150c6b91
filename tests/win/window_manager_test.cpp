/*
 * Drives the window manager through its Windows calls and judges it by return values, window state
 * and the messages that window procedures receive. The fixture resets the manager and empties the
 * shared message list before each test, so classes and windows do not carry over. Most procedures
 * here record a message and pass it to a default procedure, which does the real work of closing,
 * sizing or maximizing. The MDI test chains three of them: frame, client and child.
 */
#include "win/window_manager.h"

#include <gtest/gtest.h>

#include <cstring>

#include "win_test_support.h"

using wintest::MessagesFor;
using wintest::messages;
using wintest::RecordingProc;

namespace {
class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    win::ResetWindowManager();
    messages.clear();
  }
  void TearDown() override { win::ResetWindowManager(); }

  // Returns 0 when the class is refused. Callers that ignore the result rely on the reset in SetUp
  // having made the name free.
  static ATOM Register(const char* name, WNDPROC proc = RecordingProc, int extra = 0) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = proc;
    wc.cbWndExtra = extra;
    wc.lpszClassName = name;
    return RegisterClassA(&wc);
  }
};

// Answering -1 to WM_CREATE makes the creation fail.
LRESULT CreateRefusingProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  return msg == WM_CREATE ? -1 : DefWindowProcA(hwnd, msg, wParam, lParam);
}

// FrameProc hands this to DefFrameProcA. It is null while the frame itself is being created,
// because the client needs the frame as its parent and so comes later.
HWND clientForProc = nullptr;
LRESULT FrameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  messages.push_back({hwnd, msg, wParam, lParam});
  return DefFrameProcA(hwnd, clientForProc, msg, wParam, lParam);
}
LRESULT ChildProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  messages.push_back({hwnd, msg, wParam, lParam});
  return DefMDIChildProcA(hwnd, msg, wParam, lParam);
}
}  // namespace

TEST_F(WindowManager, ClassesAreRegisteredOnceAndNamedWithoutRegardToCase) {
  EXPECT_NE(Register("TestClass"), 0);
  EXPECT_EQ(Register("TESTCLASS"), 0);
  // A class without a window procedure is refused.
  WNDCLASSA noProc{};
  noProc.lpszClassName = "Other";
  EXPECT_EQ(RegisterClassA(&noProc), 0);
  EXPECT_EQ(CreateWindowExA(0, "Unknown", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  HWND w = CreateWindowExA(0, "testclass", "Title", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr, nullptr,
                           nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  char name[64];
  GetClassNameA(w, name, sizeof name);
  // Lookup ignores case, but the name reported is the one given at registration, not the one used
  // to create the window.
  EXPECT_STREQ(name, "TestClass");
  EXPECT_EQ(FindWindowA("TESTCLASS", nullptr), w);
  EXPECT_EQ(FindWindowA("TestClass", "Title"), w);
  EXPECT_EQ(FindWindowA("TestClass", "Other"), nullptr);
}

TEST_F(WindowManager, CreationSendsItsMessagesAndRefusalDestroysTheWindow) {
  Register("TestClass");
  int param = 7;
  HWND w = CreateWindowExA(0, "TestClass", "", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                           &param);
  ASSERT_NE(w, nullptr);
  // The comparison is exact, so an additional message or a different order during creation fails
  // the test.
  std::vector<UINT> expected{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE};
  EXPECT_EQ(MessagesFor(w), expected);
  EXPECT_EQ(SendMessageA(w, WM_USER + 5, 1, 2), 0);
  EXPECT_EQ(messages.back().msg, UINT(WM_USER + 5));
  EXPECT_EQ(messages.back().wParam, WPARAM(1));

  Register("Refuser", CreateRefusingProc);
  EXPECT_EQ(CreateWindowExA(0, "Refuser", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr), nullptr);
  // Only the first window is left, so the refused one was removed and not merely withheld from the
  // caller.
  EXPECT_EQ(win::WindowCount(), 1);
}

TEST_F(WindowManager, PropertiesAndExtraBytes) {
  Register("TestClass", RecordingProc, 32);
  // The inner call runs first and makes the parent that a WS_CHILD window needs.
  HWND w = CreateWindowExA(0, "TestClass", "", WS_CHILD, 0, 0, 10, 10,
                           CreateWindowExA(0, "TestClass", "", 0, 0, 0, 50, 50, nullptr, nullptr, nullptr, nullptr),
                           nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(SetPropA(w, "Shim_MacStyleZoom", reinterpret_cast<HANDLE>(1)));
  EXPECT_EQ(GetPropA(w, "shim_macstylezoom"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(RemovePropA(w, "Shim_MacStyleZoom"), reinterpret_cast<HANDLE>(1));
  EXPECT_EQ(GetPropA(w, "Shim_MacStyleZoom"), nullptr);
  EXPECT_EQ(RemovePropA(w, "Shim_MacStyleZoom"), nullptr);

  // The result is the previous value, so 0 here shows that the extra bytes start out zeroed.
  EXPECT_EQ(SetWindowLongA(w, 0, 0x11223344), 0);
  // A LONG takes four bytes, so 28 is the last offset that fits in 32; one at 29 would end at 33.
  EXPECT_EQ(SetWindowLongA(w, 28, -5), 0);
  EXPECT_EQ(GetWindowLongA(w, 0), 0x11223344);
  EXPECT_EQ(GetWindowLongA(w, 28), -5);
  EXPECT_EQ(SetWindowLongA(w, 29, 1), 0);  // past the 32 bytes: nothing is written
  EXPECT_EQ(GetWindowLongA(w, 29), 0);
  EXPECT_TRUE(GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
}

// A window procedure goes out through GWL_WNDPROC as a 32-bit token and comes back whole; a value
// that is no token leaves the procedure as it was.
TEST_F(WindowManager, WindowProceduresTravelAsTokens) {
  Register("TokenClass", RecordingProc);
  HWND w = CreateWindowExA(0, "TokenClass", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(w, nullptr);
  const LONG original = GetWindowLongA(w, GWL_WNDPROC);
  EXPECT_NE(original, 0);
  // Even a rejected value gets the current token as its result, so the result alone does not tell
  // whether the change took place. The read that follows does.
  EXPECT_EQ(SetWindowLongA(w, GWL_WNDPROC, 0x1234), original);
  EXPECT_EQ(GetWindowLongA(w, GWL_WNDPROC), original);
  EXPECT_EQ(SetWindowLongA(w, GWL_WNDPROC, original), original);
}

TEST_F(WindowManager, FrameMetricsAndClientArea) {
  // Starts from the wanted client area of 400 by 300 and grows it to the outer window. TRUE adds
  // the height of a menu bar to the top edge.
  RECT r{0, 0, 400, 300};
  AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, TRUE, 0);
  EXPECT_EQ(r.left, -GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.right, 400 + GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(r.top, -GetSystemMetrics(SM_CYFRAME) - GetSystemMetrics(SM_CYCAPTION) - GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(r.bottom, 300 + GetSystemMetrics(SM_CYFRAME));

  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = "Framed";
  // The class menu gives the window the menu bar that TRUE allowed for above. Without it the
  // client area would not come out at 300 high.
  wc.lpszMenuName = "ASIMenu";
  RegisterClassA(&wc);
  // The rectangle's left and top are negative by the width of the borders. Adding 100 places the
  // outer corner so that the client area begins at exactly (100, 100), as checked below.
  HWND w = CreateWindowExA(0, "Framed", "", WS_OVERLAPPEDWINDOW, r.left + 100, r.top + 100, r.right - r.left,
                           r.bottom - r.top, nullptr, nullptr, nullptr, nullptr);
  RECT client;
  GetClientRect(w, &client);
  EXPECT_EQ(client.right, 400);
  EXPECT_EQ(client.bottom, 300);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  EXPECT_EQ(origin.x, 100);
  EXPECT_EQ(origin.y, 100);
}

TEST_F(WindowManager, FrameDefaultProcedureKeepsTheMdiClientOverItsClientArea) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = FrameProc;
  wc.lpszClassName = "Frame";
  RegisterClassA(&wc);
  HWND frame = CreateWindowExA(0, "Frame", "", WS_OVERLAPPEDWINDOW, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                               nullptr);
  RECT fc;
  GetClientRect(frame, &fc);
  CLIENTCREATESTRUCT ccs{nullptr, 0};
  // The test does not register this class: the window manager supplies it, and its name too is
  // matched without regard to case.
  HWND client = CreateWindowExA(0, "mdiclient", nullptr, WS_CHILD | WS_CLIPSIBLINGS | WS_MAXIMIZE | WS_VSCROLL,
                                0, 0, fc.right, fc.bottom, frame, nullptr, nullptr, &ccs);
  ASSERT_NE(client, nullptr);
  // Must be set before the frame is resized, since DefFrameProcA can only fit the client it is
  // given.
  clientForProc = client;
  RECT cr;
  GetWindowRect(client, &cr);
  POINT o{0, 0};
  ClientToScreen(frame, &o);
  EXPECT_EQ(cr.left, o.x);
  // The client's outer width equals the frame's client width; the scroll bar is taken from the
  // inside, which the next check measures.
  EXPECT_EQ(cr.right - cr.left, fc.right);
  GetClientRect(client, &cr);
  EXPECT_EQ(cr.right, fc.right - GetSystemMetrics(SM_CXVSCROLL));  // the scroll bar takes its width

  // Only the frame is moved. The client follows because the frame's size message reaches
  // DefFrameProcA through FrameProc.
  MoveWindow(frame, 0, 0, 800, 600, TRUE);
  GetClientRect(frame, &fc);
  GetWindowRect(client, &cr);
  EXPECT_EQ(cr.right - cr.left, fc.right);
  EXPECT_EQ(cr.bottom - cr.top, fc.bottom);

  // MDI children: created through the client, active on creation, maximized within it.
  WNDCLASSA child{};
  child.lpfnWndProc = ChildProc;
  child.cbWndExtra = 32;
  child.lpszClassName = "Child";
  RegisterClassA(&child);
  MDICREATESTRUCTA mc{"Child", "Doc", nullptr, 10, 10, 200, 100, 0, 0};
  // The new child's handle comes back as the message result, hence the cast.
  auto doc = reinterpret_cast<HWND>(SendMessageA(client, WM_MDICREATE, 0, reinterpret_cast<LPARAM>(&mc)));
  ASSERT_NE(doc, nullptr);
  EXPECT_EQ(reinterpret_cast<HWND>(SendMessageA(client, WM_MDIGETACTIVE, 0, 0)), doc);
  EXPECT_EQ(GetWindow(client, GW_CHILD), doc);
  // ChildProc passes the command to DefMDIChildProcA. Once maximized, the child's client area is
  // as large as the MDI client's, its own borders lying outside.
  SendMessageA(doc, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
  EXPECT_TRUE(IsZoomed(doc));
  RECT dc, mdi;
  GetClientRect(doc, &dc);
  GetClientRect(client, &mdi);
  EXPECT_EQ(dc.right, mdi.right);
  EXPECT_EQ(dc.bottom, mdi.bottom);
  SendMessageA(doc, WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(IsZoomed(doc));
  GetClientRect(doc, &dc);
  EXPECT_LT(dc.right, mdi.right);
  SendMessageA(doc, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(doc));
  // Closing the only child leaves none active, so the answer is a null handle.
  EXPECT_EQ(SendMessageA(client, WM_MDIGETACTIVE, 0, 0), 0);
}

TEST_F(WindowManager, ShowStatesAndSizeKinds) {
  Register("TestClass");
  HWND w = CreateWindowExA(0, "TestClass", "", WS_OVERLAPPEDWINDOW, 50, 60, 300, 200, nullptr, nullptr, nullptr,
                           nullptr);
  EXPECT_FALSE(IsWindowVisible(w));
  // ShowWindow returns whether the window was visible before the call, not whether it worked.
  EXPECT_FALSE(ShowWindow(w, SW_SHOWNORMAL));
  EXPECT_TRUE(IsWindowVisible(w));
  EXPECT_EQ(GetForegroundWindow(), w);
  // Drops the creation and first show messages, so that the last entry below must come from
  // maximizing.
  messages.clear();
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().msg, UINT(WM_SIZE));
  EXPECT_EQ(messages.back().wParam, WPARAM(SIZE_MAXIMIZED));
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  EXPECT_FALSE(IsZoomed(w));
  ShowWindow(w, SW_RESTORE);  // back to maximized, as it was before
  EXPECT_TRUE(IsZoomed(w));
  // The first restore undid the minimizing, this one undoes the maximizing. The window returns to
  // its original place: left 50, right 50 + 300 = 350.
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  RECT r;
  GetWindowRect(w, &r);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.right, 350);
  EXPECT_EQ(win::LastShowCommand(w), SW_RESTORE);
  ShowWindow(w, SW_HIDE);
  EXPECT_FALSE(IsWindowVisible(w));
}

TEST_F(WindowManager, DestroyingSendsDestroyToParentThenChildrenAndCloseDestroys) {
  Register("TestClass");
  HWND top = CreateWindowExA(0, "TestClass", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
  HWND kid = CreateWindowExA(0, "TestClass", "", WS_CHILD, 0, 0, 10, 10, top, nullptr, nullptr, nullptr);
  // Clears what creation sent, leaving only the messages of the closing.
  messages.clear();
  // RecordingProc passes WM_CLOSE on to DefWindowProcA, which destroys the window and, with it,
  // the child.
  SendMessageA(top, WM_CLOSE, 0, 0);
  EXPECT_FALSE(IsWindow(top));
  EXPECT_FALSE(IsWindow(kid));
  std::vector<std::pair<HWND, UINT>> seen;
  for (auto& m : messages) {
    if (m.msg == WM_DESTROY) seen.push_back({m.hwnd, m.msg});
  }
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].first, top);
  EXPECT_EQ(seen[1].first, kid);
  // A handle to a destroyed window is tolerated: destroying it again reports failure and sending
  // to it returns 0.
  EXPECT_FALSE(DestroyWindow(top));
  EXPECT_EQ(SendMessageA(top, WM_USER, 0, 0), 0);
}

TEST_F(WindowManager, SystemValuesAndRegisteredMessages) {
  RECT work;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
  EXPECT_EQ(work.right, GetSystemMetrics(SM_CXSCREEN));
  UINT lines = 0;
  SystemParametersInfoA(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
  EXPECT_EQ(lines, 3u);
  UINT a = RegisterWindowMessageA("MSWHEEL_ROLLMSG");
  // Windows reserves 0xC000 to 0xFFFF for registered messages, which keeps them apart from WM_USER
  // numbers. The same name, in whatever case, must give the same number again.
  EXPECT_GE(a, 0xC000u);
  EXPECT_EQ(RegisterWindowMessageA("mswheel_rollmsg"), a);
  EXPECT_NE(RegisterWindowMessageA("Other"), a);
}
