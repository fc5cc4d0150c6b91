// The Drag Manager: items and flavors, TrackDrag over two windows with a scripted drop (the tracking
// messages in order, the receive handler of the window under the drop, the statuses of a drop nobody
// takes and of a press already let go), and files dropped from the desktop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/appleevents/AppleEvents.h"
#include "macshim/drag/Drag.h"
#include "macshim/windows/Windows.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"

namespace {

// Checks drags by logging what the handlers are told and comparing the log with a scripted drop.
// Handlers are plain functions, so Track and Receive leave what they saw in namespace-scope
// variables, which SetUp empties before a test. A tracking test installs its handlers, builds a
// drag with TextDrag, queues the mouse path with ScriptDrag and only then calls TrackDrag, which
// plays that path and returns the status. Receive also serves files dropped from the desktop,
// which come to it as a drag without any tracking.
struct Heard {
  DragTrackingMessage message;
  WindowPtr window;
  bool operator==(const Heard&) const = default;
};
std::vector<Heard> heard;
std::vector<WindowPtr> received;
std::string receivedText;
// What Receive returns. Setting an error here plays a window that looks at the drop and refuses
// it.
OSErr receiveAnswer = noErr;

// Only an in-window message equal to the last entry is dropped. A doubled enter or leave is still
// logged and would fail the comparison.
OSErr Track(DragTrackingMessage message, WindowPtr window, void*, DragRef) {
  // Moves inside a window are many; one in a row is enough to see.
  if (!(message == kDragTrackingInWindow && !heard.empty() && heard.back() == Heard{message, window}))
    heard.push_back({message, window});
  return noErr;
}

// Reads the first flavor of each item and joins the results with commas. receivedText is rebuilt
// on each call while received grows, so the latter also shows how often the handler ran.
OSErr Receive(WindowPtr window, void* refCon, DragRef drag) {
  received.push_back(window);
  UInt16 items = 0;
  CountDragItems(drag, &items);
  receivedText.clear();
  for (UInt16 i = 1; i <= items; ++i) {
    DragItemRef item;
    GetDragItemReferenceNumber(drag, i, &item);
    FlavorType type;
    GetFlavorType(drag, item, 1, &type);
    Size size = 0;
    // The size is asked for first to make the string large enough. GetFlavorData then takes it as
    // the capacity and sets it to the bytes copied.
    GetFlavorDataSize(drag, item, type, &size);
    std::string data(size_t(size), '\0');
    GetFlavorData(drag, item, type, data.data(), &size, 0);
    // This flavor holds a struct, not text, so it is copied out and only its Pascal file name is
    // kept: for "one.dvx" a length byte of 7, then the seven characters.
    if (type == flavorTypeHFS) {
      HFSFlavor file;
      std::memcpy(&file, data.data(), sizeof file);
      data = std::string(reinterpret_cast<char*>(file.fileSpec.name + 1), file.fileSpec.name[0]);
    }
    receivedText += (i > 1 ? "," : "") + data;
  }
  return receiveAnswer;
}

class Drags : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetWindowManager();
    macshim::ResetDrag();
    macshim::ResetAppleEvents();
    heard.clear();
    received.clear();
    receivedText.clear();
    receiveAnswer = noErr;
    // A Rect is top, left, bottom, right and a Point is v, h. The left window spans h 100 to 400
    // and the right one h 500 to 800, both v 100 to 300, so h 450 is bare desk. The drop points in
    // the tests depend on these numbers.
    left = Make({100, 100, 300, 400});
    right = Make({100, 500, 300, 800});
  }
  void TearDown() override {
    macshim::ResetDrag();
    macshim::ResetWindowManager();
    macshim::ResetAppleEvents();
  }
  static WindowPtr Make(Rect content) {
    // A Pascal string of length 1. The hex escape ends at W because that is no hex digit; a title
    // starting with A to F would be swallowed by it.
    static const unsigned char title[] = "\x01W";
    return NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), true, 0);
  }
  // The button goes down at `start`; the script moves the mouse by way of `via` and lets go at `end`.
  static void ScriptDrag(Point start, Point via, Point end) {
    macshim::MoveMouseTo(start);
    macshim::PressButton();
    // Plays the part of an application that has already taken the click: StillDown reports false
    // while a mouse-down waits in the queue.
    FlushEvents(mDownMask, 0);
    // The script wants h before v, the reverse of the order in a Point.
    auto at = [](Point p) { return std::to_string(p.h) + " " + std::to_string(p.v); };
    std::string error;
    // Delays add up, so the moves come 2 and 4 ticks after loading and the release at 6.
    ASSERT_TRUE(macshim::SetInputScript("2 move " + at(via) + "\n2 move " + at(end) + "\n2 up " + at(end) + "\n", &error))
        << error;
  }
  // The caller picks the item reference, here 1. The text goes in without its terminating zero, so
  // "abc" has size 3.
  static DragRef TextDrag(const char* text) {
    DragRef drag = 0;
    EXPECT_EQ(NewDrag(&drag), noErr);
    EXPECT_EQ(AddDragItemFlavor(drag, 1, FourCharCode("TEXT"), text, Size(std::strlen(text)), 0), noErr);
    return drag;
  }

  test::VirtualEventClock clock{100};
  WindowPtr left = nullptr, right = nullptr;
};

