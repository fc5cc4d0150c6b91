// The frame's and the Mac windows' procedures row by row: the Toolbox stand-in's message call each
// message reaches, with its arguments, the procedure's result and whether default processing ran; and
// what those calls make of the messages for the application (mouse, keys, quit, menu selections).
#include <gtest/gtest.h>

#include <climits>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/startup/startup_test_support.h"
#include "host/startup/winmain.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/session/ShimMessages.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/ShimWindows.h"
#include "vm/shared_variables.h"
#include "win/winapi.h"

namespace {

using macshim::MessageCall;

// Stands for the message's own four values, so a table row need not repeat them. CheckRows expands
// it only when it is the whole argument list.
constexpr intptr_t kSame = INTPTR_MIN;        // as the only argument: (window, message, wParam, lParam)
// The window is not known when a table is written down, so CheckRows replaces this value wherever
// it appears among the arguments.
constexpr intptr_t kWindow = INTPTR_MIN + 1;  // the window the message went to

// An expected call in table form. CheckRows fills in the placeholders and turns it into a
// MessageCall, which is compared by name, arguments and result.
struct Call {
  const char* name;
  std::vector<intptr_t> arguments;
  intptr_t result;
};

// One message together with everything it should cause. The rows of a table run one after the
// other on the same window, so state left by one row is still there for the next.
struct Row {
  UINT msg;
  WPARAM wParam;
  LPARAM lParam;
  std::vector<Call> calls;  // what the stand-in's message calls recorded, in order
  LRESULT result;
  bool byDefault;  // the form's default procedure got the message
};

// It has static storage because the WM_GETMINMAXINFO row uses its address twice, as the lParam
// sent and as the argument expected.
MINMAXINFO minMaxInfo;

class WindowProcedures : public test::StartupFolderTest {
 protected:
  void SetUp() override {
    StartupFolderTest::SetUp();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    // Windows can only be created from registered classes, so registration comes first. ASSERT
    // stops the setup here, because the later steps need the frame.
    ASSERT_TRUE(host::RegisterWindowClasses(instance, CS_BYTEALIGNCLIENT));
    ASSERT_TRUE(host::InitHostInstance(instance, SW_SHOWNORMAL));
    window = NewWindowAt({100, 100, 200, 300});
    hwnd = Shim_GethWnd(window);
    ASSERT_NE(hwnd, nullptr);
    // Recording begins only once the windows exist, so the messages of their creation are not in
    // the records. The events that creation queued are thrown away below for the same reason.
    macshim::RecordMessageCalls(true);
    win::RecordDefaultProcessing(true);
    TakeEvents();
  }

  static WindowPtr NewWindowAt(Rect content) {
    return NewCWindow(nullptr, &content, reinterpret_cast<ConstStr255Param>("\x01W"), true, 0,
                      reinterpret_cast<WindowPtr>(-1L), true, 0);
  }

  static void Clear() {
    macshim::ClearMessageCalls();
    win::ClearDefaultProcessingCalls();
  }

  // Every event waiting, taken off the queue (update events stay until the window is redrawn).
  static std::vector<EventRecord> TakeEvents() {
    // Update events are masked out because fetching does not remove them; with them in the mask
    // the loop would never end.
    std::vector<EventRecord> events;
    EventRecord event;
    while (GetNextEvent(everyEvent & ~updateMask, &event)) events.push_back(event);
    return events;
  }
  static std::vector<EventRecord> TakeEvents(EventKind kind) {
    // The whole queue is taken and events of other kinds are dropped. A test that needs two kinds
    // from the same messages must call the plain form once and sort them itself.
    std::vector<EventRecord> all = TakeEvents(), taken;
    for (const EventRecord& e : all)
      if (e.what == kind) taken.push_back(e);
    return taken;
  }

  // Sends each row to `procedure` on `target` and checks it; `defaultProcedure` is the form's.
  template <class Procedure>
  void CheckRows(const std::vector<Row>& rows, HWND target, Procedure procedure, const char* defaultProcedure) {
    for (const Row& row : rows) {
      // The records start empty for each row, so a call left from the row before cannot satisfy
      // this one.
      Clear();
      const LRESULT result = procedure(target, row.msg, row.wParam, row.lParam);
      const std::string where = std::string(defaultProcedure) + " message 0x" + ToHex(row.msg);
      EXPECT_EQ(result, row.result) << where;
      std::vector<MessageCall> expected;
      // Expected calls are built here, when the target is known: a lone kSame becomes the four
      // message values and a kWindow becomes the target's handle.
      for (const Call& call : row.calls) {
        std::vector<intptr_t> arguments = call.arguments;
        if (arguments == std::vector<intptr_t>{kSame})
          arguments = {reinterpret_cast<intptr_t>(target), intptr_t(row.msg), intptr_t(row.wParam), row.lParam};
        for (intptr_t& a : arguments)
          if (a == kWindow) a = reinterpret_cast<intptr_t>(target);
        expected.push_back(MessageCall{call.name, arguments, call.result});
      }
      // In order, among what the messages these calls send on made (a focus change, say).
      std::vector<MessageCall> got;
      // next points at the expected call still being waited for. With A and B expected, a record
      // of A, X, B gives A, B and passes, while B, A gives only A and fails.
      size_t next = 0;
      for (const MessageCall& call : macshim::MessageCalls())
        if (next < expected.size() && call == expected[next]) got.push_back(expected[next++]);
      EXPECT_EQ(got, expected) << where;
      const auto& defaults = win::DefaultProcessingCalls();
      // Only the first default call counts, since later ones may belong to messages sent on from
      // inside. It must match in procedure name, window and message, which also tells the MDI form
      // from the plain one.
      const bool ranDefault = !defaults.empty() && defaults.front() == win::DefaultCall{defaultProcedure, target, row.msg};
      EXPECT_EQ(ranDefault, row.byDefault) << where;
    }
  }

