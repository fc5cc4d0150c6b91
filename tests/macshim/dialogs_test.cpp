// The Dialog Manager: dialogs from 'DLOG' and 'DITL' resources with every kind of item, damaged templates
// and lists, drawing (user items only through registered procedures), item texts and the current edit
// text item, dialog events, and ModalDialog driven by the input script.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/controls/Controls.h"
#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/events/Events.h"
#include "macshim/memory/Memory.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/textedit/TextEdit.h"
#include "macshim/windows/Windows.h"
#include "resources_fixture.h"

namespace {

using macshim::PortPixel;
using restest::P;
using restest::Pascal;

// Items: 1 OK, 2 Cancel, 3 static text, 4 edit text, 5 check box, 6 radio button, 7 user item, 8 disabled
// edit text, 9 icon, 10 picture, 11 disabled static text.
const char kDialogSource[] = R"rsrc(
  resource 'DLOG' 128 { dialog 60 80 260 440 proc 1 visible 1 goaway 0 refcon 7 ditl 128 title "Settings" }
  resource 'DITL' 128 { items {
    button 160 270 180 340 "OK"
    button 160 180 180 250 "Cancel"
    statictext 10 20 26 300 "Name of ^0:"
    edittext 34 23 50 200 "first"
    checkbox 70 20 86 200 "Keep"
    radio 90 20 106 200 "Left"
    user 10 310 60 350
    edittext 120 23 136 200 disabled "second"
    icon 66 300 98 332 128
    picture 110 300 150 350 128
    statictext 150 20 166 100 disabled "Note"
  } }
)rsrc";
// Item numbers start at 1 here, as GetDialogItem takes them. The record's editField, the list's
// leading count and the result of FindDialogItem start at 0, so the tests compare those with, for
// example, kEdit - 1, which is 3.
constexpr DialogItemIndex kOK = 1, kCancel = 2, kStatic = 3, kEdit = 4, kCheck = 5, kRadio = 6, kUser = 7,
                          kSecondEdit = 8, kIcon = 9, kPicture = 10, kNote = 11;

// Turns raw bytes into the text of a hex block for the resource compiler, "0a ff " for the two
// bytes 0x0a and 0xff. The loop variable must be unsigned: as a signed char 0xff would be
// negative, and the shift would index in front of the digits.
std::string Hex(const std::string& bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
    out += ' ';
  }
  return out;
}

// What the user item procedures saw.
struct UserItemCall {
  DialogPtr dialog;
  DialogItemIndex item;
  // The port that was current during the call, or null when UnregisteredUserItem made the entry.
  GrafPtr port;
};
// The procedures are plain functions with no context argument, so they report through this global.
// SetUp clears it, which keeps one test's calls out of the next.
std::vector<UserItemCall> userItemCalls;
// The registered procedure. It asks for the current port itself, so that a test can see whether
// the dialog's port was set before the call.
void RecordUserItem(DialogPtr dialog, DialogItemIndex item) {
  GuestPtr<GrafPort> port;
  GetPort(&port);
  userItemCalls.push_back({dialog, item, port.get()});
}
// This one is never registered, and it records its calls so that an empty list proves it was not
// run.
void UnregisteredUserItem(DialogPtr dialog, DialogItemIndex item) { userItemCalls.push_back({dialog, item, nullptr}); }

// Reads an item's text in two steps, as an application does: the handle first, then the text in
// it. The first step matters for the current edit text item, because GetDialogItem is what stores
// freshly typed text in the handle. The result is a Pascal string, with its length in text[0].
std::string ItemText(DialogPtr dialog, DialogItemIndex n) {
  GuestHandle h;
  GetDialogItem(dialog, n, nullptr, &h, nullptr);
  Str255 text;
  GetDialogItemText(h.get(), text);
  return std::string(reinterpret_cast<char*>(text) + 1, text[0]);
}

// Gives each test a volume with the dialog resources open, a virtual clock that starts at the same
// tick, and helpers that build events and look at pixels.
class DialogManager : public restest::ResourceVolume {
 protected:
  // The base class goes first, since the rest compiles files on its volume and opens a window to
  // record a picture. The clock is virtual so that event times do not depend on the machine.
  void SetUp() override {
    ResourceVolume::SetUp();
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(1000);
    macshim::SetAlertEcho(false);
    macshim::RegisterUserItemProc(RecordUserItem);
    userItemCalls.clear();
    // The icon is 128 bytes of set bits, 32 rows of 4 bytes, so every pixel in it is black and a
    // single sample can tell whether it was drawn.
    Compile("Dialogs.rsrc", std::string(kDialogSource) + "resource 'ICON' 128 { hex \"" + Hex(std::string(128, '\xff')) +
                                "\" }\nresource 'PICT' 128 { hex \"" + Hex(RecordedPicture()) + "\" }\n");
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // resources.
    ASSERT_GT(Open("Dialogs.rsrc", fsRdPerm), 0);
  }

