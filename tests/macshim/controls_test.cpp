// The Control Manager: values kept in range in 16 and 32 bits, the window's control list and the records'
// chain, controls from 'CNTL' resources, FindControl's parts by definition, TrackControl with the
// scripted mouse and its action procedures, and what the definitions draw.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "macshim/controls/Controls.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Windows.h"
#include "resources_fixture.h"
#include "support/event_input.h"
#include "support/toolbox_window.h"

namespace {

using macshim::PortPixel;

// Builds a Pascal string: a length byte, then the characters. The length must fit in one byte, so
// a text longer than 255 characters would get a wrong count.
std::string Pascal(const std::string& s) { return std::string(1, char(s.size())) + s; }
// Lends out the string's own buffer. With a temporary, as in P(Pascal("OK")), the pointer is good
// until the end of the full expression, which covers the call it is passed to but not a pointer
// kept for later.
ConstStr255Param P(const std::string& pascal) { return reinterpret_cast<ConstStr255Param>(pascal.c_str()); }

// Makes a window of 200 by 300 pixels (a Rect is top, left, bottom, right) in front of the others:
// -1 as the window to go behind means frontmost. It serves the resource test, and the test that
// disposes of the fixture's window and needs another.
WindowPtr MakeWindow() {
  const Rect content{100, 100, 300, 400};
  return NewCWindow(nullptr, &content, P(Pascal("Controls")), true, documentProc, reinterpret_cast<WindowPtr>(-1L),
                    false, 0);
}

// The defaults (value 0, range 0 to 1) suit buttons and boxes; scroll bars pass their own. Note
// the order value, min, max, and that `r` is top, left, bottom, right.
ControlHandle Make(WindowPtr w, Rect r, SInt16 procID, const char* title = "", SInt16 value = 0, SInt16 min = 0,
                   SInt16 max = 1, bool visible = true) {
  return NewControl(w, &r, P(Pascal(title)), visible, value, min, max, procID, 0);
}

// What the action procedures saw: the control, the part, and the control's highlighting at the time.
struct ActionCall {
  ControlHandle control;
  ControlPartCode part;
  UInt8 hilite;
};
// Global because an action procedure is a plain function with no context argument. SetUp empties
// it, and a test that tracks several times must clear it before counting again.
std::vector<ActionCall> actionCalls;
// Reads the highlighting during the call, because TrackControl has put it back to 0 by the time
// the test can look.
void RecordAction(ControlHandle control, ControlPartCode part) {
  actionCalls.push_back({control, part, control->get()->contrlHilite});
}
// Deliberately never passed to RegisterControlActionProc. If it were called after all, the 0xEE
// entry would show up in actionCalls.
void UnregisteredAction(ControlHandle control, ControlPartCode part) {
  actionCalls.push_back({control, part, 0xEE});
}

class ControlManager : public test::ToolboxWindowTest {
 protected:
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    // TrackControl calls registered procedures only, so without this line the tests that count
    // calls would see none.
    macshim::RegisterControlActionProc(RecordAction);
    actionCalls.clear();
  }

  // The application took the mouse-down at the local point `start`; the button stays down for `ticks`,
  // then goes up at `end`.
  void PressFor(Point start, int ticks, Point end) {
    // The script wants global coordinates with h before v, while a Point holds v first; hence the
    // conversion here and the swapped order below.
    const Point from = Global(start), to = Global(end);
    macshim::MoveMouseTo(from);
    macshim::PressButton();
    // Takes away the mouse-down that PressButton caused, as if the application had already
    // received it. What remains for TrackControl is the held button and the scripted release.
    FlushEvents(mDownMask, 0);
    std::string script = std::to_string(ticks) + " up " + std::to_string(to.h) + " " + std::to_string(to.v) + "\n";
    // A different end point needs a move of its own, so that tracking sees the mouse there before
    // the release. The move uses one of the ticks: for 3 ticks it comes after 1 and the release 2
    // later, still 3 in all. `ticks` must therefore be at least 1.
    if (to.h != from.h || to.v != from.v)
      script = "1 move " + std::to_string(to.h) + " " + std::to_string(to.v) + "\n" + std::to_string(ticks - 1) +
               " up\n";
    std::string error;
    // A failed ASSERT leaves only this helper; the calling test goes on, without the script it
    // asked for.
    ASSERT_TRUE(macshim::SetInputScript(script, &error)) << error;
  }