TEST_F(Drags, ItemsFlavorsAndBounds) {
  DragRef drag = TextDrag("abc");
  EXPECT_EQ(AddDragItemFlavor(drag, 1, FourCharCode("TEXT"), "x", 1, 0), duplicateFlavorErr);
  EXPECT_EQ(AddDragItemFlavor(drag, 2, FourCharCode("PICT"), nullptr, 0, 0), noErr) << "a promised flavor";
  // Two bytes at offset 3 make the flavor five bytes long, with zeros in the gap.
  EXPECT_EQ(SetDragItemFlavorData(drag, 2, FourCharCode("PICT"), "zz", 2, 3), noErr);
  char data[8] = {};
  Size size = sizeof data;
  ASSERT_EQ(GetFlavorData(drag, 2, FourCharCode("PICT"), data, &size, 0), noErr);
  EXPECT_EQ(std::string(data, size_t(size)), std::string("\0\0\0zz", 5)) << "filled at the offset";
  // The size is now a limit of 2, and reading "abc" from offset 1 gives "bc".
  size = 2;
  ASSERT_EQ(GetFlavorData(drag, 1, FourCharCode("TEXT"), data, &size, 1), noErr);
  EXPECT_EQ(std::string(data, size_t(size)), "bc");
  EXPECT_EQ(GetFlavorData(drag, 1, FourCharCode("TEXT"), data, &size, 9), cantGetFlavorErr);
  // Setting data never creates anything: an unknown item and an unknown flavor of a known item
  // have separate errors.
  EXPECT_EQ(SetDragItemFlavorData(drag, 3, FourCharCode("TEXT"), "q", 1, 0), badDragItemErr);
  EXPECT_EQ(SetDragItemFlavorData(drag, 1, FourCharCode("styl"), "q", 1, 0), badDragFlavorErr);
  // An offset of nearly 4 GiB is refused rather than met by growing the data.
  EXPECT_EQ(SetDragItemFlavorData(drag, 1, FourCharCode("TEXT"), "q", 1, 0xFFFFFFF0u), paramErr);

  const Rect bounds{1, 2, 3, 4};
  Rect back{};
  EXPECT_EQ(SetDragItemBounds(drag, 1, &bounds), noErr);
  EXPECT_EQ(GetDragItemBounds(drag, 1, &back), noErr);
  EXPECT_EQ(std::memcmp(&back, &bounds, sizeof back), 0);
  UInt16 count = 0;
  EXPECT_EQ(CountDragItems(drag, &count), noErr);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(DisposeDrag(drag), noErr);
  EXPECT_EQ(DisposeDrag(drag), badDragRefErr) << "a reference is never reused";
  EXPECT_EQ(CountDragItems(drag, &count), badDragRefErr);
}

TEST_F(Drags, AScriptedDropReachesTheReceiveHandlerOfTheWindowUnderIt) {
  // A null window installs the handler for both windows, as the messages below show.
  ASSERT_EQ(InstallTrackingHandler(Track, nullptr, nullptr), noErr);
  ASSERT_EQ(InstallReceiveHandler(Receive, right, nullptr), noErr);
  EXPECT_EQ(InstallReceiveHandler(Receive, right, nullptr), duplicateHandlerErr);
  DragRef drag = TextDrag("moved text");
  ScriptDrag(Point{150, 200}, Point{150, 450}, Point{200, 600});
  EventRecord down{mouseDown, 0, 0, Point{150, 200}, 0};
  EXPECT_EQ(TrackDrag(drag, &down, nullptr), noErr);

  EXPECT_EQ(received, std::vector<WindowPtr>{right});
  EXPECT_EQ(receivedText, "moved text");
  // Handler messages enclose window messages. Reaching the desk already sends both leaves for the
  // left window, and the release sends them for the right one.
  const std::vector<Heard> expected = {
      {kDragTrackingEnterHandler, left}, {kDragTrackingEnterWindow, left},  {kDragTrackingInWindow, left},
      {kDragTrackingLeaveWindow, left},  {kDragTrackingLeaveHandler, left}, // the desk between the windows
      {kDragTrackingEnterHandler, right}, {kDragTrackingEnterWindow, right}, {kDragTrackingInWindow, right},
      {kDragTrackingLeaveWindow, right}, {kDragTrackingLeaveHandler, right}};
  EXPECT_EQ(heard, expected);
  DragAttributes attributes = 0;
  ASSERT_EQ(GetDragAttributes(drag, &attributes), noErr);
  // The has-left flag stays set after the drop. The right window belongs to the same application
  // but is not the sender's window, so that flag is absent.
  EXPECT_EQ(attributes, kDragInsideSenderApplication | kDragHasLeftSenderWindow);
  Point mouse;
  ASSERT_EQ(GetDragMouse(drag, &mouse, nullptr), noErr);
  EXPECT_EQ(mouse.h, 600);
  EXPECT_EQ(mouse.v, 200);
}