  // A picture that paints its whole 20 by 20 frame black.
  static std::string RecordedPicture() {
    const Rect bounds{20, 20, 60, 60};
    // The window is never shown. It is there to provide a port, because OpenPicture records what
    // is drawn in the current one.
    WindowPtr scratch = NewCWindow(nullptr, &bounds, nullptr, false, documentProc, nullptr, false, 0);
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    MacSetPort(scratch);
    const Rect frame{0, 0, 20, 20};
    PicHandle picture = OpenPicture(&frame);
    PaintRect(&frame);
    ClosePicture();
    // The bytes must be copied out before KillPicture releases the handle.
    std::string bytes(reinterpret_cast<Handle>(picture)->get(), GetHandleSize(reinterpret_cast<Handle>(picture)));
    KillPicture(picture);
    // The earlier port comes back before the window goes away, or the current port would be left
    // pointing at a disposed window. Disposing of the window also keeps it out of the tests'
    // window counts.
    MacSetPort(saved.get());
    DisposeWindow(scratch);
    return bytes;
  }

  // LocalToGlobal works in the current port, so the dialog's port is made current for the
  // conversion and the caller's port is put back afterwards.
  static Point Global(DialogPtr dialog, Point local) {
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    MacSetPort(dialog);
    LocalToGlobal(&local);
    MacSetPort(saved.get());
    return local;
  }
  // Gives the centre in the dialog's local coordinates, vertical first as in Point. For the OK
  // button, 160 270 180 340, that is v 170 and h 305. Pass it through Global before using it in an
  // event.
  static Point Center(DialogPtr dialog, DialogItemIndex n) {
    Rect box;
    GetDialogItem(dialog, n, nullptr, nullptr, &box);
    return Point{SInt16((box.top + box.bottom) / 2), SInt16((box.left + box.right) / 2)};
  }
  // Builds an event stamped with the current tick. The message depends on the kind of event: a
  // character for a key, a window's address for an update or activation.
  static EventRecord Event(EventKind what, UInt32 message, Point where = {0, 0}, EventModifiers modifiers = 0) {
    return EventRecord{what, message, TickCount(), where, modifiers};
  }
  // A click at an item's centre, the mouse already released there.
  static EventRecord ClickOn(DialogPtr dialog, DialogItemIndex n) {
    const Point where = Global(dialog, Center(dialog, n));
    // The mouse is moved as well as the event filled in, because tracking a control follows the
    // mouse and not just the place stored in the event.
    macshim::MoveMouseTo(where);
    return Event(mouseDown, 0, where);
  }
  // Counts the pixels whose low byte is below 0x80. Bottom and right are exclusive, as in
  // QuickDraw, and PortPixel takes h before v, the reverse of Point. The tests compare the count
  // with loose lower limits, so they do not hang on the exact shape of a glyph.
  static int DarkPixels(GrafPtr port, const Rect& r) {
    int dark = 0;
    for (SInt16 v = r.top; v < r.bottom; ++v)
      for (SInt16 h = r.left; h < r.right; ++h)
        if ((PortPixel(port, h, v) & 0xFF) < 0x80) ++dark;
    return dark;
  }
  // A fatal failure in here leaves this helper but not the test that called it, which then carries
  // on and shows further failures.
  void Script(const std::string& text) {
    std::string error;
    ASSERT_TRUE(macshim::SetInputScript(text, &error)) << error;
  }
};

// ---- Dialogs from resources -------------------------------------------------------------------------------