  test::VirtualEventClock clock{500};
};

// ---- Values ---------------------------------------------------------------------------------------------

TEST_F(ControlManager, ValuesStayBetweenMinimumAndMaximum) {
  ControlHandle c = Make(window, {10, 10, 26, 110}, scrollBarProc, "", 50, 0, 10);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(GetControlValue(c), 10) << "the initial value is clamped";
  // Value 3, minimum 5, maximum 2: the maximum is first raised to 5, and the value then has only 5
  // to go to.
  ControlHandle inverted = Make(window, {40, 10, 56, 110}, scrollBarProc, "", 3, 5, 2);
  EXPECT_EQ(GetControlMaximum(inverted), 5) << "a maximum below the minimum becomes the minimum";
  EXPECT_EQ(GetControlValue(inverted), 5);

  // The steps run in order on one control, each starting from what the one before left, so a row
  // can't be moved or removed without working out the later ones again. The lambdas capture
  // nothing, which lets them be stored as plain function pointers.
  struct Step {
    const char* what;
    void (*apply)(ControlHandle);
    SInt32 value, minimum, maximum;
  };
  const Step steps[] = {
      {"value below", [](ControlHandle h) { SetControlValue(h, -5); }, 0, 0, 10},
      {"value inside", [](ControlHandle h) { SetControlValue(h, 7); }, 7, 0, 10},
      {"maximum below the value", [](ControlHandle h) { SetControlMaximum(h, 4); }, 4, 0, 4},
      {"maximum below the minimum", [](ControlHandle h) { SetControlMaximum(h, -3); }, 0, 0, 0},
      {"minimum above the maximum", [](ControlHandle h) { SetControlMinimum(h, 20); }, 20, 20, 20},
      {"32-bit maximum", [](ControlHandle h) { SetControl32BitMaximum(h, 100000); }, 20, 20, 100000},
      {"32-bit value", [](ControlHandle h) { SetControl32BitValue(h, 70000); }, 70000, 20, 100000},
      {"32-bit value above", [](ControlHandle h) { SetControl32BitValue(h, 200000); }, 100000, 20, 100000},
      {"32-bit minimum", [](ControlHandle h) { SetControl32BitMinimum(h, -70000); }, 100000, -70000, 100000},
  };
  for (const Step& step : steps) {
    step.apply(c);
    EXPECT_EQ(GetControl32BitValue(c), step.value) << step.what;
    EXPECT_EQ(GetControl32BitMinimum(c), step.minimum) << step.what;
    EXPECT_EQ(GetControl32BitMaximum(c), step.maximum) << step.what;
    // The 16-bit calls cut off the high half instead of pinning: 70000 reads as 4464, 100000 as
    // -31072 and -70000 as -4464.
    EXPECT_EQ(GetControlValue(c), SInt16(step.value)) << step.what << ": the low 16 bits";
    EXPECT_EQ(GetControlMinimum(c), SInt16(step.minimum)) << step.what;
    EXPECT_EQ(GetControlMaximum(c), SInt16(step.maximum)) << step.what;
    EXPECT_EQ(+c->get()->contrlValue, SInt16(step.value)) << step.what << ": the record";
  }
  EXPECT_EQ(GetControlValue(c), SInt16(-31072)) << "100000's low 16 bits, not a pinned 32767";

  // The object code writes the record itself: the 16-bit field is the value from then on.
  c->get()->contrlValue = 123;
  // The value was 100000 in 32 bits before the write. The record's 123 no longer agrees with that,
  // and the record wins.
  EXPECT_EQ(GetControl32BitValue(c), 123);
  // The maximum's 16-bit field still holds -31072, the low half of 100000, so its full value
  // stands.
  EXPECT_EQ(GetControl32BitMaximum(c), 100000) << "fields it left alone keep their 32 bits";
}

// ---- The list, the records, disposal ---------------------------------------------------------------------

