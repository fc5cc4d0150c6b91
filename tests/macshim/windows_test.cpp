// The Window Manager: the list and its order with activate and deactivate events, FindWindow's parts by
// geometry, update regions with their events and BeginUpdate's clip, the screen after overlaps, moves,
// sizes and disposal, the record's fields, classes and attributes, theme backgrounds and the Windows
// window of each Toolbox window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/LayerReset.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Appearance.h"
#include "macshim/windows/Desk.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"
#include "win/device_context.h"
#include "win/window_manager.h"

namespace {

using macshim::PortPixel;
using macshim::ReadPng;
using macshim::ScreenRect;
using macshim::WritePortPng;

// Pixels are 0xRRGGBB, the form that Paint takes and PortPixel returns.
constexpr UInt32 kRed = 0xFF0000, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

// Resets the Window Manager on both sides of each test, so windows a test leaves open do not reach
// the next one. The helpers are static and work on the shared window list, event queue and current
// port.
class WindowManager : public ::testing::Test {
 protected:
  void SetUp() override { macshim::ResetWindowManager(); }
  void TearDown() override { macshim::ResetWindowManager(); }

  // The content rectangle is in global coordinates. The window comes up in front of the others
  // with a close box, so making one also changes which window is active and queues events.
  static WindowPtr Make(Rect content, const char* title = "Untitled", SInt16 procID = zoomDocProc,
                        bool visible = true) {
    Str255 name;
    name[0] = UInt8(std::strlen(title));
    std::memcpy(name + 1, title, name[0]);
    // Nil storage leaves the allocation of the record to the Window Manager. The pointer value -1
    // asks for a place in front of all windows; nil there would mean behind them.
    return NewCWindow(nullptr, &content, name, visible, procID, reinterpret_cast<WindowPtr>(-1L), true, 0);
  }
  // Every activate event waiting, as (window, activate) pairs, taken off.
  static std::vector<std::pair<WindowPtr, bool>> TakeActivations() {
    std::vector<std::pair<WindowPtr, bool>> taken;
    EventRecord event;
    // The mask leaves other kinds of events queued. Both activation and deactivation arrive as
    // activateEvt, and only the activeFlag bit in the modifiers tells them apart.
    while (GetNextEvent(activMask, &event))
      taken.push_back({HostPointer<GrafPort>(event.message), (event.modifiers & activeFlag) != 0});
    return taken;
  }
  // The window of the next update event, or nil; the event stays.
  static WindowPtr PendingUpdate() {
    EventRecord event;
    // EventAvail looks without removing, so tests can ask repeatedly. Nil means that no update
    // event is waiting.
    return EventAvail(updateMask, &event) ? HostPointer<GrafPort>(event.message) : nullptr;
  }
  // Fills the whole port, so what really changes is decided by the port's clipping; the tests use
  // this to see visible and update regions at work. The current port is put back, but the window
  // keeps the new foreground colour.
  static void Paint(WindowPtr window, UInt32 pixel) {
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    SetPortWindowPort(window);
    // Multiplying by 0x101 widens 8 bits to the 16 of an RGBColor, so that 0xFF becomes 0xFFFF and
    // 0 stays 0.
    RGBColor color{UInt16(((pixel >> 16) & 0xFF) * 0x101), UInt16(((pixel >> 8) & 0xFF) * 0x101),
                   UInt16((pixel & 0xFF) * 0x101)};
    RGBForeColor(&color);
    PaintRect(&window->portRect);
    MacSetPort(saved);
  }
  // Gives only the bounding box: a region with a notch or a hole looks the same as a full
  // rectangle here.
  static Rect Box(RgnHandle rgn) {
    Rect r;
    GetRegionBounds(rgn, &r);
    return r;
  }
  static WindowPeek Peek(WindowPtr w) { return reinterpret_cast<WindowPeek>(w); }