TEST_F(DialogManager, GetNewDialogMakesEveryItemFromTheTemplate) {
  // The window pointer -1 asks for a place in front of all other windows, which the FrontWindow
  // check below relies on.
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  DialogPeek d = reinterpret_cast<DialogPeek>(dialog);
  EXPECT_EQ(+d->window.windowKind, dialogKind);
  EXPECT_EQ(GetWRefCon(dialog), 7);
  EXPECT_TRUE(MacIsWindowVisible(dialog));
  EXPECT_EQ(FrontWindow(), dialog);
  Str255 title;
  GetWTitle(dialog, title);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(title) + 1, title[0]), "Settings");
  EXPECT_EQ(+d->aDefItem, 1);
  EXPECT_EQ(+d->editField, kEdit - 1) << "the first edit text item is the current one";
  ASSERT_NE(d->items.get(), nullptr);
  SInt16 lastIndex;
  // The item list begins with a 16-bit number that is one less than the count of items, so eleven
  // items give 10.
  std::memcpy(&lastIndex, d->items->get(), 2);
  EXPECT_EQ(lastIndex, 10);

  struct Expected {
    DialogItemIndex n;
    DialogItemType type;
    Rect box;
  };
  const Expected expected[] = {
      {kOK, kButtonDialogItem, {160, 270, 180, 340}},        {kCancel, kButtonDialogItem, {160, 180, 180, 250}},
      {kStatic, statText, {10, 20, 26, 300}},                {kEdit, editText, {34, 23, 50, 200}},
      {kCheck, kCheckBoxDialogItem, {70, 20, 86, 200}},      {kRadio, kRadioButtonDialogItem, {90, 20, 106, 200}},
      {kUser, userItem, {10, 310, 60, 350}},                 {kSecondEdit, editText | itemDisable, {120, 23, 136, 200}},
      {kIcon, iconItem, {66, 300, 98, 332}},                 {kPicture, picItem, {110, 300, 150, 350}},
      {kNote, statText | itemDisable, {150, 20, 166, 100}},
  };
  for (const Expected& e : expected) {
    // The type starts at a value no item has, so a call that left it alone would fail the
    // comparison.
    DialogItemType type = -1;
    GuestHandle h;
    Rect box{};
    GetDialogItem(dialog, e.n, &type, &h, &box);
    EXPECT_EQ(type, e.type) << "item " << e.n;
    EXPECT_TRUE(MacEqualRect(&box, &e.box)) << "item " << e.n;
    // This checks both directions at once: the user item must have a null handle, and every other
    // item must have one.
    EXPECT_EQ(h.get() == nullptr, e.n == kUser) << "item " << e.n << ": a user item starts without a procedure";
  }
  // Controls of the dialog's window, by kind, with their titles.
  GuestHandle h;
  const struct {
    DialogItemIndex n;
    SInt16 procID;
    const char* title;
  } controls[] = {{kOK, pushButProc, "OK"}, {kCheck, checkBoxProc, "Keep"}, {kRadio, radioButProc, "Left"}};
  for (const auto& c : controls) {
    GetDialogItem(dialog, c.n, nullptr, &h, nullptr);
    ControlHandle control = reinterpret_cast<ControlHandle>(h.get());
    ASSERT_TRUE(macshim::IsLiveControl(control)) << c.n;
    EXPECT_EQ(macshim::ControlProcID(control), c.procID);
    EXPECT_EQ(control->get()->contrlOwner.get(), dialog);
    Str255 t;
    GetControlTitle(control, t);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(t) + 1, t[0]), c.title);
  }
  // The two buttons, the check box and the radio button are controls. Texts, the icon, the picture
  // and the user item do not add to the count.
  EXPECT_EQ(macshim::CountControls(dialog), 4);
  EXPECT_EQ(ItemText(dialog, kStatic), "Name of ^0:") << "the handle keeps the pattern";
  EXPECT_EQ(ItemText(dialog, kSecondEdit), "second");
  GetDialogItem(dialog, kIcon, nullptr, &h, nullptr);
  EXPECT_EQ(GetHandleSize(h.get()), 128);

  // An item the dialog does not have.
  DialogItemType type = 99;
  // The outputs are filled with junk first, so the checks show that a missing item clears them and
  // does not merely leave them untouched.
  h = reinterpret_cast<Handle>(0x1234);
  Rect box{1, 2, 3, 4};
  GetDialogItem(dialog, 12, &type, &h, &box);
  EXPECT_EQ(type, 0);
  EXPECT_EQ(h.get(), nullptr);
  EXPECT_TRUE(EmptyRect(&box));

  EXPECT_EQ(FindDialogItem(dialog, Center(dialog, kCancel)), kCancel - 1);
  // The dialog is 200 pixels high and 360 wide, so this point lies inside it on the last row,
  // where no item reaches. The answer for a miss is -1, since 0 stands for the first item.
  EXPECT_EQ(FindDialogItem(dialog, Point{199, 5}), -1);

  // The accessors; a window that is no dialog is not taken for one.
  EXPECT_EQ(GetDialogWindow(dialog), dialog);
  EXPECT_EQ(reinterpret_cast<GrafPtr>(GetDialogPort(dialog)), dialog);
  EXPECT_EQ(GetDialogFromWindow(dialog), dialog);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), kEdit);
  TEHandle te = GetDialogTextEditHandle(dialog);
  ASSERT_NE(te, nullptr);
  EXPECT_EQ(te, d->textH.get());
  EXPECT_EQ(+te->get()->teLength, 5);
  const Rect plain{300, 300, 340, 340};
  // An ordinary window passed to the dialog accessors must give null or 0, without its memory
  // being read as a dialog record.
  WindowPtr other = NewCWindow(nullptr, &plain, nullptr, true, documentProc, nullptr, false, 0);
  EXPECT_EQ(GetDialogFromWindow(other), nullptr);
  EXPECT_EQ(GetDialogTextEditHandle(other), nullptr);
  EXPECT_EQ(GetDialogKeyboardFocusItem(other), 0);

  DisposeDialog(dialog);
  EXPECT_FALSE(macshim::IsLiveDialog(dialog));
  EXPECT_FALSE(macshim::IsLiveWindow(dialog));
  // The window that is left is the ordinary one opened above.
  EXPECT_EQ(macshim::WindowCount(), 1);
}