TEST_F(Drags, DropsNobodyTakesAndPressesAlreadyLetGo) {
  ASSERT_EQ(InstallReceiveHandler(Receive, right, nullptr), noErr);
  DragRef drag = TextDrag("x");
  struct Case {
    const char* what;
    Point end;
    OSErr answer;
    OSErr status;
    // Expected calls of Receive. This tells an unclaimed drop from a refused one, since both give
    // dragNotAcceptedErr.
    size_t calls;
  };
  const Case cases[] = {
      {"on a window without a receive handler", {200, 300}, noErr, dragNotAcceptedErr, 0},
      {"on the desk", {500, 450}, noErr, dragNotAcceptedErr, 0},
      {"refused by the handler", {200, 600}, dragNotAcceptedErr, dragNotAcceptedErr, 1},
  };
  // One drag is tracked three times; a failed drop does not use it up.
  for (const Case& c : cases) {
    received.clear();
    receiveAnswer = c.answer;
    ScriptDrag(Point{150, 200}, Point{160, 210}, c.end);
    EXPECT_EQ(TrackDrag(drag, nullptr, nullptr), c.status) << c.what;
    EXPECT_EQ(received.size(), c.calls) << c.what;
  }
  // The button is already up: nothing was dragged.
  received.clear();
  macshim::ReleaseButton();
  FlushEvents(everyEvent, 0);
  EXPECT_EQ(TrackDrag(drag, nullptr, nullptr), userCanceledErr);
  EXPECT_TRUE(received.empty());
  // The button is still up here, so the reference is checked before the mouse.
  EXPECT_EQ(TrackDrag(drag + 100, nullptr, nullptr), badDragRefErr);

  // A window's handlers go with it.
  DisposeWindow(right);
  EXPECT_EQ(RemoveReceiveHandler(Receive, right), handlerNotFoundErr);
}

TEST_F(Drags, WaitMouseMovedAndZoomRects) {
  // The path strays one pixel, then reaches 20 pixels in h. The second script gets no further than
  // two before the release.
  ScriptDrag(Point{150, 200}, Point{151, 201}, Point{150, 220});
  EXPECT_TRUE(WaitMouseMoved(Point{150, 200})) << "one pixel is not a move, twenty are";
  ScriptDrag(Point{150, 200}, Point{151, 201}, Point{152, 202});
  EXPECT_FALSE(WaitMouseMoved(Point{150, 200})) << "let go before moving far";
  const Rect a{0, 0, 10, 10}, b{20, 20, 40, 40};
  EXPECT_EQ(ZoomRects(&a, &b, 10, 0), noErr);
  EXPECT_EQ(ZoomRects(&a, &b, 26, 0), paramErr);
  EXPECT_EQ(ZoomRects(nullptr, &b, 10, 0), paramErr);
}

TEST_F(Drags, FilesFromTheDesktopGoToTheWindowOrElseArriveAsOpenDocuments) {
  testsupport::TemporaryFolder folder;
  folder.Write("one.dvx", "1");
  folder.Write("two.dvx", "2");
  ASSERT_EQ(InstallReceiveHandler(Receive, right, nullptr), noErr);
  const std::vector<std::string> paths = {folder.File("one.dvx"), folder.File("gone.dvx"), folder.File("two.dvx")};
  const Point onRight{200, 600}, onLeft{200, 300};
  // The missing file is skipped, and the two others come as two items of one drag, hence a single
  // call of Receive.
  EXPECT_EQ(macshim::DeliverDroppedFiles(paths, &onRight), noErr);
  EXPECT_EQ(received, std::vector<WindowPtr>{right});
  EXPECT_EQ(receivedText, "one.dvx,two.dvx");
  EventRecord event;
  EXPECT_FALSE(EventAvail(highLevelEventMask, &event));

  // No receive handler there: the application gets them as 'odoc'.
  received.clear();
  EXPECT_EQ(macshim::DeliverDroppedFiles(paths, &onLeft), noErr);
  EXPECT_TRUE(received.empty());
  ASSERT_TRUE(GetNextEvent(highLevelEventMask, &event));
  UInt32 id;
  // A high-level event keeps its event ID in the where field instead of a mouse position.
  std::memcpy(&id, &event.where, 4);
  EXPECT_EQ(id, kAEOpenDocuments);
  // Both files share one Apple event, which stays queued after its event record has been taken.
  EXPECT_EQ(macshim::QueuedAppleEventCount(), 1);
  // With no existing file left there is nothing to deliver, and the call fails.
  EXPECT_EQ(macshim::DeliverDroppedFiles({folder.File("gone.dvx")}, &onLeft), fnfErr);
}

}  // namespace