TEST_F(ControlManager, TheWindowsListIsTheRecordsChainNewestFirst) {
  ControlHandle a = Make(window, {10, 10, 30, 80}, pushButProc, "A");
  ControlHandle b = Make(window, {40, 10, 60, 80}, checkBoxProc, "B");
  ControlHandle c = Make(window, {70, 10, 90, 80}, radioButProc, "C");
  auto* record = reinterpret_cast<WindowPeek>(window);
  // Walks the links in the records themselves, as object code would, rather than asking the layer.
  // It reads through `record`, so it must not be called once the window is disposed of.
  auto chain = [&] {
    std::vector<ControlHandle> seen;
    for (auto h = reinterpret_cast<ControlHandle>(record->controlList.get()); h; h = h->get()->nextControl.get())
      seen.push_back(h);
    return seen;
  };
  EXPECT_EQ(chain(), (std::vector<ControlHandle>{c, b, a}));
  EXPECT_EQ(c->get()->contrlOwner.get(), window);
  EXPECT_EQ(macshim::ControlProcID(b), checkBoxProc);

  c->get()->nextControl = nullptr;  // the object code breaks the chain; the next change writes it again
  DisposeControl(b);
  // With the link out of c still null, the walk would give c alone. Finding a as well shows that
  // the chain is rewritten from a list kept outside the records.
  EXPECT_EQ(chain(), (std::vector<ControlHandle>{c, a}));
  EXPECT_FALSE(macshim::IsLiveControl(b));
  EXPECT_EQ(GetControlValue(b), 0) << "a disposed handle is ignored";
  // Disposing of the same handle twice must leave the window's other controls alone.
  DisposeControl(b);

  KillControls(window);
  EXPECT_EQ(chain(), std::vector<ControlHandle>{});
  EXPECT_EQ(macshim::CountControls(window), 0);

  ControlHandle d = Make(window, {10, 10, 30, 80}, pushButProc, "D");
  DisposeWindow(window);
  EXPECT_FALSE(macshim::IsLiveControl(d)) << "a window takes its controls with it";
  const Rect r{0, 0, 10, 10};
  EXPECT_EQ(NewControl(window, &r, nullptr, true, 0, 0, 1, pushButProc, 0), nullptr) << "not a live window";
  // Starts as a non-null dummy, so that finding null after the call proves the call wrote it, even
  // though it returned an error.
  GuestControlHandle root = GuestControlHandle::FromBits(0x10);
  EXPECT_EQ(GetRootControl(window, &root), errInvalidWindowPtr);
  EXPECT_EQ(root.get(), nullptr);
  // Gives the fixture's `window` a live window again. It also separates the two errors: a window
  // that is gone is invalid, while a live one merely has no root control.
  window = MakeWindow();
  EXPECT_EQ(GetRootControl(window, &root), errNoRootControl);
}

TEST_F(ControlManager, TitlesReferencesActionsAndGeometry) {
  ControlHandle c = Make(window, {10, 10, 30, 80}, pushButProc, "OK");
  // A Str255 carries its length in byte 0 and its text from byte 1, hence the title + 1 below.
  Str255 title;
  GetControlTitle(c, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "OK");
  SetControlTitle(c, c->get()->contrlTitle);  // its own title, in place
  SetControlTitle(c, P(Pascal("Cancel")));
  GetControlTitle(c, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title + 1), title[0]), "Cancel");
  // A null title counts as an empty one: the length byte becomes 0.
  SetControlTitle(c, nullptr);
  EXPECT_EQ(+c->get()->contrlTitle[0], 0);

  SetControlReference(c, 0x12345678);
  EXPECT_EQ(GetControlReference(c), 0x12345678);
  SetControlAction(c, RecordAction);
  EXPECT_EQ(GetControlAction(c), RecordAction);

  // MoveControl takes h before v, so the top-left corner is at left 50, top 60. The size of 70 by
  // 22 then gives right 120 and bottom 82.
  MoveControl(c, 50, 60);
  SizeControl(c, 70, 22);
  Rect r;
  EXPECT_EQ(GetControlBounds(c, &r), &r);
  EXPECT_EQ(r.top, 60);
  EXPECT_EQ(r.left, 50);
  EXPECT_EQ(r.bottom, 82);
  EXPECT_EQ(r.right, 120);
  const Rect moved{5, 6, 25, 66};
  SetControlBounds(c, &moved);
  // Compares raw bytes, so the rectangle in the record must have the same layout as a Rect, not
  // just equal numbers.
  EXPECT_EQ(std::memcmp(&c->get()->contrlRect, &moved, sizeof moved), 0);

  EXPECT_TRUE(IsControlVisible(c));
  EXPECT_EQ(SetControlVisibility(c, false, false), noErr);
  EXPECT_FALSE(IsControlVisible(c));
  EXPECT_EQ(+c->get()->contrlVis, 0);
  // A window pointer passed off as a control handle has to be recognised as unknown and refused.
  EXPECT_EQ(SetControlVisibility(reinterpret_cast<ControlHandle>(window), true, true), errUnknownControl);
  HiliteControl(c, kControlInactivePart);
  EXPECT_EQ(GetControlHilite(c), kControlInactivePart);
}

