// Drawing a dialog's items in its port: controls by their definitions, static texts with the parameter
// texts put in, edit texts in a frame 3 pixels outside their rectangle (the current one through the
// TextEdit record, with its selection), icons, pictures, and user items through their procedures. An
// alert's default button gets a thick rounded outline 4 pixels outside it.
//
// A user item's procedure runs only when it is a registered native procedure; it may run object code
// that changes or disposes of the dialog, so the dialog is looked up again after each one.
#include <algorithm>

#include "macshim/controls/Controls.h"
#include "macshim/dialogs/DialogsInternal.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "win/trace.h"

namespace macshim::dialogs {
namespace {

std::vector<uintptr_t> userItemProcs;

constexpr SInt16 kEditFrameGap = 3;
constexpr SInt16 kOutlineGap = 4;
constexpr SInt16 kOutlinePen = 3;
constexpr SInt16 kOutlineCorner = 16;

// The dialog's port made current with a plain pen; the port, the pen and the colours are put back when
// it goes.
class DialogPort {
 public:
  explicit DialogPort(DialogPtr dialog) {
    GetPort(&saved_);
    MacSetPort(dialog);
    GetPenState(&pen_);
    GetForeColor(&fore_);
    GetBackColor(&back_);
    PenNormal();
    ForeColor(blackColor);
    BackColor(whiteColor);
  }
  ~DialogPort() {
    RGBForeColor(&fore_);
    RGBBackColor(&back_);
    SetPenState(&pen_);
    MacSetPort(saved_.get());
  }
  DialogPort(const DialogPort&) = delete;
  DialogPort& operator=(const DialogPort&) = delete;

 private:
  GuestPtr<GrafPort> saved_;
  PenState pen_;
  RGBColor fore_, back_;
};

bool LiveHandle(Handle h) { return h && IsValidHandle(h) && *h; }

void DrawText(const std::string& text, const Rect& box) {
  TETextBox(text.data(), Size(text.size()), &box, teJustLeft);
}

void DrawOutline(const Rect& button) {
  Rect outline = button;
  MacInsetRect(&outline, -kOutlineGap, -kOutlineGap);
  PenSize(kOutlinePen, kOutlinePen);
  FrameRoundRect(&outline, kOutlineCorner, kOutlineCorner);
  PenNormal();
}

void DrawEditText(DialogState& state, DialogItemIndex n, const ItemEntry& entry) {
  Rect frame = entry.box;
  MacInsetRect(&frame, -kEditFrameGap, -kEditFrameGap);
  MacFrameRect(&frame);
  if (n == EditItem(state))
    TEUpdate(&entry.box, EditRecord(state));
  else
    DrawText(HandleText(entry.handle.get()), entry.box);
}

void DrawIcon(DialogState& state, DialogItemIndex n, const ItemEntry& entry) {
  Handle icon = entry.handle.get();
  CIconHandle made = state.madeIcons.size() >= size_t(n) ? state.madeIcons[size_t(n - 1)] : nullptr;
  if (made && reinterpret_cast<Handle>(made) == icon)
    PlotCIcon(&entry.box, made);
  else if (LiveHandle(icon))
    PlotIcon(&entry.box, icon);
}

// The stop, note or caution icon: its 'ICON', or else its 'ICN#' or 'cicn'; nothing when there is none.
void DrawAlertIcon(const DialogState& state) {
  if (state.alertIcon == kNoAlertIcon) return;
  const Rect box{10, 20, 42, 52};
  if (Handle icon = GetResource(FourCharCode("ICON"), state.alertIcon))
    PlotIcon(&box, icon);
  else
    PlotIconID(&box, kAlignNone, kTransformNone, state.alertIcon);
}

void CallUserItem(DialogState& state, DialogItemIndex n, const ItemEntry& entry) {
  const uint32_t bits = entry.handle.bits();
  if (!bits) return;
  if (!IsUserItemProc(bits)) {
    Trace(TraceChannel::dialogs, "DrawDialog: user item %d's procedure %08X is not a native procedure; not called", n,
          bits);
    return;
  }
  reinterpret_cast<UserItemProcPtr>(static_cast<uintptr_t>(bits))(AsDialog(state), n);
}

}  // namespace

bool IsUserItemProc(uint32_t bits) {
  return std::find(userItemProcs.begin(), userItemProcs.end(), uintptr_t(bits)) != userItemProcs.end();
}

void DrawItem(DialogState& state, DialogItemIndex n) {
  const ItemEntry* found = Item(state, n);
  if (!found) return;
  const ItemEntry entry = *found;
  DialogPort port(AsDialog(state));
  const UInt8 kind = KindOf(entry);
  if (IsControlKind(kind)) {
    ControlHandle control = reinterpret_cast<ControlHandle>(entry.handle.get());
    if (IsLiveControl(control)) Draw1Control(control);
    if (state.alert && n == state.record->aDefItem) DrawOutline(entry.box);
  } else if (kind == statText) {
    DrawText(Substitute(HandleText(entry.handle.get())), entry.box);
  } else if (kind == editText) {
    DrawEditText(state, n, entry);
  } else if (kind == iconItem) {
    DrawIcon(state, n, entry);
  } else if (kind == picItem) {
    Handle picture = entry.handle.get();
    if (LiveHandle(picture)) DrawPicture(reinterpret_cast<PicHandle>(picture), &entry.box);
  } else if (kind == userItem) {
    CallUserItem(state, n, entry);
  }
}

void UpdateDialog(DialogState& state) {
  WindowRecord& window = state.record->window;
  if (!window.visible || EmptyRgn(window.updateRgn.get())) return;
  const DialogPtr dialog = AsDialog(state);
  BeginUpdate(dialog);
  DrawDialog(dialog);
  EndUpdate(dialog);
}

}  // namespace macshim::dialogs

namespace macshim {
void RegisterUserItemProc(UserItemProcPtr proc) {
  const uintptr_t bits = reinterpret_cast<uintptr_t>(proc);
  if (proc && bits < kGuestWindowEnd && !dialogs::IsUserItemProc(uint32_t(bits)))
    dialogs::userItemProcs.push_back(bits);
}
}  // namespace macshim

using namespace macshim::dialogs;

void DrawDialog(DialogPtr theDialog) {
  if (DialogState* state = Find(theDialog)) {
    DialogPort port(theDialog);
    DrawAlertIcon(*state);
  }
  for (DialogItemIndex n = 1;; ++n) {
    DialogState* state = Find(theDialog);
    if (!state || n > ItemCount(*state)) return;
    DrawItem(*state, n);
  }
}