  // As a member it is built before SetUp and destroyed after TearDown, so both resets run while
  // the virtual clock is in place.
  test::VirtualEventClock clock{100};
};

// The order is that of Rect: top, left, bottom, right. A failure is reported at the lines below,
// not at the caller, so the values have to show which check it was.
void ExpectRect(const Rect& r, SInt16 top, SInt16 left, SInt16 bottom, SInt16 right) {
  EXPECT_EQ(r.top, top);
  EXPECT_EQ(r.left, left);
  EXPECT_EQ(r.bottom, bottom);
  EXPECT_EQ(r.right, right);
}

TEST_F(WindowManager, OrderFollowsSelectSendBehindAndVisibilityWithActivateEvents) {
  WindowPtr a = Make({100, 100, 200, 200}, "A");
  WindowPtr b = Make({120, 120, 220, 220}, "B");
  WindowPtr c = Make({140, 140, 240, 240}, "C");
  EXPECT_EQ(FrontWindow(), c);
  EXPECT_EQ(GetWindowList(), c);
  EXPECT_EQ(MacGetNextWindow(c), b);
  EXPECT_EQ(MacGetNextWindow(b), a);
  EXPECT_EQ(MacGetNextWindow(a), nullptr);
  EXPECT_EQ(Peek(c)->nextWindow.get(), Peek(b)) << "the records' chain, as object code walks it";
  using Activations = std::vector<std::pair<WindowPtr, bool>>;
  // Each new window takes the front, so the former front window is deactivated just before it is
  // activated. A gets no deactivation first, as nothing was in front of it.
  EXPECT_EQ(TakeActivations(), (Activations{{a, true}, {a, false}, {b, true}, {b, false}, {c, true}}));

  SelectWindow(a);
  EXPECT_EQ(FrontWindow(), a);
  EXPECT_EQ(TakeActivations(), (Activations{{c, false}, {a, true}}));
  EXPECT_TRUE(Peek(a)->hilited);
  EXPECT_FALSE(Peek(c)->hilited);
  SelectWindow(a);
  EXPECT_TRUE(TakeActivations().empty()) << "selecting the front window changes nothing";

  // Puts A directly behind C, which leaves C in front and so moves the activation from A to C.
  SendBehind(a, c);  // c, a, b
  EXPECT_EQ(FrontWindow(), c);
  EXPECT_EQ(MacGetNextWindow(c), a);
  EXPECT_EQ(MacGetNextWindow(a), b);
  EXPECT_EQ(TakeActivations(), (Activations{{a, false}, {c, true}}));
  // Nil as the window to go behind means the very back of the list.
  SendBehind(c, nullptr);  // a, b, c
  EXPECT_EQ(GetWindowList(), a);
  EXPECT_EQ(MacGetNextWindow(b), c);

  HideWindow(a);
  EXPECT_EQ(FrontWindow(), b) << "the frontmost visible window";
  EXPECT_EQ(GetWindowList(), a) << "the list keeps hidden windows";
  EXPECT_FALSE(MacIsWindowVisible(a));
  // A kept its place at the head of the list while hidden, so showing it is enough to make it the
  // front window again.
  ShowHide(a, true);
  EXPECT_EQ(FrontWindow(), a);
  // Drops what hiding and showing queued, so that the check after DisposeWindow sees only the
  // events of the disposal.
  TakeActivations();

  DisposeWindow(a);
  EXPECT_EQ(FrontWindow(), b);
  EXPECT_EQ(TakeActivations(), (Activations{{b, true}})) << "a disposed window gets no deactivate event";
  EXPECT_EQ(macshim::WindowCount(), 2);
  EXPECT_FALSE(macshim::IsLiveWindow(a));
  HideWindow(a);  // a stale pointer is ignored
  EXPECT_EQ(FrontWindow(), b);
}

TEST_F(WindowManager, FindWindowGivesThePartsOfTheGeometry) {
  WindowPtr back = Make({300, 300, 400, 500}, "Back", documentProc);
  WindowPtr w = Make({100, 100, 300, 400}, "Front");
  const Rect closeBox = [&] { Rect r; GetWindowBounds(w, kWindowCloseBoxRgn, &r); return r; }();
  // Not const like the other two, because it is read again after the window has been zoomed.
  Rect zoomBox = [&] { Rect r; GetWindowBounds(w, kWindowZoomBoxRgn, &r); return r; }();
  const Rect growBox = [&] { Rect r; GetWindowBounds(w, kWindowGrowRgn, &r); return r; }();
  EXPECT_LT(closeBox.bottom, 100);
  EXPECT_LT(zoomBox.bottom, 100);
  // A Point is given as vertical, then horizontal. {90, 250} therefore lies 10 above the front
  // window's content top of 100, in its title bar, and {290, 450} lies right of that window and 10
  // above the back one's content.
  struct Case {
    Point where;
    SInt16 part;
    WindowPtr window;
  };
  for (const Case& c : {Case{{5, 5}, inMenuBar, nullptr},
                        Case{{600, 900}, inDesk, nullptr},
                        Case{{150, 200}, inContent, w},
                        Case{{90, 250}, inDrag, w},
                        Case{{SInt16(closeBox.top + 2), SInt16(closeBox.left + 2)}, inGoAway, w},
                        Case{{SInt16(zoomBox.top + 2), SInt16(zoomBox.left + 2)}, inZoomOut, w},
                        Case{{SInt16(growBox.top + 2), SInt16(growBox.left + 2)}, inGrow, w},
                        Case{{299, 350}, inContent, w},  // where both windows lie: the front one
                        Case{{350, 450}, inContent, back},
                        Case{{290, 450}, inDrag, back}}) {
    // Starts as a junk address, so the cases for the menu bar and the desk pass only if the call
    // itself stores nil.
    GuestPtr<GrafPort> found = reinterpret_cast<GrafPort*>(0x1234);
    EXPECT_EQ(MacFindWindow(c.where, &found), c.part) << c.where.v << "," << c.where.h;
    EXPECT_EQ(found.get(), c.window) << c.where.v << "," << c.where.h;
  }
  // The boxes answer only while the window is active, and the zoom box zooms in from the standard state.
  SelectWindow(back);
  GuestPtr<GrafPort> found;
  // With the other window active, the same point in the close box counts as plain title bar.
  EXPECT_EQ(MacFindWindow(Point{SInt16(closeBox.top + 2), SInt16(closeBox.left + 2)}, &found), inDrag);
  SelectWindow(w);
  ZoomWindow(w, inZoomOut, false);
  // Zooming has moved the frame, so the old zoom box no longer says where to click.
  GetWindowBounds(w, kWindowZoomBoxRgn, &zoomBox);
  EXPECT_EQ(MacFindWindow(Point{SInt16(zoomBox.top + 2), SInt16(zoomBox.left + 2)}, &found), inZoomIn);
}

TEST_F(WindowManager, GeometryLivesInTheRecordAndTheRegions) {
  WindowPtr w = Make({100, 50, 300, 250});
  WindowPeek peek = Peek(w);
  ExpectRect(w->portRect, 0, 0, 200, 200);
  ExpectRect(Box(peek->contRgn), 100, 50, 300, 250);
  // The frame adds one pixel at the left and the bottom, 50 - 1 = 49 and 300 + 1 = 301, while the
  // title bar takes more at the top.
  const Rect structure = Box(peek->strucRgn);
  EXPECT_LT(structure.top, 100);
  EXPECT_EQ(structure.left, 49);
  EXPECT_EQ(structure.bottom, 301);
  Point origin{0, 0};
  // LocalToGlobal converts with the current port's origin, so the window's port has to be set
  // first. Local (0, 0) is the content's top left corner.
  SetPortWindowPort(w);
  LocalToGlobal(&origin);
  EXPECT_EQ(origin.v, 100);
  EXPECT_EQ(origin.h, 50);
  EXPECT_EQ(peek->windowKind, userKind);
  EXPECT_TRUE(peek->visible);
  EXPECT_TRUE(peek->goAwayFlag);
  EXPECT_TRUE(peek->spareFlag);

  Rect r;
  EXPECT_EQ(GetWindowBounds(w, kWindowContentRgn, &r), noErr);
  ExpectRect(r, 100, 50, 300, 250);
  EXPECT_EQ(GetWindowBounds(w, 99, &r), errWindowRegionCodeInvalid);
  // The address just past the record is not a window, and must be answered with an error like an
  // unknown region code.
  EXPECT_EQ(GetWindowBounds(reinterpret_cast<WindowPtr>(peek + 1), kWindowContentRgn, &r), errInvalidWindowPtr);
  RgnHandle rgn = NewRgn();
  EXPECT_EQ(GetWindowRegion(w, kWindowStructureRgn, rgn), noErr);
  EXPECT_TRUE(MacEqualRect(&structure, &(*rgn)->rgnBBox));
  DisposeRgn(rgn);

  // The arguments are horizontal, then vertical, the reverse of Point and Rect: left becomes 300
  // and top 200. The port rectangle is local, so a move leaves it unchanged.
  MacMoveWindow(w, 300, 200, false);
  ExpectRect(Box(peek->contRgn), 200, 300, 400, 500);
  ExpectRect(w->portRect, 0, 0, 200, 200);
  // Width comes first, then height: 300 + 120 = 420 for the right side and 200 + 80 = 280 for the
  // bottom.
  SizeWindow(w, 120, 80, true);
  ExpectRect(Box(peek->contRgn), 200, 300, 280, 420);
  SizeWindow(w, 0, 80, true);  // a zero side changes nothing
  ExpectRect(Box(peek->contRgn), 200, 300, 280, 420);
}

TEST_F(WindowManager, UpdatesComeForExposedAndInvalidatedContentAndClipDrawing) {
  WindowPtr w = Make({100, 100, 200, 300});
  EXPECT_EQ(PendingUpdate(), w) << "a new window's content waits to be drawn";
  ExpectRect(Box(Peek(w)->updateRgn), 100, 100, 200, 300);
  // BeginUpdate empties the update region, which is what stops the update events; drawing alone
  // would not.
  BeginUpdate(w);
  EXPECT_TRUE(EmptyRgn(Peek(w)->updateRgn));
  EndUpdate(w);
  EXPECT_EQ(PendingUpdate(), nullptr);

  // Activate events are delivered before updates, so they are removed for the next event to be the
  // update.
  TakeActivations();
  Paint(w, kRed);
  const Rect invalid{10, 20, 30, 60};  // local
  EXPECT_EQ(InvalWindowRect(w, &invalid), noErr);
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, updateEvt);
  EXPECT_EQ(HostPointer<GrafPort>(event.message), w);
  ExpectRect(Box(Peek(w)->updateRgn), 110, 120, 130, 160);  // global

