// Arguments for the dialog traps in the frame conformance test: a live dialog for each call (with a
// button, an edit text and a user item, from an item list built here), given back after it, so that
// every wrapper reaches a real dialog and real items.
#include <cstring>

#include "bridge/traps/trap_fixtures.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/memory/Memory.h"
#include "macshim/windows/Windows.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

// Shared by the fixtures below and overwritten by each Dialog() call. The cells after it receive
// what a trap writes through its pointer arguments, so they must outlive the lambda that takes
// their addresses.
DialogPtr dialog = nullptr;
DialogItemType typeCell;
GuestHandle handleCell;
Rect rectCell;
Str255 textCell;
GuestPtr<GrafPort> dialogCell;
DialogItemIndex itemCell;
EventRecord key{keyDown, 'x', 0, {0, 0}, 0};
unsigned char text[] = "\x04" "text";
Rect box{10, 10, 30, 90};

// Appends one item: 4 zero bytes, the rectangle at 4, the type at 12, the length at 13 and the
// data from 14. The length is one byte, so data may have at most 255 characters.
void Append(Handle items, Rect r, UInt8 type, const char* data) {
  UInt8 entry[14 + 256] = {};
  const UInt8 length = UInt8(std::strlen(data));
  std::memcpy(entry + 4, &r, 8);
  entry[12] = type;
  entry[13] = length;
  std::memcpy(entry + 14, data, length);
  // An odd length gets one zero byte of padding, so the next entry starts at an even offset: "abc"
  // takes 14 + 3 + 1 = 18 bytes, "OK" 16.
  PtrAndHand(entry, items, 14 + length + (length & 1));
  SInt16 last;
  // Read through *items only after the append, which may have moved the block.
  std::memcpy(&last, *items, 2);
  ++last;
  std::memcpy(*items, &last, 2);
}

uint32_t Dialog() {
  Handle items = NewHandle(2);
  // The list starts with its item count minus one, so an empty list holds -1 and the three appends
  // leave 2.
  const SInt16 none = -1;
  std::memcpy(*items, &none, 2);
  Append(items, Rect{70, 100, 90, 160}, kButtonDialogItem, "OK");
  Append(items, Rect{20, 20, 36, 200}, editText, "abc");
  Append(items, Rect{40, 20, 60, 200}, userItem, "");
  static Rect bounds{100, 100, 200, 400};
  dialog = NewDialog(nullptr, &bounds, nullptr, true, dBoxProc, reinterpret_cast<WindowPtr>(-1L), false, 0, items);
  return vm::HostAddress(dialog);
}
// The edit text item's handle.
uint32_t EditHandle() {
  Dialog();
  GuestHandle h;
  // Item numbers start at 1 in the order of the appends, so 2 is the edit text.
  GetDialogItem(dialog, 2, nullptr, &h, nullptr);
  return h.bits();
}
void GiveBack() {
  macshim::ResetDialogs();
  // Set after the reset, so the echo ends up off whatever the reset does to it.
  macshim::SetAlertEcho(false);
  macshim::ResetWindowManager();
}

using Values = std::vector<uint32_t>;
// The lambda is only stored here; the dialog is made when the fixture's arguments are asked for.
TrapFixture On(std::function<Values()> arguments) { return TrapFixture{std::move(arguments), GiveBack, ""}; }
TrapFixture DialogOnly() { return On([] { return Values{Dialog()}; }); }

RegisterTrapFixture getNewDialog(331, On([] { return Values{128, 0, 0xFFFFFFFF}; }));
RegisterTrapFixture disposeDialog(333, DialogOnly());
// The trap takes only the event, so the dialog is opened for its side effect.
RegisterTrapFixture isDialogEvent(334, On([] {
  Dialog();
  return Values{vm::HostAddress(&key)};
}));
RegisterTrapFixture dialogSelect(335, On([] {
  Dialog();
  return Values{vm::HostAddress(&key), vm::HostAddress(&dialogCell), vm::HostAddress(&itemCell)};
}));
RegisterTrapFixture drawDialog(337, DialogOnly());
RegisterTrapFixture getDialogItem(345, On([] {
  return Values{Dialog(), 1, vm::HostAddress(&typeCell), vm::HostAddress(&handleCell), vm::HostAddress(&rectCell)};
}));
RegisterTrapFixture setDialogItem(346, On([] { return Values{Dialog(), 3, userItem, 0, vm::HostAddress(&box)}; }));
RegisterTrapFixture getDialogItemText(347, On([] { return Values{EditHandle(), vm::HostAddress(textCell)}; }));
RegisterTrapFixture setDialogItemText(348, On([] { return Values{EditHandle(), vm::HostAddress(text)}; }));
// Selects from 1 to 2, the "b" of "abc".
RegisterTrapFixture selectDialogItemText(349, On([] { return Values{Dialog(), 2, 1, 2}; }));
RegisterTrapFixture getDialogWindow(650, DialogOnly());
RegisterTrapFixture getDialogTextEditHandle(651, DialogOnly());
RegisterTrapFixture getDialogKeyboardFocusItem(652, DialogOnly());
RegisterTrapFixture getDialogPort(653, DialogOnly());
RegisterTrapFixture getDialogFromWindow(654, DialogOnly());

}  // namespace
}  // namespace bridge_test