TEST_F(DialogManager, MissingOrDamagedResourcesMakeNoDialogOrOnlyTheWholeItems) {
  // One whole item of 16 bytes: 4 bytes of placeholder, the rectangle 10 20 30 40 with the low
  // byte first, type 8 for static text, length 2 and "ab". The explicit length 8 keeps the zero
  // bytes in the string. The last literal is split because the \x02 escape would otherwise take
  // the letters a and b as further hex digits.
  const std::string one = std::string(4, '\0') + std::string("\x0a\x00\x14\x00\x1e\x00\x28\x00", 8) + "\x08\x02" "ab";
  // List 303 claims ten items with its leading 9 but holds two whole ones and 20 bytes of 0x08.
  // Read as a third item, those use 14 bytes for placeholder, rectangle, type and length; the
  // length says 8 and just 6 bytes are left, so that item is cut off.
  Compile("Damaged.rsrc",
          "resource 'DLOG' 300 { hex \"" + Hex(std::string(10, '\0')) + "\" }\n" +
              "resource 'DLOG' 301 { rect 10 10 100 100 int16 1 int16 1 int16 0 int32 0 int16 301 int8 40 text \"ab\" }\n" +
              "resource 'DLOG' 302 { dialog 10 10 100 100 proc 1 visible 0 goaway 0 refcon 0 ditl 999 title \"x\" }\n" +
              "resource 'DLOG' 303 { dialog 10 10 100 100 proc 1 visible 0 goaway 0 refcon 0 ditl 303 title \"x\" }\n" +
              "resource 'DITL' 303 { int16 9 hex \"" + Hex(one + one + std::string(20, '\x08')) + "\" }\n");
  ASSERT_GT(Open("Damaged.rsrc", fsRdPerm), 0);
  EXPECT_EQ(GetNewDialog(999, nullptr, nullptr), nullptr) << "no template";
  EXPECT_EQ(GetNewDialog(300, nullptr, nullptr), nullptr) << "a template too short";
  EXPECT_EQ(GetNewDialog(301, nullptr, nullptr), nullptr) << "a title running past the end";
  EXPECT_EQ(GetNewDialog(302, nullptr, nullptr), nullptr) << "no item list";
  // The failed attempts must not leave a window behind either.
  EXPECT_EQ(macshim::WindowCount(), 0);

  // Ten items claimed, two whole: the dialog keeps those two and its count says so.
  DialogPtr dialog = GetNewDialog(303, nullptr, nullptr);
  ASSERT_NE(dialog, nullptr);
  SInt16 lastIndex;
  std::memcpy(&lastIndex, reinterpret_cast<DialogPeek>(dialog)->items->get(), 2);
  EXPECT_EQ(lastIndex, 1);
  EXPECT_EQ(ItemText(dialog, 2), "ab");
  DialogItemType type = -1;
  GetDialogItem(dialog, 3, &type, nullptr, nullptr);
  EXPECT_EQ(type, 0);
  // The resource itself was copied, not cut.
  Handle resource = GetResource(FourCharCode("DITL"), 303);
  std::memcpy(&lastIndex, resource->get(), 2);
  EXPECT_EQ(lastIndex, 9);

  // A missing rectangle and a missing item list are refused separately, each with the other
  // argument supplied.
  EXPECT_EQ(NewDialog(nullptr, nullptr, nullptr, true, 1, nullptr, false, 0, NewHandle(2)), nullptr);
  const Rect bounds{10, 10, 50, 50};
  EXPECT_EQ(NewDialog(nullptr, &bounds, nullptr, true, 1, nullptr, false, 0, nullptr), nullptr);
  // The one window is the dialog made from template 303; the two refused calls added none.
  EXPECT_EQ(macshim::WindowCount(), 1);
}