  static std::string ToHex(UINT v) {
    std::ostringstream s;
    s << std::hex << v;
    return s.str();
  }

  WindowPtr window = nullptr;
  HWND hwnd = nullptr;
};

// These three give the procedures one signature, so that CheckRows can take any of them. The two
// Mac forms differ only in the last argument.
LRESULT Frame(HWND h, UINT m, WPARAM w, LPARAM l) { return host::FrameWindowProc(h, m, w, l); }
LRESULT PlainForm(HWND h, UINT m, WPARAM w, LPARAM l) { return host::MacWindowProc(h, m, w, l, false); }
LRESULT MdiChildForm(HWND h, UINT m, WPARAM w, LPARAM l) { return host::MacWindowProc(h, m, w, l, true); }

TEST_F(WindowProcedures, EachFrameMessageReachesItsCall) {
  // The x coordinate goes in the low word and y in the high word, so this is the point (40, 50).
  const LPARAM at = MAKELPARAM(40, 50);
  // In many rows the call's result is also the message's, as with HTCLIENT for the hit test. The
  // system command loses its low four bits before it is passed on, so SC_SIZE | 2 arrives as
  // SC_SIZE, and its first argument is 1 for the frame and 0 for a Mac window.
  const std::vector<Row> rows = {
      {WM_MOVE, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, true},
      {WM_ACTIVATE, WA_ACTIVE, 0, {{"Shim_EventActivate", {kSame}, 0}}, 0, false},
      {WM_MOUSEACTIVATE, 0, 0, {{"Shim_EventActivate", {kSame}, MA_ACTIVATE}}, MA_ACTIVATE, false},
      {WM_QUERYENDSESSION, 0, 0, {{"Shim_EndSession", {1}, 0}, {"Shim_EndSession", {0}, 0}}, 1, false},
      {WM_SYSCOLORCHANGE, 0, 0, {{"Shim_InitColors", {}, 0}}, 0, false},
      {WM_SETTINGCHANGE, 0, 77, {{"Shim_WinIniChange", {77}, 0}}, 0, false},
      {WM_ACTIVATEAPP, 1, 0, {{"Shim_ActivateApp", {1}, 0}}, 0, false},
      {WM_SETCURSOR, 0, 0, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_NCHITTEST, 0, at, {{"Shim_EventMouse", {kSame}, HTCLIENT}}, HTCLIENT, false},
      {WM_NCLBUTTONDOWN, HTCAPTION, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_NCLBUTTONUP, HTCAPTION, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_MOUSEMOVE, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_LBUTTONDOWN, MK_LBUTTON, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_LBUTTONUP, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_RBUTTONDOWN, MK_RBUTTON, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_RBUTTONUP, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_DRAWITEM, 3, 0, {{"Shim_MenuUserItem", {kSame}, 0}}, 0, false},
      {WM_MEASUREITEM, 3, 0, {{"Shim_MenuUserItem", {kSame}, 0}}, 0, false},
      {WM_NCCALCSIZE, 0, 0, {{"Shim_NCMessage", {kSame}, 0}}, 0, false},
      {WM_NCPAINT, 1, 0, {{"Shim_NCMessage", {kSame}, 0}}, 0, false},
      {WM_NCACTIVATE, 1, 0, {{"Shim_NCMessage", {kSame}, TRUE}}, TRUE, false},
      {WM_KEYDOWN, 'B', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_KEYUP, 'B', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_CHAR, 'b', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_DEADCHAR, '^', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_SYSCOMMAND, SC_SIZE | 2, 0, {{"Shim_SysCommand", {1, kWindow, SC_SIZE}, 0}}, 0, true},
      {WM_INITMENU, 0, 0, {}, 1, false},  // the object code's hook (none runs yet)
      {WM_INITMENUPOPUP, 0x55, 0, {{"Shim_InitMenuMsg", {0x55}, 0}}, 1, false},
      {WM_MENUSELECT, 0x1234, 0, {{"Shim_MenuSelect", {kSame}, 0}}, 0, false},
      {WM_ENTERIDLE, 0, 0, {{"Shim_EnterIdle", {kSame}, 0}}, 0, false},
      {WM_DRAWCLIPBOARD, 0, 0, {{"Shim_DrawClipboard", {}, 0}}, 0, false},
      {WM_QUERYNEWPALETTE, 0, 0, {{"Shim_QueryNewPalette", {kWindow}, 0}}, 0, false},
      {WM_PALETTECHANGED, 7, 0, {{"Shim_PaletteChanged", {kWindow, 7}, 0}}, 0, false},
      {WM_USER + 1, 0, 0, {}, 0, false},
      {WM_USER + 2, 0, 0, {}, 0, false},
      {WM_SETFOCUS, 0, 0, {{"Shim_KitchenSink", {kSame}, 1}}, 0, true},
  };
  // The frame's default processing is DefFrameProcA, not DefWindowProcA, because it owns an MDI
  // client.
  CheckRows(rows, host::FrameWindow, Frame, "DefFrameProcA");
  // Another tag than the hand-over's goes to default processing.
  char text[] = "x";
  // The size of 2 covers the letter and its terminating zero, so the data is well formed and only
  // the tag of 7 differs from a hand-over.
  COPYDATASTRUCT data{7, 2, text};
  CheckRows({{WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), {}, 0, true}}, host::FrameWindow, Frame,
            "DefFrameProcA");
}