// This fixture supplies the resource file but no window, so the test makes its own.
class ControlResources : public restest::ResourceVolume {};

TEST_F(ControlResources, GetNewControlReadsCntlAndRefusesADamagedOne) {
  // After the rectangle come value, visible, maximum, minimum, definition, reference and title.
  // The maximum stands before the minimum, the reverse of NewControl's arguments. In 129 the
  // title's length byte says 10 (0x0a) but only two characters follow.
  Compile("controls.rsrc", R"(
    resource 'CNTL' 128 { rect 10 20 30 120 int16 1 int16 1 int16 5 int16 0 int16 1 int32 77 pstring "Keep" }
    resource 'CNTL' 129 { rect 10 20 30 120 int16 1 int16 1 int16 5 int16 0 int16 1 int32 77 hex "0a 4b 65" }
  )");
  ASSERT_GT(Open("controls.rsrc"), 0);
  WindowPtr w = MakeWindow();
  ControlHandle c = GetNewControl(128, w);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(macshim::ControlProcID(c), checkBoxProc);
  EXPECT_EQ(GetControlValue(c), 1);
  EXPECT_EQ(GetControlMaximum(c), 5);
  EXPECT_EQ(GetControlReference(c), 77);
  EXPECT_TRUE(IsControlVisible(c));
  EXPECT_EQ(+c->get()->contrlRect.right, 120);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(c->get()->contrlTitle + 1), c->get()->contrlTitle[0]), "Keep");
  EXPECT_EQ(GetNewControl(129, w), nullptr) << "the title runs past the resource";
  EXPECT_EQ(GetNewControl(130, w), nullptr) << "no such resource";
}

// ---- Parts ----------------------------------------------------------------------------------------------