TEST_F(DialogManager, CallerStorageAndWindowsDisposedBehindItsBack) {
  static DialogRecord storage;
  // The storage is filled with a pattern because a caller's memory need not be zero. A field that
  // the Dialog Manager forgot to set would show up as 0x55 bytes.
  std::memset(&storage, 0x55, sizeof storage);
  DialogPtr dialog = GetNewDialog(128, &storage, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_EQ(dialog, reinterpret_cast<DialogPtr>(&storage));
  EXPECT_EQ(+storage.editField, kEdit - 1);
  DisposeDialog(dialog);
  EXPECT_FALSE(macshim::IsLiveDialog(&storage));

  // DisposeWindow on a dialog takes its items along; the Dialog Manager then ignores it.
  DialogPtr second = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(second, nullptr);
  // From here on the pointer is stale. The calls below must recognise that from the Dialog
  // Manager's own knowledge of live dialogs, not by reading the record.
  DisposeWindow(second);
  EXPECT_FALSE(macshim::IsLiveDialog(second));
  DrawDialog(second);
  DisposeDialog(second);
  EXPECT_EQ(GetDialogKeyboardFocusItem(second), 0);
  EXPECT_EQ(macshim::WindowCount(), 0);
}

// ---- Drawing ------------------------------------------------------------------------------------------------

TEST_F(DialogManager, DrawDialogDrawsEveryKindOfItemAndCallsOnlyRegisteredUserItems) {
  ParamText(P(Pascal("Joe")), nullptr, nullptr, nullptr);
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  // A user item has no data handle; its procedure's address travels in the handle argument
  // instead.
  SetDialogItem(dialog, kUser, userItem, reinterpret_cast<Handle>(&RecordUserItem), nullptr);
  DrawDialog(dialog);
  // One user item and one DrawDialog make exactly one call. Drawing before this point could not
  // add any, as the item had no procedure yet.
  ASSERT_EQ(userItemCalls.size(), 1u);
  EXPECT_EQ(userItemCalls[0].dialog, dialog);
  EXPECT_EQ(userItemCalls[0].item, kUser);
  EXPECT_EQ(userItemCalls[0].port, dialog) << "the dialog's port is current";

  EXPECT_GT(DarkPixels(dialog, Rect{10, 20, 26, 300}), 20) << "static text";
  EXPECT_GT(DarkPixels(dialog, Rect{34, 23, 50, 200}), 10) << "edit text";
  // The item's box starts at h 23 and v 34, so 3 pixels out the frame's corner is at h 20 and v
  // 31.
  EXPECT_EQ(PortPixel(dialog, 20, 31) & 0xFF, 0u) << "the edit text's frame, 3 pixels out";
  EXPECT_EQ(PortPixel(dialog, 316, 82) & 0xFF, 0u) << "the icon";
  // The picture's frame is 20 by 20 and the item is 50 wide and 40 high. Unscaled from the top
  // left corner, it would end before h 320 and v 130, so a black pixel at h 325, v 130 shows that
  // it was stretched.
  EXPECT_EQ(PortPixel(dialog, 325, 130) & 0xFF, 0u) << "the picture, scaled to the item";
  EXPECT_GT(DarkPixels(dialog, Rect{160, 270, 180, 340}), 40) << "the OK button";
  EXPECT_GT(DarkPixels(dialog, Rect{70, 20, 86, 200}), 20) << "the check box";
  // The static text shows the parameter text; the same text drawn with the pattern itself differs.
  const int withParameter = DarkPixels(dialog, Rect{10, 20, 26, 300});
  ParamText(P(Pascal("Bartholomew Longname")), nullptr, nullptr, nullptr);
  DrawDialog(dialog);
  EXPECT_GT(DarkPixels(dialog, Rect{10, 20, 26, 300}), withParameter);

  // A procedure that is not registered is never called; nor is nil.
  userItemCalls.clear();
  SetDialogItem(dialog, kUser, userItem, reinterpret_cast<Handle>(&UnregisteredUserItem), nullptr);
  DrawDialog(dialog);
  // A null procedure means that there is nothing to draw for the item, and DrawDialog has to pass
  // over it.
  SetDialogItem(dialog, kUser, userItem, nullptr, nullptr);
  DrawDialog(dialog);
  EXPECT_TRUE(userItemCalls.empty());

  // SetDialogItem takes the type and rectangle too; GetDialogItem gives the procedure back as the handle.
  const Rect moved{100, 100, 110, 110};
  SetDialogItem(dialog, kUser, userItem | itemDisable, reinterpret_cast<Handle>(&RecordUserItem), &moved);
  DialogItemType type;
  GuestHandle h;
  Rect box;
  GetDialogItem(dialog, kUser, &type, &h, &box);
  EXPECT_EQ(type, userItem | itemDisable);
  // The handle is compared as an address and must not be dereferenced, because it holds a function
  // and not a memory block.
  EXPECT_EQ(h.bits(), GuestAddress(reinterpret_cast<const void*>(&RecordUserItem)));
  EXPECT_TRUE(MacEqualRect(&box, &moved));
}

// ---- Item texts and the current edit text item --------------------------------------------------------------

TEST_F(DialogManager, ItemTextsFollowTheEditRecordAndTheCurrentItem) {
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  // The dialog has a single edit record, which serves whichever edit text item is current. The
  // other items keep their text in their handles.
  TEHandle te = GetDialogTextEditHandle(dialog);
  GuestHandle editHandle, secondHandle, staticHandle;
  // The handles are fetched once and used for the whole test, so the checks also show that an item
  // keeps the same handle while its text changes.
  GetDialogItem(dialog, kEdit, nullptr, &editHandle, nullptr);
  GetDialogItem(dialog, kSecondEdit, nullptr, &secondHandle, nullptr);
  GetDialogItem(dialog, kStatic, nullptr, &staticHandle, nullptr);

  // Typing through the record directly: the item's text is brought up to date when read.
  TEKey('!', te);
  EXPECT_EQ(ItemText(dialog, kEdit), "first!");
  EXPECT_EQ(restest::Bytes(editHandle.get()), "first!") << "GetDialogItem stored it in the handle";

  // Setting the current item's text replaces the record's; another item's text only its handle.
  SetDialogItemText(editHandle.get(), P(Pascal("replaced")));
  EXPECT_EQ(+te->get()->teLength, 8);
  EXPECT_EQ(ItemText(dialog, kEdit), "replaced");
  SetDialogItemText(secondHandle.get(), P(Pascal("other")));
  EXPECT_EQ(ItemText(dialog, kSecondEdit), "other");
  // The length is still that of "replaced"; had the record taken the text "other", it would be 5.
  EXPECT_EQ(+te->get()->teLength, 8);
  SetDialogItemText(staticHandle.get(), P(Pascal("Label")));
  EXPECT_EQ(ItemText(dialog, kStatic), "Label");

  // Selecting in the other edit item makes it the current one, its text in the record.
  SelectDialogItemText(dialog, kSecondEdit, 1, 3);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), kSecondEdit);
  EXPECT_EQ(+reinterpret_cast<DialogPeek>(dialog)->editField, kSecondEdit - 1);
  EXPECT_EQ(+te->get()->selStart, 1);
  EXPECT_EQ(+te->get()->selEnd, 3);
  const Rect secondBox{120, 23, 136, 200};
  // The record moves to the new item's box, so that typing appears there.
  EXPECT_TRUE(MacEqualRect(&te->get()->viewRect, &secondBox));
  TEKey('X', te);
  // Characters 1 and 2 of "other", the "th", were selected, and the typed X replaced them.
  EXPECT_EQ(ItemText(dialog, kSecondEdit), "oXer");
  EXPECT_EQ(ItemText(dialog, kEdit), "replaced") << "the first item kept its text";
  // Selecting in an item that is no edit text changes nothing.
  SelectDialogItemText(dialog, kStatic, 0, 2);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), kSecondEdit);

  // Handles no dialog holds: a plain handle is set and read; anything else is left alone.
  Handle loose = NewHandle(0);
  SetDialogItemText(loose, P(Pascal("loose")));
  Str255 text;
  GetDialogItemText(loose, text);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text) + 1, text[0]), "loose");
  static char notAHandle[16];
  GetDialogItemText(reinterpret_cast<Handle>(notAHandle), text);
  // The buffer still held "loose" from the call before, so a length of 0 shows that the text was
  // emptied and not just left alone.
  EXPECT_EQ(text[0], 0);
  SetDialogItemText(reinterpret_cast<Handle>(notAHandle), P(Pascal("x")));
}