TEST_F(WindowProcedures, EachMacWindowMessageReachesItsCallInBothForms) {
  const LPARAM at = MAKELPARAM(12, 34);
  // The table serves both forms, so a row belongs here only if the two agree on it apart from the
  // default procedure. For system commands the call's result decides: SC_CLOSE answers 1 and stops
  // there, while SC_SIZE answers 0 and goes on to default processing.
  const std::vector<Row> rows = {
      {WM_MOVE, 0, at, {{"Shim_WindChange", {kSame}, 0}}, 0, false},  // it stands where its window is
      {WM_SIZE, 0, at, {{"Shim_WindChange", {kSame}, 0}}, 0, false},
      {WM_ERASEBKGND, 0, 0, {{"Shim_WindChange", {kSame}, 1}}, 1, false},
      {WM_HSCROLL, 0, 0, {{"Shim_WindChange", {kSame}, 0}}, 0, false},
      {WM_VSCROLL, 0, 0, {{"Shim_WindChange", {kSame}, 0}}, 0, false},
      {WM_ACTIVATE, WA_INACTIVE, 0, {{"Shim_EventActivate", {kSame}, 0}}, 0, true},
      {WM_MDIACTIVATE, 0, 0, {{"Shim_EventActivate", {kSame}, 0}}, 0, true},
      {WM_MOUSEACTIVATE, 0, 0, {{"Shim_EventActivate", {kSame}, MA_ACTIVATE}}, MA_ACTIVATE, false},
      {WM_PAINT, 0, 0, {{"Shim_EventUpdate", {kWindow}, 1}}, 0, false},
      {WM_QUERYENDSESSION, 0, 0, {}, 1, false},
      {WM_SETCURSOR, 0, 0, {{"Shim_EventMouse", {kSame}, 1}}, 1, false},
      {WM_NCHITTEST, 0, at, {{"Shim_EventMouse", {kSame}, HTCLIENT}}, HTCLIENT, false},
      {WM_MOUSEMOVE, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_LBUTTONDOWN, MK_LBUTTON, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_LBUTTONUP, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_RBUTTONDOWN, MK_RBUTTON, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_RBUTTONUP, 0, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_NCLBUTTONDOWN, HTCAPTION, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_NCLBUTTONUP, HTCAPTION, at, {{"Shim_EventMouse", {kSame}, 0}}, 0, false},
      {WM_NCCALCSIZE, 0, 0, {{"Shim_NCMessage", {kSame}, 0}}, 0, false},
      {WM_NCPAINT, 1, 0, {{"Shim_NCMessage", {kSame}, 0}}, 0, false},
      {WM_NCACTIVATE, 0, 0, {{"Shim_NCMessage", {kSame}, TRUE}}, TRUE, false},
      {WM_DRAWITEM, 3, 0, {{"Shim_UserItem", {kSame}, 0}}, 0, false},
      {WM_MEASUREITEM, 3, 0, {{"Shim_UserItem", {kSame}, 0}}, 0, false},
      {WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&minMaxInfo),
       {{"Shim_GetMinMaxInfo", {kWindow, reinterpret_cast<intptr_t>(&minMaxInfo)}, 0}}, 0, true},
      {WM_KEYDOWN, 'B', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_KEYUP, 'B', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_CHAR, 'b', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_DEADCHAR, '^', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_SYSKEYDOWN, VK_F4, 0, {}, 0, true},  // Alt+F4: the system's
      {WM_SYSKEYDOWN, 'X', 0, {{"Shim_EventKey", {kSame}, 0}}, 0, false},
      {WM_COMMAND, 5, 0, {{"Shim_EventCommand", {kSame}, 0}}, 0, true},
      {WM_SYSCOMMAND, SC_SIZE | 2, 0, {{"Shim_SysCommand", {0, kWindow, SC_SIZE}, 0}}, 0, true},
      {WM_SYSCOMMAND, SC_CLOSE, 0, {{"Shim_SysCommand", {0, kWindow, SC_CLOSE}, 1}}, 0, false},
      {WM_MENUSELECT, 0x1234, 0, {{"Shim_MenuSelect", {kSame}, 0}}, 0, false},
      {WM_MOUSEWHEEL, MAKEWPARAM(0, 120), at, {}, 0, false},
      {WM_ENTERSIZEMOVE, 0, 0, {}, 0, false},
      {WM_EXITSIZEMOVE, 0, 0, {}, 0, false},
      {WM_SETFOCUS, 0, 0, {{"Shim_KitchenSink", {kSame}, 1}}, 0, true},
  };
  // Both runs use the same window; only the form passed to the procedure changes, and with it the
  // default procedure that must appear in the record.
  CheckRows(rows, hwnd, PlainForm, "DefWindowProcA");
  CheckRows(rows, hwnd, MdiChildForm, "DefMDIChildProcA");
  EXPECT_TRUE(IsWindow(hwnd)) << "Alt+F4 closes no Toolbox window under its application";
  // The plain form's maximize is MacShim's, not a Mac-style zoom.
  CheckRows({{WM_SYSCOMMAND, SC_MAXIMIZE, 0, {{"Shim_SysCommand", {0, kWindow, SC_MAXIMIZE}, 0}}, 0, true}}, hwnd,
            PlainForm, "DefWindowProcA");
}