  BeginUpdate(w);
  Paint(w, kBlue);  // the whole port, clipped to what was invalid
  EndUpdate(w);
  // PortPixel takes horizontal, then vertical. The invalid rectangle holds columns 20 to 59 and
  // rows 10 to 29, since right and bottom are exclusive, so these two are its corner pixels and
  // the next three lie just outside it.
  EXPECT_EQ(PortPixel(w, 20, 10), kBlue);
  EXPECT_EQ(PortPixel(w, 59, 29), kBlue);
  EXPECT_EQ(PortPixel(w, 19, 10), kRed);
  EXPECT_EQ(PortPixel(w, 60, 29), kRed);
  EXPECT_EQ(PortPixel(w, 20, 30), kRed);
  Paint(w, kBlue);
  EXPECT_EQ(PortPixel(w, 0, 0), kBlue) << "EndUpdate gives the whole visible region back";

  // Validating the same area takes it out of the update region again, so no event remains.
  EXPECT_EQ(InvalWindowRect(w, &invalid), noErr);
  EXPECT_EQ(ValidWindowRect(w, &invalid), noErr);
  EXPECT_EQ(PendingUpdate(), nullptr);
  RgnHandle rgn = NewRgn();
  RectRgn(rgn, &invalid);
  EXPECT_EQ(InvalWindowRgn(w, rgn), noErr);
  EXPECT_EQ(PendingUpdate(), w);
  EXPECT_EQ(ValidWindowRgn(w, rgn), noErr);
  EXPECT_EQ(PendingUpdate(), nullptr);
  EXPECT_EQ(InvalWindowRgn(nullptr, rgn), errInvalidWindowPtr);
  DisposeRgn(rgn);