// ---- Dialog events ------------------------------------------------------------------------------------------

TEST_F(DialogManager, IsDialogEventTellsDialogEventsFromOthers) {
  // This window lies below and to the right of the dialog, with no overlap, so a click at v 450, h
  // 600 belongs to it alone.
  const Rect plainBounds{400, 500, 500, 700};
  WindowPtr plain = NewCWindow(nullptr, &plainBounds, nullptr, true, documentProc, nullptr, false, 0);
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  // Update and activate events name their window by its guest address in the message.
  const UInt32 dialogBits = GuestAddress(dialog), plainBits = GuestAddress(plain);
  const struct {
    const char* what;
    EventRecord event;
    bool expected;
  } cases[] = {
      {"a click in the front dialog", Event(mouseDown, 0, Global(dialog, Point{100, 100})), true},
      {"a click in another window", Event(mouseDown, 0, Point{450, 600}), false},
      {"a click on the dialog's title bar", Event(mouseDown, 0, Global(dialog, Point{-5, 100})), false},
      {"a key with a dialog in front", Event(keyDown, 'a'), true},
      {"a null event with a dialog in front", Event(nullEvent, 0), true},
      {"the dialog's update", Event(updateEvt, dialogBits), true},
      {"another window's update", Event(updateEvt, plainBits), false},
      {"the dialog's activation", Event(activateEvt, dialogBits, {0, 0}, activeFlag), true},
  };
  for (const auto& c : cases) EXPECT_EQ(IsDialogEvent(&c.event), c.expected) << c.what;
  // The same key was a dialog event in the table above; only the front window has changed, and
  // that decides for keys.
  SelectWindow(plain);
  const EventRecord key = Event(keyDown, 'a');
  EXPECT_FALSE(IsDialogEvent(&key)) << "a key while another window is in front";
  EXPECT_FALSE(IsDialogEvent(nullptr));
}