TEST_F(ControlManager, FindControlGivesThePartUnderThePoint) {
  ControlHandle button = Make(window, {10, 10, 30, 80}, pushButProc, "OK");
  ControlHandle check = Make(window, {40, 10, 60, 120}, checkBoxProc, "Check");
  ControlHandle radio = Make(window, {70, 10, 90, 120}, kControlRadioButtonProc, "Radio");
  // A vertical bar 116 long: arrows 0..16 and 100..116, the thumb 16 long in the track between them.
  ControlHandle bar = Make(window, {0, 200, 116, 216}, scrollBarProc, "", 0, 0, 10);
  // Wider than tall, so it lies horizontally: arrows at h 10..26 and 114..130. With the value at
  // its maximum the 16-pixel thumb sits against the right arrow, at about 98..114, which is why h
  // 105 hits it and h 60 pages up.
  ControlHandle wide = Make(window, {150, 10, 166, 130}, kControlScrollBarProc, "", 10, 0, 10);
  const struct {
    Point where;
    ControlHandle control;
    ControlPartCode part;
  } cases[] = {
      {{20, 40}, button, kControlButtonPart},
      {{50, 12}, check, kControlCheckBoxPart},
      {{50, 110}, check, kControlCheckBoxPart},
      {{80, 50}, radio, kControlRadioButtonPart},
      {{5, 208}, bar, kControlUpButtonPart},
      {{110, 208}, bar, kControlDownButtonPart},
      {{20, 208}, bar, kControlIndicatorPart},  // value 0: the thumb at the top of the track
      {{60, 208}, bar, kControlPageDownPart},
      {{158, 20}, wide, kControlUpButtonPart},  // horizontal: the left arrow
      {{158, 60}, wide, kControlPageUpPart},   // value at its maximum: the thumb at the right
      {{158, 105}, wide, kControlIndicatorPart},
      {{158, 125}, wide, kControlDownButtonPart},
      {{35, 40}, nullptr, kControlNoPart},
  };
  for (const auto& c : cases) {
    // The non-null start value makes the last case meaningful: a miss has to set the handle to
    // null, not leave it as it was.
    GuestControlHandle found = GuestControlHandle::FromBits(0x10);
    EXPECT_EQ(FindControl(c.where, window, &found), c.part) << c.where.v << "," << c.where.h;
    EXPECT_EQ(found.get(), c.control) << c.where.v << "," << c.where.h;
    if (c.control) {
      EXPECT_EQ(TestControl(c.control, c.where), c.part);
    }
  }

  // Half the range moves the thumb half its travel, about 35 pixels, to roughly 51..67. The point
  // at v 20, which hit the thumb before, now lies above it.
  SetControlValue(bar, 5);
  GuestControlHandle found;
  EXPECT_EQ(FindControl(Point{20, 208}, window, &found), kControlPageUpPart) << "the thumb moved with the value";
  // Minimum and maximum are now both 0, and the value is pulled down to 0 with them. The arrows
  // still answer.
  SetControlMaximum(bar, 0);
  EXPECT_EQ(FindControl(Point{60, 208}, window, &found), kControlNoPart) << "no range: no thumb, no page parts";
  EXPECT_EQ(FindControl(Point{5, 208}, window, &found), kControlUpButtonPart);

  HiliteControl(button, kControlInactivePart);
  EXPECT_EQ(FindControl(Point{20, 40}, window, &found), kControlNoPart);
  EXPECT_EQ(found.get(), nullptr) << "an inactive control is not found";
  EXPECT_EQ(TestControl(button, Point{20, 40}), kControlNoPart);
  // The button must be active again before the overlap below; an inactive one isn't found, so the
  // check for the newest control would prove nothing.
  HiliteControl(button, 0);
  HideControl(check);
  EXPECT_EQ(FindControl(Point{50, 12}, window, &found), kControlNoPart);

  // Lies wholly inside the button, so the point (20, 40) is in both.
  ControlHandle over = Make(window, {15, 20, 25, 60}, checkBoxProc, "Over");
  EXPECT_EQ(FindControl(Point{20, 40}, window, &found), kControlCheckBoxPart) << "the newest lies on top";
  EXPECT_EQ(found.get(), over);
}

// ---- Tracking -------------------------------------------------------------------------------------------

TEST_F(ControlManager, TrackControlCallsTheActionProcedureEveryTickTheArrowIsHeld) {
  ControlHandle bar = Make(window, {0, 200, 116, 216}, scrollBarProc, "", 3, 0, 10);
  const Point arrow{110, 208};
  PressFor(arrow, 3, arrow);
  EXPECT_EQ(TrackControl(bar, arrow, RecordAction), kControlDownButtonPart);
  ASSERT_EQ(actionCalls.size(), 3u) << "one call per tick held";
  for (const ActionCall& call : actionCalls) {
    EXPECT_EQ(call.control, bar);
    EXPECT_EQ(call.part, kControlDownButtonPart);
    // While a part is held, the record's highlight field contains that part's code.
    EXPECT_EQ(call.hilite, kControlDownButtonPart) << "the arrow is highlighted while it is held";
  }
  EXPECT_EQ(GetControlHilite(bar), 0);
  EXPECT_EQ(GetControlValue(bar), 3) << "scrolling is the action procedure's";
  EventRecord up;
  EXPECT_FALSE(GetNextEvent(mUpMask, &up)) << "the release belongs to the tracking";

  // (ControlActionUPP)-1 calls the control's own; a procedure never registered is not called.
  actionCalls.clear();
  // The procedure is now stored in the control, and -1 passed to TrackControl tells it to look
  // there.
  SetControlAction(bar, RecordAction);
  PressFor(arrow, 2, arrow);
  EXPECT_EQ(TrackControl(bar, arrow, reinterpret_cast<ControlActionUPP>(-1L)), kControlDownButtonPart);
  EXPECT_EQ(actionCalls.size(), 2u);
  actionCalls.clear();
  PressFor(arrow, 2, arrow);
  EXPECT_EQ(TrackControl(bar, arrow, UnregisteredAction), kControlDownButtonPart);
  EXPECT_TRUE(actionCalls.empty());
  // These bits are no function of this program, so jumping to them would crash. The control's own
  // action has to pass the same registration test as one given directly.
  SetControlAction(bar, reinterpret_cast<ControlActionUPP>(uintptr_t(0x00123456)));  // an object-code address
  PressFor(arrow, 2, arrow);
  EXPECT_EQ(TrackControl(bar, arrow, reinterpret_cast<ControlActionUPP>(-1L)), kControlDownButtonPart);
  EXPECT_TRUE(actionCalls.empty());
}