  HideWindow(w);
  // Invalidating a hidden window succeeds, but its update event is held back until the window is
  // shown.
  EXPECT_EQ(InvalWindowRect(w, &invalid), noErr);
  EXPECT_EQ(PendingUpdate(), nullptr) << "a hidden window waits";
  MacShowWindow(w);
  EXPECT_EQ(PendingUpdate(), w);
}

TEST_F(WindowManager, UpdateEventsComeAfterQueuedEventsAndActivateEventsBefore) {
  WindowPtr w = Make({100, 100, 200, 300});
  // Posted after the window was made and still delivered after its activate event, and before its
  // update event although the content was already waiting.
  PostEvent(keyDown, 0x0061);
  EventRecord event;
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, activateEvt);
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, keyDown);
  ASSERT_TRUE(GetNextEvent(everyEvent, &event));
  EXPECT_EQ(event.what, updateEvt);
  // An update event comes from the window's update region, not from a queue entry, so taking it
  // does not use it up. A program that never calls BeginUpdate keeps getting it.
  ASSERT_TRUE(GetNextEvent(everyEvent, &event)) << "again, until the update is done";
  EXPECT_EQ(event.what, updateEvt);
  EXPECT_FALSE(GetNextEvent(everyEvent & ~updateMask, &event));
  BeginUpdate(w);
  EndUpdate(w);
  EXPECT_FALSE(WaitNextEvent(everyEvent, &event, 5, nullptr));
}