TEST_F(DialogManager, DialogSelectAnswersEnabledItemsAndEditsText) {
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  TEHandle te = GetDialogTextEditHandle(dialog);
  GuestPtr<GrafPort> which;
  DialogItemIndex hit = -1;

  // The update draws the dialog and empties its update region.
  EventRecord update = Event(updateEvt, GuestAddress(dialog));
  EXPECT_FALSE(DialogSelect(&update, &which, &hit));
  EXPECT_EQ(which.get(), dialog);
  EXPECT_TRUE(EmptyRgn(reinterpret_cast<WindowPeek>(dialog)->updateRgn.get()));
  EXPECT_GT(DarkPixels(dialog, Rect{160, 270, 180, 340}), 40);

  // Activation shows the selection; deactivation hides it.
  EventRecord activate = Event(activateEvt, GuestAddress(dialog), {0, 0}, activeFlag);
  DialogSelect(&activate, &which, &hit);
  EXPECT_NE(+te->get()->active, 0);
  // Without activeFlag the same record means deactivation.
  activate.modifiers = 0;
  DialogSelect(&activate, &which, &hit);
  EXPECT_EQ(+te->get()->active, 0);

  struct Click {
    DialogItemIndex item;
    bool answered;
  };
  for (Click c : {Click{kOK, true}, Click{kCheck, true}, Click{kStatic, true}, Click{kNote, false},
                  Click{kUser, true}, Click{kIcon, true}}) {
    // Reset for each click, so that an answer left by the previous one cannot pass for this one. A
    // disabled item must leave the -1 in place.
    hit = -1;
    EventRecord click = ClickOn(dialog, c.item);
    EXPECT_EQ(DialogSelect(&click, &which, &hit), c.answered) << "item " << c.item;
    EXPECT_EQ(hit, c.answered ? c.item : -1) << "item " << c.item;
  }
  // A check box does not change its own value; the application does.
  GuestHandle check;
  GetDialogItem(dialog, kCheck, nullptr, &check, nullptr);
  EXPECT_EQ(GetControlValue(reinterpret_cast<ControlHandle>(check.get())), 0);

  // Keys go into the current edit text item.
  for (char c : std::string("xy")) {
    // The cast through UInt8 keeps a character above 127 from being sign-extended into the upper
    // bits of the message.
    EventRecord key = Event(keyDown, UInt8(c));
    hit = -1;
    EXPECT_TRUE(DialogSelect(&key, &which, &hit));
    EXPECT_EQ(hit, kEdit);
  }
  EXPECT_EQ(ItemText(dialog, kEdit), "firstxy");
  EventRecord command = Event(keyDown, 'c', {0, 0}, cmdKey);
  EXPECT_FALSE(DialogSelect(&command, &which, &hit)) << "command keys are the application's";
  EXPECT_EQ(ItemText(dialog, kEdit), "firstxy");

  // Tab moves to the next edit text item, its text selected; keys there edit it but a disabled item
  // answers nothing.
  EventRecord tab = Event(keyDown, '\t');
  EXPECT_FALSE(DialogSelect(&tab, &which, &hit));
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), kSecondEdit);
  EXPECT_EQ(+te->get()->selStart, 0);
  // The whole of "second", 6 characters, is selected, which is why the z typed next replaces all
  // of it.
  EXPECT_EQ(+te->get()->selEnd, 6);
  EventRecord z = Event(keyDown, 'z');
  hit = -1;
  EXPECT_FALSE(DialogSelect(&z, &which, &hit));
  EXPECT_EQ(hit, -1);
  EXPECT_EQ(ItemText(dialog, kSecondEdit), "z");
  DialogSelect(&tab, &which, &hit);
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), kEdit) << "round to the first";

  // A click in the other edit item makes it the current one and places the caret.
  EventRecord click = ClickOn(dialog, kSecondEdit);
  EXPECT_FALSE(DialogSelect(&click, &which, &hit));
  EXPECT_EQ(GetDialogKeyboardFocusItem(dialog), kSecondEdit);
  // An empty selection is a caret. Its exact position is not checked, since that depends on the
  // widths of the glyphs.
  EXPECT_EQ(+te->get()->selStart, +te->get()->selEnd);
}