TEST_F(ControlManager, TrackControlAnswersThePartOnlyWhenReleasedInIt) {
  ControlHandle button = Make(window, {10, 10, 30, 80}, pushButProc, "OK");
  ControlHandle check = Make(window, {40, 10, 60, 120}, checkBoxProc, "Check");
  // Released at another point of the same button, which still counts as a click.
  PressFor(Point{20, 40}, 2, Point{22, 50});
  EXPECT_EQ(TrackControl(button, Point{20, 40}, nullptr), kControlButtonPart);
  PressFor(Point{20, 40}, 3, Point{100, 150});
  EXPECT_EQ(TrackControl(button, Point{20, 40}, nullptr), kControlNoPart) << "let go outside";
  EXPECT_EQ(GetControlHilite(button), 0);
  PressFor(Point{50, 20}, 1, Point{50, 20});
  EXPECT_EQ(TrackControl(check, Point{50, 20}, nullptr), kControlCheckBoxPart);
  EXPECT_EQ(GetControlValue(check), 0) << "the application toggles the box";
  // No press is prepared here: a start point outside the control is turned down without following
  // the mouse.
  EXPECT_EQ(TrackControl(button, Point{100, 150}, nullptr), kControlNoPart) << "not started in the control";
  HiliteControl(button, kControlInactivePart);
  PressFor(Point{20, 40}, 1, Point{20, 40});
  EXPECT_EQ(TrackControl(button, Point{20, 40}, nullptr), kControlNoPart) << "inactive";
  // Nothing left to release the button: tracking ends at once, where the mouse is.
  HiliteControl(button, 0);
  macshim::MoveMouseTo(Global(Point{20, 40}));
  macshim::PressButton();
  EXPECT_EQ(TrackControl(button, Point{20, 40}, nullptr), kControlButtonPart);
  macshim::ReleaseButton();
}

TEST_F(ControlManager, TheThumbSetsTheValueWhereItIsLetGo) {
  // Track 16..100 (between the arrows' shared edges: 15..101), travel 86 - 16 = 70 pixels for 0..70.
  ControlHandle bar = Make(window, {0, 200, 116, 216}, scrollBarProc, "", 0, 0, 70);
  GuestControlHandle found;
  const Point thumb{20, 208};
  ASSERT_EQ(FindControl(thumb, window, &found), kControlIndicatorPart);
  // The thumb is dragged from v 20 to 55. At one pixel per unit, 35 pixels make the value 35. The
  // release at h 230 is 14 pixels to the right of the bar and is still accepted.
  PressFor(thumb, 3, Point{55, 230});
  EXPECT_EQ(TrackControl(bar, thumb, RecordAction), kControlIndicatorPart);
  EXPECT_EQ(GetControlValue(bar), 35);
  EXPECT_TRUE(actionCalls.empty()) << "a plain bar does not call the action procedure for its thumb";
  // The thumb has moved down by 35, so the next press must start at v 55 to hit it. Letting go 500
  // pixels further down cancels the drag, and the value stays 35.
  PressFor(Point{SInt16(20 + 35), 208}, 3, Point{SInt16(20 + 35 + 500), 208});
  EXPECT_EQ(TrackControl(bar, Point{55, 208}, RecordAction), kControlNoPart) << "let go far away";
  EXPECT_EQ(GetControlValue(bar), 35);
  // 55 pixels up from value 35 would come to -20; the minimum stops it at 0.
  PressFor(Point{55, 208}, 3, Point{0, 208});
  EXPECT_EQ(TrackControl(bar, Point{55, 208}, nullptr), kControlIndicatorPart);
  EXPECT_EQ(GetControlValue(bar), 0) << "pinned to the track";

  ControlHandle live = Make(window, {0, 250, 116, 266}, kControlScrollBarLiveProc, "", 0, 0, 70);
  PressFor(Point{20, 258}, 3, Point{40, 258});
  EXPECT_EQ(TrackControl(live, Point{20, 258}, RecordAction), kControlIndicatorPart);
  EXPECT_EQ(GetControlValue(live), 20);
  // An ASSERT because back() on an empty vector is undefined. The number of calls is left open;
  // only the part of the last one is checked.
  ASSERT_FALSE(actionCalls.empty()) << "a live bar follows the thumb";
  EXPECT_EQ(actionCalls.back().part, kControlIndicatorPart);
}