TEST_F(WindowProcedures, TheFramesCommandIdsAndTheHelpMenu) {
  // Ids 138 to 143 become selections by subtracting 137, as the cases show: 138 gives 1, 140 gives
  // 3 and 143 gives 6. Their neighbours 137 and 144 make no selection. Id 300 is passed on
  // unchanged and skips default processing.
  struct Case {
    WORD id;
    std::vector<Call> calls;
    bool byDefault;
    UINT help;            // the WinHelpA command, 0 for none
    const char* keyword;  // its keyword
  } cases[] = {
      {0xF010, {}, true, 0, nullptr},
      {300, {{"Shim_EventMenuSel", {300}, 0}}, false, 0, nullptr},
      {128, {{"Shim_EventMenuSel", {0}, 0}}, true, 0, nullptr},
      {129, {}, false, HELP_CONTENTS, nullptr},
      {130, {}, false, HELP_KEY, "command"},
      {133, {}, false, HELP_KEY, "procedures"},
      {134, {}, false, HELP_KEY, "windows"},
      {136, {}, false, HELP_HELPONHELP, nullptr},
      {135, {}, true, 0, nullptr},
      {137, {}, true, 0, nullptr},
      {138, {{"Shim_EventMenuSel", {1}, 0}}, true, 0, nullptr},
      {140, {{"Shim_EventMenuSel", {3}, 0}}, true, 0, nullptr},
      {143, {{"Shim_EventMenuSel", {6}, 0}}, true, 0, nullptr},
      {144, {}, true, 0, nullptr},
  };
  for (const Case& c : cases) {
    // This request with command 0 replaces the one left by the case before. If the command asks
    // for no help, it is still the last request, and its 0 matches the table's.
    WinHelpA(nullptr, "-", 0, 0);  // what no command asks for
    CheckRows({{WM_COMMAND, MAKEWPARAM(c.id, 0), 0, c.calls, 0, c.byDefault}}, host::FrameWindow, Frame,
              "DefFrameProcA");
    const win::HelpRequest* help = win::LastHelpRequest();
    ASSERT_NE(help, nullptr);
    EXPECT_EQ(help->command, c.help) << c.id;
    // Without a help command the last request is the marker from above, so its file and data say
    // nothing about this case.
    if (!c.help) continue;
    EXPECT_EQ(help->file, host::HelpFilePath) << c.id;
    // WinHelpA takes its data as an integer, and for HELP_KEY that integer is the keyword's
    // address, so it is cast back before the comparison.
    if (c.keyword) EXPECT_STREQ(reinterpret_cast<const char*>(help->data), c.keyword) << c.id;
  }
}

// A selection reaches the application as its next MenuSelect answer, asked for by a click in the menu
// bar; 0xFFFF is Command-Q.
TEST_F(WindowProcedures, MenuSelectionsReachTheApplication) {
  // Id 140 stands for selection 3, the value that MenuSelect has to return below.
  host::FrameWindowProc(host::FrameWindow, WM_COMMAND, 140, 0);
  const std::vector<EventRecord> downs = TakeEvents(mouseDown);
  ASSERT_EQ(downs.size(), 1u);
  const Rect bar = macshim::MenuBarRect();
  // An application calls MenuSelect only for a click in the menu bar, so the made-up click has to
  // lie inside it.
  EXPECT_TRUE(MacPtInRect(downs[0].where, &bar));
  // The answer comes from the selection that was kept, not from tracking the mouse.
  EXPECT_EQ(MenuSelect(downs[0].where), 3);

  Shim_EventMenuSel(macshim::kQuitSelection);
  // The quit selection arrives as a key press and not as a click: the character q with the Command
  // modifier set.
  const std::vector<EventRecord> keys = TakeEvents(keyDown);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].message & 0xFF, 'q');
  EXPECT_TRUE(keys[0].modifiers & cmdKey);
}