TEST_F(DialogManager, ScriptedModalDialogTypesIntoTheEditItemAndClicksOK) {
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  // The button's centre is v 170, h 305 in the dialog, whose top left corner is at 60, 80, so the
  // global point is v 230, h 385. The script takes h first.
  const Point ok = Global(dialog, Center(dialog, kOK));
  const std::string at = " " + std::to_string(ok.h) + " " + std::to_string(ok.v) + "\n";
  // Four keys reach the edit item, the delete among them, so four answers come before OK. The b is
  // typed and removed again, which turns "first" into "firstac".
  Script("5 key a\n2 key b\n2 key delete\n2 key c\n3 move" + at + "2 down\n4 up\n");
  // As an application does: ModalDialog again after each item, until OK or Cancel. Every key typed into
  // the enabled edit text item answers that item.
  std::vector<DialogItemIndex> hits;
  DialogItemIndex hit = -1;
  do {
    ModalDialog(nullptr, &hit);
    // The loop stops after ten answers, so a dialog that never reports OK or Cancel fails the
    // comparison below and does not keep the test running.
    hits.push_back(hit);
  } while (hit != kOK && hit != kCancel && hits.size() < 10);
  EXPECT_EQ(hits, (std::vector<DialogItemIndex>{kEdit, kEdit, kEdit, kEdit, kOK}));
  EXPECT_EQ(ItemText(dialog, kEdit), "firstac");
  EXPECT_FALSE(macshim::InputScriptPending());
  EXPECT_TRUE(EmptyRgn(reinterpret_cast<WindowPeek>(dialog)->updateRgn.get())) << "it drew the dialog";
  EXPECT_GT(DarkPixels(dialog, Rect{34, 23, 50, 200}), 10);
  // The mouse-up belonged to the button's tracking.
  EventRecord event;
  // If the mouse-up were still in the queue, the application would receive a release for a click
  // it never saw.
  EXPECT_FALSE(GetNextEvent(mDownMask | mUpMask | keyDownMask, &event));
}

TEST_F(DialogManager, ModalDialogAnswersTheDefaultForReturnAndWhenNoInputIsLeft) {
  const Rect plainBounds{400, 500, 500, 700};
  WindowPtr plain = NewCWindow(nullptr, &plainBounds, nullptr, true, documentProc, nullptr, false, 0);
  DialogPtr dialog = GetNewDialog(128, nullptr, reinterpret_cast<WindowPtr>(-1L));
  ASSERT_NE(dialog, nullptr);
  DialogItemIndex hit = -1;
  // No script is set, so ModalDialog has to return by itself with the default item, or the test
  // would wait forever.
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, kOK) << "nothing left that could answer";

  // The default is changed so that the answer to Return must come from aDefItem; a fixed item 1
  // would no longer pass.
  reinterpret_cast<DialogPeek>(dialog)->aDefItem = kCancel;
  Script("2 key return\n");
  hit = -1;
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, kCancel);
  EXPECT_EQ(ItemText(dialog, kEdit), "first") << "Return was not typed";

  // A click outside the dialog does not end it; the click on Cancel does. The other window's update event waits for the application.
  const Rect corner{0, 0, 10, 10};
  // This makes an update event for the other window pending while the modal dialog runs.
  InvalWindowRect(plain, &corner);
  const Point cancel = Global(dialog, Center(dialog, kCancel));
  // The first click, at h 600 and v 450, falls in the ordinary window. The second is on Cancel,
  // whose centre is h 295, v 230 on the screen.
  Script("2 down 600 450\n2 up\n2 move " + std::to_string(cancel.h) + " " + std::to_string(cancel.v) +
         "\n2 down\n2 up\n");
  hit = -1;
  ModalDialog(nullptr, &hit);
  EXPECT_EQ(hit, kCancel);
  EventRecord event;
  // ModalDialog must neither consume this update nor let it hold up the dialog's own events.
  ASSERT_TRUE(GetNextEvent(updateMask, &event));
  EXPECT_EQ(+event.message, GuestAddress(plain));

  // Without a dialog shown there is nothing to answer.
  DisposeDialog(dialog);
  hit = -1;
  ModalDialog(nullptr, &hit);
  // The ordinary window is still open, but it is no dialog, so ModalDialog returns at once and
  // leaves the item number as it was.
  EXPECT_EQ(hit, -1);
}

}  // namespace