// ---- Drawing --------------------------------------------------------------------------------------------

TEST_F(ControlManager, Draw1ControlPutsTheTitleInsideTheControl) {
  const Rect r{20, 20, 44, 120};
  // Four pixels in from each edge, to leave the button's frame out of the count and measure the
  // title or the filling alone.
  Rect inner = r;
  MacInsetRect(&inner, 4, 4);
  const int before = DarkPixels(inner);
  ControlHandle button = Make(window, r, pushButProc, "Save", 0, 0, 1, false);
  EXPECT_EQ(DarkPixels(inner), before) << "hidden: nothing drawn";
  // Set directly in the record, which draws nothing by itself, so the pixels counted next come
  // from Draw1Control.
  button->get()->contrlVis = 255;
  Draw1Control(button);
  const int titled = DarkPixels(inner);
  EXPECT_GT(titled, 20) << "the title's pixels";
  // Six pixels wider on each side. Whatever is dark here but not in `r` would have been drawn
  // outside the control.
  const Rect around{SInt16(r.top - 6), SInt16(r.left - 6), SInt16(r.bottom + 6), SInt16(r.right + 6)};
  EXPECT_EQ(DarkPixels(around) - DarkPixels(r), 0) << "nothing outside the control";
  HiliteControl(button, kControlButtonPart);
  // The inner area is 92 pixels wide and 16 high; more than 92 dark pixels is the bound taken to
  // mean filled.
  EXPECT_GT(DarkPixels(inner), inner.right - inner.left) << "pressed: filled";
  HiliteControl(button, 0);
  EXPECT_EQ(DarkPixels(inner), titled);

  // Empties the window's update region first, so that the update event found after HideControl can
  // only be due to it. EventAvail confirms that none is waiting.
  BeginUpdate(window);
  EndUpdate(window);
  EventRecord update;
  ASSERT_FALSE(EventAvail(updateMask, &update));
  HideControl(button);
  EXPECT_EQ(DarkPixels(r), 0) << "erased";
  EXPECT_TRUE(GetNextEvent(updateMask, &update)) << "and what lay behind it is to be drawn again";

  // A check box's cross, and a thumb that moves with the value.
  ControlHandle check = Make(window, {60, 20, 80, 120}, checkBoxProc, "");
  // The box is 12 pixels square, centred in the control's height of 20 and 2 pixels in from its
  // left edge. The empty title keeps other dark pixels away.
  const Rect box{64, 22, 76, 34};
  Rect boxInside = box;
  MacInsetRect(&boxInside, 2, 2);
  EXPECT_EQ(DarkPixels(boxInside), 0);
  SetControlValue(check, 1);
  EXPECT_GT(DarkPixels(boxInside), 6);
  ControlHandle bar = Make(window, {0, 200, 116, 216}, scrollBarProc, "", 0, 0, 10);
  // PortPixel takes h before v. With the value at 0 the thumb covers about v 16..32, so v 22 is on
  // it; at value 10 it has moved to the far end of the track.
  EXPECT_EQ(PortPixel(window, 208, 22), 0xFFFFFFu) << "the white thumb at the top";
  SetControlValue(bar, 10);
  EXPECT_NE(PortPixel(window, 208, 22), 0xFFFFFFu) << "the gray track where it was";
  // Redrawing must leave the values alone, and UpdateControls has to accept a null region.
  DrawControls(window);
  UpdateControls(window, nullptr);
  EXPECT_EQ(GetControlValue(bar), 10);
}

}  // namespace