TEST_F(WindowProcedures, AClickReachesTheApplicationAtItsLocalPoint) {
  // Mouse messages count from the corner of the Windows window, which covers the structure region.
  // The content starts further in, so both rectangles are needed to work out the local point.
  Rect content, structure;
  GetWindowBounds(window, kWindowContentRgn, &content);
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  SendMessageA(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(30, 40));
  SendMessageA(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(31, 42));
  // Both kinds are needed from one batch, so the queue is taken whole; asking for mouseDown alone
  // would throw the mouseUp away.
  const std::vector<EventRecord> events = TakeEvents();
  std::vector<EventRecord> mouse;
  for (const EventRecord& e : events)
    if (e.what == mouseDown || e.what == mouseUp) mouse.push_back(e);
  ASSERT_EQ(mouse.size(), 2u);
  EXPECT_EQ(mouse[0].what, mouseDown);
  // GlobalToLocal converts for the current port, so the window has to be made current first.
  MacSetPort(window);
  Point local = mouse[0].where;
  GlobalToLocal(&local);
  EXPECT_EQ(local.h, 30 - (content.left - structure.left));
  EXPECT_EQ(local.v, 40 - (content.top - structure.top));
  EXPECT_EQ(mouse[1].what, mouseUp);
  // The release was sent one pixel to the right (31 - 30) and two further down (42 - 40). The same
  // steps must appear between the two global points.
  EXPECT_EQ(mouse[1].where.h, mouse[0].where.h + 1);
  EXPECT_EQ(mouse[1].where.v, mouse[0].where.v + 2);
}

TEST_F(WindowProcedures, KeysReachTheApplicationWithMacKeyCodesAndCharacters) {
  // The event's message carries the character in its low byte and the key code in the seven bits
  // from bit 8 up: 0x0E83 is key 0x0E with character 0x83.
  auto keyCode = [](const EventRecord& e) { return int((e.message >> 8) & 0x7F); };
  auto character = [](const EventRecord& e) { return int(e.message & 0xFF); };
  // A key alone: its own character once the application asks.
  SendMessageA(hwnd, WM_KEYDOWN, 'A', 0);
  std::vector<EventRecord> downs = TakeEvents(keyDown);
  ASSERT_EQ(downs.size(), 1u);
  // The Mac key code of the A key is 0, so a zero here is a real answer. The character is the
  // lower-case letter because Shift is not down.
  EXPECT_EQ(keyCode(downs[0]), 0);
  EXPECT_EQ(character(downs[0]), 'a');
  SendMessageA(hwnd, WM_KEYUP, 'A', 0);

  // The key and what it typed (Windows-1252 0xC9, É): one key-down in Mac Roman (0x83).
  SendMessageA(hwnd, WM_KEYDOWN, 'E', 0);
  // The character message comes while the key-down is still waiting in the queue, so it supplies
  // that event's character and does not make an event of its own.
  SendMessageA(hwnd, WM_CHAR, 0xC9, 0);
  // Bit 30 of lParam says that the key was already down before this message.
  SendMessageA(hwnd, WM_KEYDOWN, 'E', LPARAM(1) << 30);  // the desktop's repeat: not pressed again
  SendMessageA(hwnd, WM_KEYUP, 'E', 0);
  // Keys with a character of their own, and a modifier's: Ctrl is Command.
  SendMessageA(hwnd, WM_KEYDOWN, VK_RETURN, 0);
  SendMessageA(hwnd, WM_CHAR, '\r', 0);
  SendMessageA(hwnd, WM_KEYUP, VK_RETURN, 0);
  SendMessageA(hwnd, WM_KEYDOWN, VK_CONTROL, 0);
  SendMessageA(hwnd, WM_KEYDOWN, 'S', 0);
  // With Ctrl held, Windows types the control character 0x13. The application must still see a
  // plain s together with the Command modifier.
  SendMessageA(hwnd, WM_CHAR, 0x13, 0);
  SendMessageA(hwnd, WM_KEYUP, 'S', 0);
  SendMessageA(hwnd, WM_KEYUP, VK_CONTROL, 0);
  downs = TakeEvents(keyDown);
  // E, Return and S make three. The repeat of E and the Ctrl key itself add no key-down.
  ASSERT_EQ(downs.size(), 3u);
  EXPECT_EQ(keyCode(downs[0]), 0x0E);
  EXPECT_EQ(character(downs[0]), 0x83);
  EXPECT_EQ(keyCode(downs[1]), 0x24);
  EXPECT_EQ(character(downs[1]), '\r');
  EXPECT_EQ(keyCode(downs[2]), 0x01);
  EXPECT_EQ(character(downs[2]), 's');
  EXPECT_TRUE(downs[2].modifiers & cmdKey);
  EventRecord now;
  // An empty mask matches no event, so this leaves the queue alone and just reports the present
  // state of the modifiers.
  EventAvail(0, &now);
  EXPECT_FALSE(now.modifiers & cmdKey) << "Command went up with Ctrl";

  // Alt+X goes to the Toolbox as Option-X; Alt+F4 does not.
  host::MacWindowProc(hwnd, WM_SYSKEYDOWN, VK_MENU, 0, true);
  host::MacWindowProc(hwnd, WM_SYSKEYDOWN, 'X', 0, true);
  host::MacWindowProc(hwnd, WM_SYSKEYDOWN, VK_F4, 0, true);
  downs = TakeEvents(keyDown);
  // Of the three messages only X becomes a key-down: the Alt key just sets the Option modifier,
  // and Alt+F4 is left to the system.
  ASSERT_EQ(downs.size(), 1u);
  EXPECT_EQ(keyCode(downs[0]), 0x07);
  EXPECT_TRUE(downs[0].modifiers & optionKey);
}