TEST_F(WindowManager, TheFrontWindowStaysWholeOnTheScreen) {
  WindowPtr back = Make({100, 100, 300, 400}, "Back");
  WindowPtr front = Make({200, 250, 400, 600}, "Front");
  Paint(front, kBlue);
  Paint(back, kRed);  // drawn after the front one: clipped by it
  testsupport::TemporaryFolder folder;
  const std::string path = folder.File("screen.png");
  // A nil port stands for the whole screen here, as it does in PortPixel, and coordinates are then
  // global.
  ASSERT_TRUE(WritePortPng(nullptr, path.c_str()));
  macshim::PngImage image;
  ASSERT_TRUE(ReadPng(path.c_str(), &image));
  EXPECT_EQ(image.At(300, 250), kBlue) << "where both lie, the front window";
  EXPECT_EQ(image.At(599, 399), kBlue);
  EXPECT_EQ(image.At(150, 150), kRed);
  // Row 180 is the last one above the front window's frame, which begins at 181 with its title
  // bar.
  EXPECT_EQ(image.At(399, 180), kRed);
  EXPECT_EQ(image.At(300, 199), 0u) << "the front window's frame line over the back window";
  EXPECT_EQ(image.At(700, 500), macshim::PortPixel(nullptr, 700, 500));
  EXPECT_NE(image.At(700, 500), kWhite) << "the desk is painted";
  EXPECT_NE(image.At(10, 5), image.At(700, 500)) << "the menu bar is no desk";

  // Moving the front window away takes its pixels along and uncovers the back window, which waits for
  // an update of what it had under the front one.
  for (WindowPtr w : {back, front}) {
    // Clears the updates left from making the windows, so that the one found after the move can
    // only come from uncovering.
    BeginUpdate(w);
    EndUpdate(w);
  }
  MacMoveWindow(front, 500, 450, false);
  EXPECT_EQ(macshim::PortPixel(nullptr, 500, 450), kBlue);
  // The content is 350 by 200, so at its new place it ends before 850 and 650, and this is its
  // last pixel. Nothing has been painted since the move.
  EXPECT_EQ(macshim::PortPixel(nullptr, 849, 649), kBlue);
  EXPECT_EQ(PendingUpdate(), back);
  // The overlap of the back window's content with the front window's old frame: its top 181 and
  // left 250 - 1 = 249, cut off at the back content's bottom 300 and right 400.
  ExpectRect(Box(Peek(back)->updateRgn), 181, 249, 300, 400);
  EXPECT_EQ(macshim::PortPixel(nullptr, 300, 250), kWhite) << "uncovered content is erased";

  DisposeWindow(front);
  EXPECT_NE(macshim::PortPixel(nullptr, 700, 600), kBlue) << "desk again";
}

TEST_F(WindowManager, SizingUpdatesTheNewAreaOnlyWhenAsked) {
  WindowPtr w = Make({100, 100, 200, 200});
  BeginUpdate(w);
  EndUpdate(w);
  SizeWindow(w, 150, 100, false);
  EXPECT_EQ(PendingUpdate(), nullptr);
  SizeWindow(w, 200, 150, true);
  // The window grew both to the right and downwards, so the box of the new area spans the whole
  // content, 100 + 150 = 250 down and 100 + 200 = 300 across, whether or not the old part belongs
  // to it.
  ExpectRect(Box(Peek(w)->updateRgn), 100, 100, 250, 300);
  EXPECT_EQ(Box(Peek(w)->updateRgn).top, 100);
}

