// Arguments for the control traps in the frame conformance test: a live window and a live scroll bar in
// it for each call (given back after it), so that every wrapper reaches a real control.
#include <cstring>

#include "bridge/traps/trap_fixtures.h"
#include "macshim/controls/Controls.h"
#include "macshim/windows/Windows.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

// Pairs trap numbers with a builder of argument values and the clean-up GiveBack, all as static
// objects set up during initialisation. A builder makes its window and scroll bar when it is run,
// not when it is registered, because GiveBack resets both managers and earlier handles are then
// stale. The values stand in the trap's argument order, each held in 32 bits whatever the width of
// its slot.
Rect box{10, 10, 110, 26};
unsigned char title[] = "\x03" "Bar";
Str255 titleOut;
Rect boundsOut;
GuestControlHandle foundCell;
// Replaced by each Window() call and stale after GiveBack, so a builder may read it only after
// calling Window() or Control() itself.
WindowPtr window = nullptr;

uint32_t Window() {
  static Rect content{100, 100, 300, 400};
  window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
  return vm::HostAddress(window);
}
// The value 5 in the range 0 to 10 stays valid under the fixtures below that set the minimum to 2
// or the maximum to 8.
uint32_t Control() {
  Window();
  return vm::HostAddress(NewControl(window, &box, title, true, 5, 0, 10, scrollBarProc, 0));
}
// Copies the Point's bytes as they lie in memory, v before h. Building the number with shifts
// would tie the result to the byte order.
uint32_t PointBits(SInt16 v, SInt16 h) {
  Point p{v, h};
  uint32_t bits;
  std::memcpy(&bits, &p, 4);
  return bits;
}
// Controls are reset first, while the windows they belong to still exist.
void GiveBack() {
  macshim::ResetControlManager();
  macshim::ResetWindowManager();
}

using Values = std::vector<uint32_t>;
TrapFixture On(std::function<Values()> arguments) { return TrapFixture{std::move(arguments), GiveBack, ""}; }
TrapFixture ControlOnly() { return On([] { return Values{Control()}; }); }
// The value is captured once, at registration, so it must be a number or the address of a static
// cell; the control is made anew on each run.
TrapFixture ControlAnd(uint32_t value) { return On([value] { return Values{Control(), value}; }); }

// These must be defined above the registrations that use them, as initialisation within a file
// runs from top to bottom.
const uint32_t kBox = vm::HostAddress(&box);
const uint32_t kTitle = vm::HostAddress(title);

// Starts from a window alone, since the trap makes the control itself; GiveBack then removes both.
RegisterTrapFixture newControl(271, On([] { return Values{Window(), kBox, kTitle, 1, 5, 0, 10, pushButProc, 7}; }));
RegisterTrapFixture disposeControl(273, ControlOnly());
RegisterTrapFixture setControlTitle(275, ControlAnd(kTitle));
RegisterTrapFixture getControlTitle(276, ControlAnd(vm::HostAddress(titleOut)));
RegisterTrapFixture hideControl(277, ControlOnly());
RegisterTrapFixture showControl(278, ControlOnly());
// A window that holds the scroll bar.
uint32_t WindowWithControl() {
  Control();
  return vm::HostAddress(window);
}

RegisterTrapFixture drawControls(279, On([] { return Values{WindowWithControl()}; }));
RegisterTrapFixture hiliteControl(280, ControlAnd(kControlUpButtonPart));
// The point v 50, h 18 lies inside the scroll bar, which spans 10 to 110 down and 10 to 26 across.
RegisterTrapFixture findControl(282, On([] {
  const uint32_t owner = WindowWithControl();
  return Values{PointBits(50, 18), owner, vm::HostAddress(&foundCell)};
}));
RegisterTrapFixture trackControl(283, On([] { return Values{Control(), PointBits(50, 18), 0}; }));
RegisterTrapFixture moveControl(284, On([] { return Values{Control(), 30, 40}; }));
RegisterTrapFixture sizeControl(286, On([] { return Values{Control(), 16, 80}; }));
RegisterTrapFixture setControlValue(287, ControlAnd(7));
RegisterTrapFixture getControlValue(288, ControlOnly());
RegisterTrapFixture setControlMinimum(289, ControlAnd(2));
RegisterTrapFixture getControlMinimum(290, ControlOnly());
RegisterTrapFixture setControlMaximum(291, ControlAnd(8));
RegisterTrapFixture getControlMaximum(292, ControlOnly());
RegisterTrapFixture getControlBounds(639, ControlAnd(vm::HostAddress(&boundsOut)));
RegisterTrapFixture setControlBounds(640, ControlAnd(kBox));
RegisterTrapFixture isControlVisible(641, ControlOnly());
RegisterTrapFixture setControlVisibility(642, On([] { return Values{Control(), 0, 1}; }));
RegisterTrapFixture getControlHilite(643, ControlOnly());
RegisterTrapFixture getControl32BitValue(644, ControlOnly());
// 70000 and the two limits of 100000 and -100000 do not fit in 16 bits, so they need the full
// 4-byte slot.
RegisterTrapFixture setControl32BitValue(645, ControlAnd(70000));
RegisterTrapFixture getControl32BitMaximum(646, ControlOnly());
RegisterTrapFixture setControl32BitMaximum(647, ControlAnd(100000));
RegisterTrapFixture getControl32BitMinimum(648, ControlOnly());
RegisterTrapFixture setControl32BitMinimum(649, ControlAnd(uint32_t(-100000)));
RegisterTrapFixture draw1Control(784, ControlOnly());

}  // namespace
}  // namespace bridge_test