TEST_F(WindowProcedures, ThePressedTitleBarIsKeptForTheApplication) {
  // The steps build on each other. A press in the caption sets the flag, and it is pressed again
  // after each step that clears it, so that the mouse move, the caption release and the client
  // release are each seen to turn 1 into 0.
  const struct {
    UINT msg;
    WPARAM wParam;
    uint32_t pressed;
  } steps[] = {
      {WM_NCLBUTTONDOWN, HTCLIENT, 0}, {WM_NCLBUTTONDOWN, HTCAPTION, 1}, {WM_MOUSEMOVE, 0, 0},
      {WM_NCLBUTTONDOWN, HTCAPTION, 1}, {WM_NCLBUTTONUP, HTCAPTION, 0},  {WM_NCLBUTTONDOWN, HTCAPTION, 1},
      {WM_LBUTTONUP, 0, 0},
  };
  for (const auto& step : steps) {
    host::MacWindowProc(hwnd, step.msg, step.wParam, MAKELPARAM(5, 5), true);
    // The flag is read from the shared variables after each step, which is where the object code
    // would find it.
    EXPECT_EQ(vm::GetShared32(vm::kTitleBarPressed), step.pressed) << step.msg << " " << step.wParam;
  }
}

// The close button asks every MDI child; one that refuses keeps the application running.
TEST_F(WindowProcedures, TheFrameClosesOnlyWhenEveryChildAgrees) {
  WNDCLASSA wc{};
  // The child refuses by answering FALSE to WM_QUERYENDSESSION, the message with which the
  // children are asked. The rest goes to default processing so that the window can be created and
  // destroyed normally.
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    return m == WM_QUERYENDSESSION ? FALSE : DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "RefusingChild";
  ASSERT_TRUE(RegisterClassA(&wc));
  // It is made a child of the MDI client, since that is where the frame looks for the windows to
  // ask.
  HWND refusing = CreateWindowExA(0, "RefusingChild", "", WS_CHILD, 0, 0, 50, 50, host::MdiClientWindow, nullptr,
                                  nullptr, nullptr);
  Clear();
  // WM_CLOSE returns 0 whether the children agree or not, so the outcome has to be read from the
  // shared flag, the recorded calls and the queue.
  EXPECT_EQ(SendMessageA(host::FrameWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(vm::GetShared8(vm::kFrameCloseRequested), 0);
  EXPECT_TRUE(macshim::MessageCalls().empty());
  EXPECT_TRUE(TakeEvents(keyDown).empty());
  EXPECT_EQ(SendMessageA(host::FrameWindow, WM_QUERYENDSESSION, 0, 0), 0) << "nor the Windows session";

  // Once the refusing window is gone, the Mac window that is left agrees, and the same message
  // goes through.
  DestroyWindow(refusing);
  Clear();
  EXPECT_EQ(SendMessageA(host::FrameWindow, WM_CLOSE, 0, 0), 0);
  EXPECT_EQ(vm::GetShared8(vm::kFrameCloseRequested), 1);
  // Closing takes the same way as the Quit command: selection 0xFFFF, which then puts a single
  // key-down in the queue.
  EXPECT_EQ(macshim::MessageCalls().front(), (MessageCall{"Shim_EventMenuSel", {0xFFFF}, 0}));
  EXPECT_EQ(TakeEvents(keyDown).size(), 1u);
  EXPECT_TRUE(IsWindow(host::FrameWindow)) << "the application ends the program, not the frame";
}

TEST_F(WindowProcedures, TheFramesSizeBecomesTheGrayRegionUnlessIconic) {
  RgnHandle gray = GetGrayRgn();
  // The new size comes from lParam, width in the low word and height in the high word. The gray
  // region starts at 0, 0 and takes exactly that size.
  EXPECT_EQ(host::FrameWindowProc(host::FrameWindow, WM_SIZE, SIZE_RESTORED, MAKELPARAM(640, 480)), 0);
  const Rect box = (*gray)->rgnBBox;
  EXPECT_EQ(std::vector<int>({box.left, box.top, box.right, box.bottom}), std::vector<int>({0, 0, 640, 480}));
  // The MDI client is resized along with the region, so that it fills the frame's new client area.
  RECT client;
  GetWindowRect(host::MdiClientWindow, &client);
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);

  // The frame is really minimized before the message is sent, so both the window's state and the
  // message say iconic. The 300 by 200 in the message must then be ignored.
  ShowWindow(host::FrameWindow, SW_MINIMIZE);
  host::FrameWindowProc(host::FrameWindow, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(300, 200));
  EXPECT_EQ((*gray)->rgnBBox.right, 640) << "an iconic frame leaves it alone";
}

TEST_F(WindowProcedures, AViewerThatLeftTheChainGetsNoMoreClipboardNotices) {
  // A window procedure has to be a lambda without captures, so what it hears goes into a static
  // vector. That outlives the test and is therefore emptied first.
  static std::vector<std::pair<HWND, UINT>> heard;
  heard.clear();
  WNDCLASSA wc{};
  wc.lpfnWndProc = [](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
    if (m == WM_DRAWCLIPBOARD || m == WM_CHANGECBCHAIN) heard.push_back({h, m});
    return DefWindowProcA(h, m, w, l);
  };
  wc.lpszClassName = "Viewer";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND leaving = CreateWindowExA(0, "Viewer", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND staying = CreateWindowExA(0, "Viewer", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  HWND other = CreateWindowExA(0, "Viewer", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  // The frame remembers only the next viewer in the chain. Setting it here puts the frame directly
  // in front of the window that is about to leave.
  host::NextClipboardViewer = leaving;
  host::FrameWindowProc(host::FrameWindow, WM_DRAWCLIPBOARD, 0, 0);
  // wParam names the viewer that leaves and lParam the one after it. As the leaving window is the
  // frame's own next viewer, the frame takes over the new one and passes nothing on.
  host::FrameWindowProc(host::FrameWindow, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(leaving),
                        reinterpret_cast<LPARAM>(staying));
  // This window is not the frame's next viewer, so the notice may concern someone further down the
  // chain and has to be passed on.
  host::FrameWindowProc(host::FrameWindow, WM_CHANGECBCHAIN, reinterpret_cast<WPARAM>(other), 0);
  host::FrameWindowProc(host::FrameWindow, WM_DRAWCLIPBOARD, 0, 0);
  // The leaving window hears only the first clipboard notice. The staying one hears of the other
  // window's departure and then gets the second notice.
  const std::vector<std::pair<HWND, UINT>> expected = {
      {leaving, WM_DRAWCLIPBOARD}, {staying, WM_CHANGECBCHAIN}, {staying, WM_DRAWCLIPBOARD}};
  EXPECT_EQ(heard, expected);
  EXPECT_EQ(host::NextClipboardViewer, staying);
}

// The Toolbox window follows its Windows window; activation brings it to the front; a paint becomes an
// update event; the application's activation a resume event.
TEST_F(WindowProcedures, TheToolboxWindowFollowsItsWindowsWindow) {
  Rect structure;
  GetWindowBounds(window, kWindowStructureRgn, &structure);
  RECT r;
  GetWindowRect(hwnd, &r);
  POINT place{r.left, r.top};
  // GetWindowRect answers in screen coordinates, but MoveWindow places a child relative to its
  // parent's client area, so the corner is converted first.
  ScreenToClient(host::MdiClientWindow, &place);
  MoveWindow(hwnd, place.x + 10, place.y + 20, (r.right - r.left) + 30, (r.bottom - r.top) + 40, TRUE);
  Rect moved;
  GetWindowBounds(window, kWindowStructureRgn, &moved);
  // The edges on the right and at the bottom move by shift plus growth: 10 + 30 = 40 and 20 + 40 =
  // 60.
  EXPECT_EQ(std::vector<int>({moved.left, moved.top, moved.right, moved.bottom}),
            std::vector<int>({structure.left + 10, structure.top + 20, structure.right + 40, structure.bottom + 60}));

  // A second window takes the front, so that activating the first one is a real change. The events
  // of its creation are dropped before the activation is sent.
  WindowPtr front = NewWindowAt({300, 300, 350, 400});
  ASSERT_EQ(FrontWindow(), front);
  TakeEvents();
  // wParam names the window that loses the activation and lParam the one that gains it.
  SendMessageA(hwnd, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(Shim_GethWnd(front)), reinterpret_cast<LPARAM>(hwnd));
  EXPECT_EQ(FrontWindow(), window);
  EXPECT_EQ(Shim_TopMainWnd(), hwnd);
  std::vector<EventRecord> activations = TakeEvents(activateEvt);
  // The change makes one event for each window, and the second of them must be the activation of
  // the window that came to the front.
  ASSERT_EQ(activations.size(), 2u);
  EXPECT_EQ(uint32_t{activations[1].message}, GuestAddress(window));  // a packed field, copied
  EXPECT_TRUE(activations[1].modifiers & activeFlag);

  TakeEvents();
  SendMessageA(hwnd, WM_PAINT, 0, 0);
  EventRecord update;
  // Update events are not collected by TakeEvents, so this one is fetched with its own mask.
  ASSERT_TRUE(GetNextEvent(updateMask, &update));
  EXPECT_EQ(uint32_t{update.message}, GuestAddress(window));

  // The application is first put in the background and then brought back. Both changes arrive as
  // the same kind of event, and only the resume flag tells them apart.
  SendMessageA(host::FrameWindow, WM_ACTIVATEAPP, 0, 0);
  SendMessageA(host::FrameWindow, WM_ACTIVATEAPP, 1, 0);
  const std::vector<EventRecord> os = TakeEvents(osEvt);
  ASSERT_EQ(os.size(), 2u);
  EXPECT_EQ(uint32_t{os[0].message}, macshim::kSuspendResumeMessage);
  EXPECT_EQ(uint32_t{os[1].message}, macshim::kSuspendResumeMessage | macshim::kResumeFlag);
}

std::string Slurp(const std::string& path) {
  // Binary mode keeps the carriage returns, which the comparison with the settings file below
  // includes. A file that cannot be opened gives an empty string.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST_F(WindowProcedures, TheShownFramesPlaceIsWrittenWhenItGoes) {
  // The frame is restored first so that it is neither minimized nor maximized, and the place
  // written is then the one set on the next line.
  ShowWindow(host::FrameWindow, SW_RESTORE);
  // The settings keep edges, not sizes: right is -5 + 800 = 795 and bottom is 10 + 600 = 610. The
  // negative left edge checks that the sign is written too.
  MoveWindow(host::FrameWindow, -5, 10, 800, 600, TRUE);
  DestroyWindow(host::FrameWindow);
  EXPECT_EQ(host::FrameWindow, nullptr);
  EXPECT_EQ(Slurp(folder + "/Dorvatix.INI"), "[FRAME]\r\nMaximized=0\r\nleft=-5\r\ntop=10\r\nright=795\r\nbottom=610\r\n");
  // The smallest value has no positive counterpart in 32 bits, so a conversion that first turned
  // the sign around would go wrong here.
  host::WriteSettingInt("FRAME", "Smallest", INT32_MIN, host::SettingsFilePath);
  EXPECT_NE(Slurp(folder + "/Dorvatix.INI").find("Smallest=-2147483648"), std::string::npos);
}

TEST_F(WindowProcedures, TheFirstScrollBarChildIsOneWithAStyle) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = DefWindowProcA;
  wc.lpszClassName = "ScrollBar";
  ASSERT_TRUE(RegisterClassA(&wc));
  HWND parent = host::MdiClientWindow;
  // The MDI client already has the Mac window as a child, so null here means that the class is
  // checked and not merely the presence of a child.
  EXPECT_EQ(host::FirstScrollBarChild(parent), nullptr);
  CreateWindowExA(0, "ScrollBar", "", 0, 0, 0, 10, 10, hwnd, nullptr, nullptr, nullptr);  // no style
  // This one is created second, so it can only be found if the search passes over the window
  // without a style.
  HWND styled = CreateWindowExA(0, "ScrollBar", "", WS_CHILD, 0, 0, 10, 10, hwnd, nullptr, nullptr, nullptr);
  EXPECT_EQ(host::FirstScrollBarChild(hwnd), styled);
}

TEST_F(WindowProcedures, TheSavedWindowProcedureGetsTheMessage) {
  // No procedure has been saved yet, and the call then answers 0 without going anywhere.
  EXPECT_EQ(host::CallSavedWindowProc(hwnd, WM_USER, 1, 2), 0);
  // Adding up the three values shows in a single number that message, wParam and lParam all
  // arrive: WM_USER + 1 + 2.
  host::SavedWindowProc = [](HWND, UINT m, WPARAM w, LPARAM l) -> LRESULT { return LRESULT(m + w + l); };
  EXPECT_EQ(host::CallSavedWindowProc(hwnd, WM_USER, 1, 2), LRESULT(WM_USER + 3));
}

TEST_F(WindowProcedures, TheNestedModalDialogCountsItsDepth) {
  // An item list starts with a 16-bit count that is one less than the number of items, so two
  // bytes holding -1 are a complete, empty list.
  Handle items = NewHandle(2);
  *reinterpret_cast<SInt16*>(items->get()) = -1;  // no items
  const Rect bounds{100, 100, 200, 300};
  DialogPtr dialog = NewDialog(nullptr, &bounds, reinterpret_cast<ConstStr255Param>("\x01" "D"), true, 1,
                               reinterpret_cast<WindowPtr>(-1L), false, 0, items);
  ASSERT_NE(dialog, nullptr);
  // The depth is above zero only while the dialog runs, so the idle task reads it from inside. The
  // task has no captures, hence the static, and -1 would show that it never ran.
  static int depthSeen = -1;
  macshim::SetIdleTask({[] { depthSeen = host::ModalDialogNesting; }, nullptr});
  // It starts at a value the dialog does not answer here, so the 0 expected below must have been
  // written by the call.
  DialogItemIndex item = -1;
  host::NestedModalDialog(nullptr, &item);  // no input can come: it answers its default at once
  // The idle task is global and is taken out again before anything else can run it.
  macshim::SetIdleTask({});
  EXPECT_EQ(depthSeen, 1);
  // The count has to come back down when the dialog returns, so that a later dialog starts again
  // from zero.
  EXPECT_EQ(host::ModalDialogNesting, 0);
  EXPECT_EQ(item, 0);
  DisposeDialog(dialog);
}

}  // namespace