TEST_F(WindowManager, RecordFieldsTitleKindAndStates) {
  WindowPtr w = Make({100, 100, 200, 300}, "Report");
  Str255 title;
  GetWTitle(w, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Report");
  EXPECT_GT(Peek(w)->titleWidth, 0);
  // The leading 0x0A is the Pascal length, 10 for "The Ledger", and has to match the text that
  // follows.
  SetWTitle(w, reinterpret_cast<const unsigned char*>("\x0AThe Ledger"));
  GetWTitle(w, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "The Ledger");
  SetWindowKind(w, 42);
  EXPECT_EQ(GetWindowKind(w), 42);
  SetWRefCon(w, 0x12345678);
  EXPECT_EQ(GetWRefCon(w), 0x12345678);
  EXPECT_EQ(Peek(w)->refCon, 0x12345678);

  Rect user{110, 110, 150, 250}, standard{30, 5, 700, 1000}, r;
  // Setting the two states only stores them; the window itself stays where it is until ZoomWindow.
  SetWindowUserState(w, &user);
  SetWindowStandardState(w, &standard);
  GetWindowUserState(w, &r);
  ExpectRect(r, 110, 110, 150, 250);
  ZoomWindow(w, inZoomOut, false);
  ExpectRect(Box(Peek(w)->contRgn), 30, 5, 700, 1000);
  GetWindowUserState(w, &r);
  // The user state is now the content's place just before the zoom, not the 110, 110, 150, 250
  // stored by hand, and zooming in returns there.
  ExpectRect(r, 100, 100, 200, 300);  // zooming out keeps what it had
  ZoomWindow(w, inZoomIn, false);
  ExpectRect(Box(Peek(w)->contRgn), 100, 100, 200, 300);

  // Begins as a non-nil address to show that the failing call clears the result as well as
  // returning its error.
  auto root = GuestPtr<GuestPtr<ControlRecord>>::FromBits(0x10);
  EXPECT_EQ(GetRootControl(w, &root), errNoRootControl);
  EXPECT_EQ(root.get(), nullptr);
  EXPECT_EQ(GetWindowPort(w), reinterpret_cast<CGrafPtr>(w));
  EXPECT_EQ(GetWindowFromPort(reinterpret_cast<CGrafPtr>(w)), w);
  EXPECT_EQ(GetWindowKind(nullptr), 0);
}

TEST_F(WindowManager, CreateNewWindowKeepsClassAndAttributes) {
  const Rect content{100, 100, 300, 400};
  GuestPtr<GrafPort> made;
  EXPECT_EQ(CreateNewWindow(99, 0, &content, &made), errUnrecognizedWindowClass);
  EXPECT_EQ(made.get(), nullptr);
  ASSERT_EQ(CreateNewWindow(kDocumentWindowClass, kWindowCloseBoxAttribute | kWindowResizableAttribute, &content, &made),
            noErr);
  WindowPtr w = made.get();
  EXPECT_FALSE(MacIsWindowVisible(w)) << "made hidden";
  WindowClass windowClass = 0;
  WindowAttributes attributes = 0;
  EXPECT_EQ(GetWindowClass(w, &windowClass), noErr);
  EXPECT_EQ(windowClass, kDocumentWindowClass);
  EXPECT_EQ(GetWindowAttributes(w, &attributes), noErr);
  EXPECT_EQ(attributes, kWindowCloseBoxAttribute | kWindowResizableAttribute);
  // The second argument is what to set and the third what to clear, so full zoom comes in and
  // resizable goes out, while the close box is left alone.
  EXPECT_EQ(ChangeWindowAttributes(w, kWindowFullZoomAttribute, kWindowResizableAttribute), noErr);
  GetWindowAttributes(w, &attributes);
  EXPECT_EQ(attributes, kWindowCloseBoxAttribute | kWindowFullZoomAttribute);
  // One attribute cannot be both set and cleared in a single call.
  EXPECT_EQ(ChangeWindowAttributes(w, kWindowCloseBoxAttribute, kWindowCloseBoxAttribute), paramErr);
  MacShowWindow(w);
  Rect box;
  EXPECT_EQ(GetWindowBounds(w, kWindowZoomBoxRgn, &box), noErr);
  EXPECT_FALSE(EmptyRect(&box));
  // Asking for a part the window does not have is no error; it gives an empty rectangle. The grow
  // box went with the resizable attribute.
  EXPECT_EQ(GetWindowBounds(w, kWindowGrowRgn, &box), noErr);
  EXPECT_TRUE(EmptyRect(&box));

  // The classic definitions give their classes.
  WindowPtr dialog = Make({100, 100, 200, 200}, "", dBoxProc);
  GetWindowClass(dialog, &windowClass);
  EXPECT_EQ(windowClass, kModalWindowClass);
  GuestPtr<GrafPort> found;
  // One row above the content top of 100. A dialog box of this kind has no title bar to drag, so
  // its border counts as content.
  EXPECT_EQ(MacFindWindow(Point{99, 150}, &found), inContent) << "a dialog box's border";
}

TEST_F(WindowManager, ThemeBackgroundsColourPortsAndErasedContent) {
  WindowPtr w = Make({100, 100, 200, 300});
  // Removes the new window's own update, so the one found below must come from the background
  // call, whose last argument asks for it.
  BeginUpdate(w);
  EndUpdate(w);
  EXPECT_EQ(SetThemeWindowBackground(w, kThemeBrushDialogBackgroundActive, true), noErr);
  RGBColor dialog;
  ASSERT_TRUE(macshim::ThemeBrushColor(kThemeBrushDialogBackgroundActive, &dialog));
  // Keeps the high byte of each 16-bit channel and packs them as 0xRRGGBB to match PortPixel;
  // 0xFFFF >> 8 gives 0xFF.
  const UInt32 dialogPixel = UInt32(dialog.red >> 8) << 16 | UInt32(dialog.green >> 8) << 8 | (dialog.blue >> 8);
  EXPECT_EQ(PortPixel(w, 10, 10), dialogPixel);
  EXPECT_EQ(PendingUpdate(), w);
  // GetBackColor and SetThemeBackground work on the current port, so the window's port must be
  // current for the rest of the test.
  SetPortWindowPort(w);
  RGBColor back;
  GetBackColor(&back);
  EXPECT_EQ(back.red, dialog.red);
  EXPECT_EQ(SetThemeWindowBackground(w, 999, false), appearanceBadBrushIndexErr);
  EXPECT_EQ(SetThemeWindowBackground(nullptr, kThemeBrushWhite, false), errInvalidWindowPtr);
  EXPECT_EQ(SetThemeBackground(kThemeBrushBlack, 32, true), noErr);
  GetBackColor(&back);
  EXPECT_EQ(back.red, 0);
}

TEST_F(WindowManager, EachWindowHasAWindowsWindowThatFollowsIt) {
  WindowPtr w = Make({100, 100, 200, 300}, "Mirror");
  HWND hwnd = Shim_GethWnd(w);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_TRUE(IsWindow(hwnd));
  EXPECT_EQ(Shim_GetwPtr(hwnd), w);
  char text[64];
  GetWindowTextA(hwnd, text, sizeof text);
  EXPECT_STREQ(text, "Mirror");
  MacMoveWindow(w, 150, 120, false);
  RECT r;
  GetWindowRect(hwnd, &r);
  Rect structure = Box(Peek(w)->strucRgn);
  // The Windows window covers the whole structure with frame and title bar, not just the content.
  EXPECT_EQ(r.left, structure.left);
  EXPECT_EQ(r.top, structure.top);
  SetPortWindowPort(w);
  EXPECT_EQ(WindowFromDC(Shim_GetCurrentDC()), hwnd) << "the current port's device context";
  MacSetPort(nullptr);
  EXPECT_EQ(WindowFromDC(Shim_GetCurrentDC()), nullptr) << "the screen's";
  EXPECT_NE(Shim_GetCurrentDC(), nullptr);
  HideWindow(w);
  EXPECT_FALSE(IsWindowVisible(hwnd));
  DisposeWindow(w);
  EXPECT_FALSE(IsWindow(hwnd));
  // Disposal ends the mapping too, so the old pointer now gives no window handle.
  EXPECT_EQ(Shim_GethWnd(w), nullptr);

  Rect app{0, 0, 400, 600};
  macshim::SetMainWindowOffset(10, 20);
  Shim_GlobalToMainWnd(&app);
  // The offset is horizontal, then vertical: 10 is added to left and right, 20 to top and bottom.
  ExpectRect(app, 20, 10, 420, 610);
  // The offset is set outside this test's window, so it is put back for the tests that follow.
  macshim::SetMainWindowOffset(0, 0);
}

// The application took the mouse-down at `start`; the script moves the mouse and lets go at `end`.
void ScriptRelease(Point start, Point end) {
  macshim::MoveMouseTo(start);
  macshim::PressButton();
  // Removes the mouse-down from the queue while the button stays down, the state a tracking call
  // finds after the application has taken the event.
  FlushEvents(mDownMask, 0);
  // The script wants horizontal before vertical, so the parts of Point are swapped. From {210,
  // 210} to {260, 290} it moves to 250 235, halfway, and lets go at 290 260.
  const std::string script = "2 move " + std::to_string((start.h + end.h) / 2) + " " +
                             std::to_string((start.v + end.v) / 2) + "\n2 up " + std::to_string(end.h) + " " +
                             std::to_string(end.v) + "\n";
  std::string error;
  // ASSERT leaves only this helper, so after a bad script the calling test still goes on.
  ASSERT_TRUE(macshim::SetInputScript(script, &error)) << error;
}

TEST_F(WindowManager, BoxesAndOutlinesFollowTheMouseUntilItGoesUp) {
  WindowPtr w = Make({100, 100, 300, 400});
  Rect close, zoom;
  GetWindowBounds(w, kWindowCloseBoxRgn, &close);
  GetWindowBounds(w, kWindowZoomBoxRgn, &zoom);
  const Point inClose{SInt16(close.top + 3), SInt16(close.left + 3)};
  const Point inZoom{SInt16(zoom.top + 3), SInt16(zoom.left + 3)};
  // Taken before tracking, to show that the box looks the same once the mouse is up.
  const UInt32 before = PortPixel(nullptr, close.left + 3, close.top + 3);
  ScriptRelease(inClose, Point{SInt16(close.top + 5), SInt16(close.left + 6)});
  EXPECT_TRUE(TrackGoAway(w, inClose));
  EXPECT_EQ(PortPixel(nullptr, close.left + 3, close.top + 3), before) << "the box's hilite is gone again";
  ScriptRelease(inClose, Point{150, 150});
  EXPECT_FALSE(TrackGoAway(w, inClose)) << "let go outside the box";
  macshim::MoveMouseTo(inClose);
  macshim::PressButton();  // held, with nothing left that could let it go: tracking ends there, no hang
  EXPECT_TRUE(TrackGoAway(w, inClose));
  // No script released this button, so it is done by hand, and the resulting mouse-up is flushed
  // to keep it from the next tracking call.
  macshim::ReleaseButton();
  FlushEvents(mUpMask, 0);
  ScriptRelease(inZoom, inZoom);
  EXPECT_TRUE(TrackBox(w, inZoom, inZoomOut));
  // A part that is not a zoom box is refused, even with the point inside the box.
  EXPECT_FALSE(TrackBox(w, inZoom, inContent));

  RgnHandle shape = NewRgn();
  const Rect r{200, 200, 250, 260};
  RectRgn(shape, &r);
  const Rect limit{20, 0, 700, 1000}, slop{0, 0, 768, 1024};
  ScriptRelease(Point{210, 210}, Point{260, 290});
  // The result packs the distance moved, vertical in the high word and horizontal in the low: 260
  // - 210 = 50 and 290 - 210 = 80.
  EXPECT_EQ(DragGrayRgn(shape, Point{210, 210}, &limit, &slop, 0, nullptr), (50 << 16) | 80);
  ScriptRelease(Point{210, 210}, Point{260, 290});
  EXPECT_EQ(DragGrayRgn(shape, Point{210, 210}, &limit, &slop, 2, nullptr), 50 << 16) << "vertical only";
  // The release at {260, 290} lies outside this slop rectangle, so the drag counts as abandoned
  // and both words come back as 0x8000.
  const Rect smallSlop{150, 150, 250, 250};
  ScriptRelease(Point{210, 210}, Point{260, 290});
  EXPECT_EQ(UInt32(DragGrayRgn(shape, Point{210, 210}, &limit, &smallSlop, 0, nullptr)), 0x80008000u);
  DisposeRgn(shape);
  // The point is pulled to the nearest place inside: 400 is below the bottom, giving 250 - 1 =
  // 249, and 100 is left of the left side, giving 200.
  EXPECT_EQ(PinRect(&r, Point{400, 100}), (249 << 16) | 200);
}

TEST_F(WindowManager, TheDeskLiesBelowTheMenuBar) {
  ExpectRect(Box(GetGrayRgn()), GetMBarHeight(), 0, ScreenRect().bottom, ScreenRect().right);
  // A window reaching into the menu bar does not draw there.
  WindowPtr w = Make({10, 100, 200, 300});
  Paint(w, kRed);
  // The content top is at 10, so local row 5 is global row 15, inside the menu bar, and local row
  // 15 is global row 25, below it.
  EXPECT_NE(PortPixel(w, 5, 5), kRed);
  EXPECT_EQ(PortPixel(w, 5, 15), kRed);
}

}  // namespace
