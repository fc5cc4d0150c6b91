// The file chooser: its dialog (items numbered as below), the folder's entries, the script's steps and
// the event loop that reads the mouse and keyboard of the desktop.
//
// Items: 1 OK, 2 Cancel, 3 the folder pop-up, 4 the list (a user item drawn through the List Manager),
// 5 the type pop-up, 6 and 7 the name's label and field (put-file dialogs; empty static texts otherwise),
// then the extra items in the caller's order. The listener owns the extra items' state: after every step
// the dialog shows what it says.
#include "macshim/navigation/FileChooser.h"

#include <strings.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <memory>

#include "macshim/controls/Controls.h"
#include "macshim/dialogs/DialogsInternal.h"
#include "macshim/events/Events.h"
#include "macshim/files/MacRoman.h"
#include "macshim/lists/Lists.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/quickdraw/Screen.h"
#include "win/trace.h"

namespace macshim {
namespace {

namespace fs = std::filesystem;

// Each value is the place BuildItems gives the item, so its appends must keep this order. Extra i
// of the request is item kFirstExtra + i: the third one is item 10.
enum : DialogItemIndex { kOK = 1, kCancel = 2, kFolderItem = 3, kListItem = 4, kTypeItem = 5, kNameLabel = 6,
                         kNameField = 7, kFirstExtra = 8 };
constexpr SInt16 kMargin = 10, kPopUpHeight = 20, kListHeight = 192, kButtonWidth = 72, kButtonHeight = 20;
constexpr SInt16 kScrollBarWidth = 16, kMinimumWidth = 460, kRowHeight = 16;
constexpr SInt16 kMessageAlert = 1900, kQuestionAlert = 1901;
constexpr MenuID kPopUpMenuID = 1900;
// Entry counts and row numbers are cast to SInt16 for the List Manager, so this limit must stay
// below 32768.
constexpr size_t kMostEntries = 5000;
constexpr UInt8 kEscapeCharCode = 0x1B, kEnterCharCode = 0x03, kUpArrow = 0x1E, kDownArrow = 0x1F;

// Holds what outlives a single chooser: scripts waiting for later choosers, the number of runs,
// and the last request and item values for callers to read back.
struct ScriptState {
  std::deque<std::vector<ChooserStep>> runs;
  int run = 0;
  win::ChooserRequest last;
  std::map<int, int> lastValues;
};
ScriptState& Script() {
  static ScriptState state;
  return state;
}

// All rectangles are in the dialog's local coordinates. The type and name rectangles stay empty
// when the request has no filters or isn't a put-file one.
struct Layout {
  SInt16 width, height;
  Rect folder, list, type, nameLabel, nameField, ok, cancel;
  SInt16 extrasTop;
};

// Height comes before width in the arguments, matching Rect's top, left, bottom, right. At(10, 10,
// 20, 440) gives {10, 10, 30, 450}.
Rect At(SInt16 top, SInt16 left, SInt16 height, SInt16 width) {
  return Rect{top, left, SInt16(top + height), SInt16(left + width)};
}

// Walks y down the dialog, one row at a time. With no filters, extras or name field the width is
// 460, the folder pop-up spans 10 to 30, the list 38 to 230, the buttons start at 238 and the
// height is 268.
Layout LayoutFor(const win::ChooserRequest& request) {
  Layout l{};
  SInt16 extrasWidth = 0;
  for (const win::ChooserItem& item : request.extras) extrasWidth = std::max<SInt16>(extrasWidth, SInt16(item.left + item.width));
  l.width = std::max<SInt16>(kMinimumWidth, SInt16(extrasWidth + 2 * kMargin));
  const SInt16 inner = SInt16(l.width - 2 * kMargin);
  SInt16 y = kMargin;
  l.folder = At(y, kMargin, kPopUpHeight, inner);
  y = SInt16(y + kPopUpHeight + 8);
  // The list's rectangle leaves out its scroll bar, which lies just to the right. Framing, erasing
  // and hit testing each add kScrollBarWidth back.
  l.list = At(y, kMargin, kListHeight, SInt16(inner - kScrollBarWidth));
  y = SInt16(y + kListHeight + 8);
  l.type = request.filters.empty() ? Rect{} : At(y, kMargin, kPopUpHeight, inner);
  if (!request.filters.empty()) y = SInt16(y + kPopUpHeight + 8);
  if (request.putFile) {
    l.nameLabel = At(SInt16(y + 2), kMargin, 16, 50);
    l.nameField = At(y, SInt16(kMargin + 56), 16, SInt16(inner - 60));
    y = SInt16(y + 16 + 10);
  }
  l.extrasTop = y;
  y = SInt16(y + request.extrasHeight);
  l.ok = At(y, SInt16(l.width - kMargin - kButtonWidth), kButtonHeight, kButtonWidth);
  l.cancel = At(y, SInt16(l.width - 2 * kMargin - 2 * kButtonWidth), kButtonHeight, kButtonWidth);
  l.height = SInt16(y + kButtonHeight + kMargin);
  return l;
}

// The dialog's place on the screen: centred, a third of the way down.
Rect BoundsOf(const Layout& layout) {
  const Rect screen = ScreenRect();
  const SInt16 left = SInt16((screen.left + screen.right - layout.width) / 2);
  // On a 640 by 480 screen a dialog 268 high gets top (480 - 268) / 3 = 70. One 400 high would get
  // 26, so the minimum of 40 below the screen's top applies.
  const SInt16 top = SInt16(std::max<int>(screen.top + 40, (screen.top + screen.bottom - layout.height) / 3));
  return At(top, left, layout.height, layout.width);
}

// Gives the MacRoman form of a name, for display. If any character has no MacRoman form, the whole
// text falls back to ASCII: a lead byte becomes '?' and its continuation bytes are dropped, so
// each multi-byte character shows as one '?'.
std::string ShownName(const std::string& utf8) {
  std::string mac;
  if (Utf8ToMacRoman(utf8, &mac)) return mac;
  std::string out;
  for (unsigned char c : utf8) out += c < 0x80 ? char(c) : (c >= 0xC0 ? '?' : '\0');
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

// Expects MacRoman text. Line feeds become carriage returns, the Mac's line break, and anything
// past 255 bytes is cut because the length must fit in the first byte.
void PascalText(const std::string& text, Str255 out) {
  std::string mac = text;
  std::replace(mac.begin(), mac.end(), '\n', '\r');
  out[0] = UInt8(std::min<size_t>(mac.size(), 255));
  std::memcpy(out + 1, mac.data(), out[0]);
}

struct Entry {
  std::string name;  // as on disk
  bool folder;
};

class Chooser;
// The user item's drawing procedure gets just a dialog and an item number, so this pointer leads
// it back to the object. Open sets it and the destructor clears it.
Chooser* openChooser = nullptr;
void DrawListItem(DialogPtr dialog, DialogItemIndex item);

// One run of the dialog. Open must succeed before Run is called. Script steps and live input end
// in the same handlers, which update name_, folder_ and filter_, and TryOK turns these into an
// answer.
class Chooser {
 public:
  // The request is copied, but the listener is kept as a pointer and must outlive the chooser.
  Chooser(const win::ChooserRequest& request, win::ChooserListener* listener)
      : request_(request), listener_(listener), layout_(LayoutFor(request)), filter_(request.filterIndex) {
    // An index out of range becomes 0, even when there are no filters at all, so code that indexes
    // the filters must first check that the list isn't empty.
    if (filter_ < 0 || size_t(filter_) >= request_.filters.size()) filter_ = 0;
    // Each chooser takes one queued script, the oldest, and takes it here, before it is known
    // whether the dialog can be opened.
    if (!Script().runs.empty()) {
      script_.assign(Script().runs.front().begin(), Script().runs.front().end());
      Script().runs.pop_front();
    }
  }
  ~Chooser() {
    // The list goes first because it draws in the dialog's window and its scroll bar is a control
    // there; disposing of the window takes its controls with it.
    if (list_) LDispose(list_);
    if (dialog_) DisposeDialog(dialog_);
    if (openChooser == this) openChooser = nullptr;
  }

  bool Open() {
    Handle items = BuildItems();
    if (!items) return false;
    const Rect bounds = BoundsOf(layout_);
    Str255 title;
    PascalText(ShownName(request_.title.empty() ? (request_.putFile ? "Save" : "Open") : request_.title), title);
    // The pointer with all bits set asks for a window in front of all others. On success the
    // dialog owns the item list; on failure it still has to be disposed of here.
    dialog_ = NewDialog(nullptr, &bounds, title, true, movableDBoxProc, reinterpret_cast<WindowPtr>(~uintptr_t(0)),
                        false, 0, items);
    if (!dialog_) {
      DisposeHandle(items);
      return false;
    }
    openChooser = this;
    dialogs::Find(dialog_)->record->aDefItem = kOK;
    RegisterUserItemProc(&DrawListItem);
    // BuildItems made the list item without a procedure. For a user item the handle field carries
    // the drawing procedure, so it is put in now that openChooser is set.
    SetDialogItem(dialog_, kListItem, userItem, reinterpret_cast<Handle>(&DrawListItem), &layout_.list);
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    MacSetPort(dialog_);
    // Starts with no rows and one column; Refill adds the rows. A cell is as wide as the list, and
    // 192 / 16 shows 12 rows at once.
    const ListBounds bounds0{0, 0, 0, 1};
    const Point cellSize{kRowHeight, SInt16(layout_.list.right - layout_.list.left)};
    list_ = LNew(&layout_.list, &bounds0, cellSize, 0, dialog_, true, false, false, true);
    MacSetPort(saved.get());
    if (!list_) return false;
    (*list_)->selFlags = lOnlyOne;
    // Needs list_, since filling the folder writes its cells. This also asks the listener's Offers
    // about files before Opened has been called.
    ShowFolder(request_.folder);
    // Selected without a notice, so the listener hears of no selection before Opened.
    if (!request_.name.empty()) SelectName(request_.name, false);
    if (request_.putFile) SelectDialogItemText(dialog_, kNameField, 0, 32767);
    listener_->Opened();
    SyncExtras();
    return true;
  }

  // Each pass takes one source, in this order: the listener's wish to end, the next script step,
  // then live input. TryOK can refuse an end with OK, and then the loop goes on.
  void Run(win::ChooserAnswer* answer) {
    for (;;) {
      bool ok = false;
      if (listener_->EndRequested(&ok)) {
        if (!ok || TryOK()) break;
        continue;
      }
      if (!script_.empty()) {
        const ChooserStep step = script_.front();
        script_.pop_front();
        if (Apply(step)) break;
        SyncExtras();
        continue;
      }
      if (HandleInput()) break;
      SyncExtras();
    }
    // Reads the controls, so it must run while the dialog still exists. After a cancel ok_ is
    // false and chosen_ is empty, but the filter in use is still reported.
    RecordValues();
    answer->ok = ok_;
    answer->path = chosen_;
    answer->filterIndex = filter_;
  }

  void DrawList() {
    Rect frame = layout_.list;
    frame.right = SInt16(frame.right + kScrollBarWidth);
    MacInsetRect(&frame, -1, -1);
    MacFrameRect(&frame);
    // The dialog is visible before LNew has run, so a draw can come while there is no list yet.
    if (list_) LUpdate(dialog_->visRgn, list_);
  }

  DialogPtr Dialog() const { return dialog_; }

 private:
  // ---- The dialog ----
  Handle BuildItems() {
    Handle items = dialogs::NewItemList();
    if (!items) return nullptr;
    using dialogs::AppendItem;
    AppendItem(items, layout_.ok, kButtonDialogItem, "OK");
    AppendItem(items, layout_.cancel, kButtonDialogItem, "Cancel");
    AppendItem(items, layout_.folder, kButtonDialogItem, "");
    AppendItem(items, layout_.list, userItem, "");
    // An absent type pop-up or name field still gets an empty static text, which keeps the later
    // item numbers fixed.
    if (request_.filters.empty())
      AppendItem(items, Rect{}, statText | itemDisable, "");
    else
      AppendItem(items, layout_.type, kButtonDialogItem, ShownName(request_.filters[size_t(filter_)].label));
    AppendItem(items, layout_.nameLabel, statText | itemDisable, request_.putFile ? "Name:" : "");
    if (request_.putFile)
      AppendItem(items, layout_.nameField, editText, "");
    else
      AppendItem(items, Rect{}, statText | itemDisable, "");
    for (const win::ChooserItem& item : request_.extras) {
      const Rect box = At(SInt16(layout_.extrasTop + item.top), SInt16(kMargin + item.left), SInt16(item.height),
                          SInt16(item.width));
      AppendItem(items, box, ItemType(item.kind), ShownName(item.text));
    }
    return items;
  }

  static UInt8 ItemType(win::ChooserItemKind kind) {
    switch (kind) {
      case win::ChooserItemKind::Button: return kButtonDialogItem;
      case win::ChooserItemKind::CheckBox: return kCheckBoxDialogItem;
      case win::ChooserItemKind::EditText: return editText;
      case win::ChooserItemKind::StaticText: break;
    }
    // itemDisable keeps the dialog from reporting clicks on plain text as hits.
    return statText | itemDisable;
  }

  ControlHandle ControlOf(DialogItemIndex n) const {
    DialogItemType type = 0;
    GuestHandle handle;
    Rect box;
    GetDialogItem(dialog_, n, &type, &handle, &box);
    // The top bit of the type is the disable flag and is masked off. Controls are types 4 to 7: a
    // disabled check box, 133, masks to 5 and counts, while static text (8) and edit text (16)
    // give nil.
    return (type & 0x7F) >= ctrlItem && (type & 0x7F) <= ctrlItem + resCtrl ? reinterpret_cast<ControlHandle>(handle.get())
                                                                            : nullptr;
  }
  std::string ItemText(DialogItemIndex n) const {
    GuestHandle handle;
    GetDialogItem(dialog_, n, nullptr, &handle, nullptr);
    Str255 text;
    GetDialogItemText(handle, text);
    return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
  }
  void SetItemText(DialogItemIndex n, const std::string& mac) {
    // SyncExtras comes here after every step, so unchanged text is left alone; setting it again
    // would disturb the field the user is typing in.
    if (ItemText(n) == mac) return;
    GuestHandle handle;
    GetDialogItem(dialog_, n, nullptr, &handle, nullptr);
    Str255 text;
    PascalText(mac, text);
    SetDialogItemText(handle, text);
  }
  // Takes UTF-8 and converts it, unlike SetItemText, which expects MacRoman.
  void SetButtonTitle(DialogItemIndex n, const std::string& title) {
    ControlHandle control = ControlOf(n);
    if (!control) return;
    Str255 text;
    PascalText(ShownName(title), text);
    SetControlTitle(control, text);
  }

  // The extra items show what the listener holds.
  void SyncExtras() {
    for (size_t i = 0; i < request_.extras.size(); ++i) {
      const win::ChooserItem& item = request_.extras[i];
      const DialogItemIndex n = DialogItemIndex(kFirstExtra + i);
      if (item.kind == win::ChooserItemKind::CheckBox) {
        ControlHandle control = ControlOf(n);
        const SInt16 value = SInt16(listener_->ItemValue(item.id));
        // A control's value is held to its maximum, so the maximum must be raised before the mixed
        // value can be set. The value is then set just when it differs, which spares a redraw on
        // each pass.
        if (control && GetControlMaximum(control) < kControlCheckBoxMixedValue)
          SetControlMaximum(control, kControlCheckBoxMixedValue);
        if (control && GetControlValue(control) != value) SetControlValue(control, value);
      } else if (item.kind == win::ChooserItemKind::EditText) {
        SetItemText(n, ShownName(listener_->ItemText(item.id)));
      }
    }
  }

  // Keyed by the request's item ids, not by dialog item numbers. Edit and static texts have no
  // control, so they leave no entry.
  void RecordValues() {
    Script().lastValues.clear();
    for (size_t i = 0; i < request_.extras.size(); ++i)
      if (ControlHandle control = ControlOf(DialogItemIndex(kFirstExtra + i)))
        Script().lastValues[request_.extras[i].id] = GetControlValue(control);
  }

  // ---- The folder, its entries and the selection ----
  void ShowFolder(const std::string& path) {
    std::error_code error;
    // An empty path means the current directory. A path that can't be resolved or isn't a
    // directory falls back there too, and the error-code forms keep a bad path from throwing.
    fs::path folder = fs::weakly_canonical(fs::path(path.empty() ? "." : path), error);
    if (error || !fs::is_directory(folder, error)) folder = fs::current_path(error);
    folder_ = folder.string();
    SetButtonTitle(kFolderItem, folder_ == "/" ? "/" : folder.filename().string());
    Refill();
  }

  // Names starting with a dot are hidden. Folders skip both the filter and the listener, so the
  // user can always move through them. A filter without patterns lets every file through to the
  // listener.
  bool Shown(const fs::directory_entry& entry) const {
    const std::string name = entry.path().filename().string();
    if (name.empty() || name[0] == '.') return false;
    std::error_code error;
    if (entry.is_directory(error)) return true;
    if (!request_.filters.empty()) {
      const win::ChooserFilter& filter = request_.filters[size_t(filter_)];
      bool matched = filter.patterns.empty();
      for (const std::string& pattern : filter.patterns) matched = matched || win::MatchesPattern(name, pattern);
      if (!matched) return false;
    }
    return listener_->Offers(entry.path().string(), filter_);
  }

  void Refill() {
    entries_.clear();
    std::error_code error;
    for (fs::directory_iterator it(folder_, fs::directory_options::skip_permission_denied, error), end;
         !error && it != end; it.increment(error)) {
      if (!Shown(*it)) continue;
      // Counts entries that passed Shown, and stops before the sort, so which ones are kept
      // depends on the order the directory gives them in.
      if (entries_.size() == kMostEntries) {
        Trace(TraceChannel::dialogs, "file chooser: %s holds more than %zu entries; the rest are not shown",
              folder_.c_str(), kMostEntries);
        break;
      }
      std::error_code kind;
      entries_.push_back({it->path().filename().string(), it->is_directory(kind)});
    }
    // Folders come first, then names without regard to case. From here on row i of the list is
    // entries_[i], and the selection code relies on that.
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
      if (a.folder != b.folder) return a.folder;
      return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
    });
    // Drawing is off while the rows are replaced, so the list isn't redrawn for each cell. A count
    // of 0 in LDelRow deletes every row, and the selection with them.
    LSetDrawingMode(false, list_);
    LDelRow(0, 0, list_);
    LAddRow(SInt16(entries_.size()), 0, list_);
    for (size_t i = 0; i < entries_.size(); ++i) {
      // The slash marks a folder on screen only; entries_ keeps the name without it, so lookups go
      // through entries_ and not the cell text.
      const std::string shown = ShownName(entries_[i].name) + (entries_[i].folder ? "/" : "");
      LSetCell(shown.data(), SInt16(std::min<size_t>(shown.size(), 255)), Cell{SInt16(i), 0}, list_);
    }
    LSetDrawingMode(true, list_);
    InvalidateList();
  }

  void InvalidateList() {
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    // EraseRect draws in the current port, so the dialog must be current here. The new rows appear
    // when the invalid area is next updated.
    MacSetPort(dialog_);
    Rect r = layout_.list;
    r.right = SInt16(r.right + kScrollBarWidth);
    MacInsetRect(&r, -1, -1);
    EraseRect(&r);
    InvalWindowRect(dialog_, &r);
    MacSetPort(saved.get());
  }

  // An exact match wins over one that differs in case, so a folder holding both "README" and
  // "readme" can give either. Otherwise the first such row in list order is taken.
  int FindEntry(const std::string& name) const {
    for (size_t i = 0; i < entries_.size(); ++i)
      if (entries_[i].name == name) return int(i);
    for (size_t i = 0; i < entries_.size(); ++i)
      if (strcasecmp(entries_[i].name.c_str(), name.c_str()) == 0) return int(i);
    return -1;
  }

  // Selects the entry of that name (or takes the name as typed when there is none), and tells the listener.
  void SelectName(const std::string& text, bool notify = true) {
    std::string name = text;
    // A name with a slash changes folder first: "/tmp/a.txt" shows /tmp and then selects "a.txt".
    if (text.find('/') != std::string::npos) {
      const fs::path path(text);
      ShowFolder(path.parent_path().string());
      name = path.filename().string();
    }
    Cell cell{0, 0};
    // Clears what was selected before, moving to the next cell each time so that the search
    // doesn't start over.
    while (LGetSelect(true, &cell, list_)) {
      LSetSelect(false, cell, list_);
      if (!LNextCell(true, true, &cell, list_)) break;
    }
    const int row = FindEntry(name);
    if (row >= 0) {
      // Takes the spelling on disk, since the match may have ignored case.
      name = entries_[size_t(row)].name;
      LSetSelect(true, Cell{SInt16(row), 0}, list_);
      LAutoScroll(list_);
    }
    name_ = name;
    // Selecting a folder leaves the name field as it is, so a file name already typed survives
    // moving between folders.
    if (request_.putFile && !(row >= 0 && entries_[size_t(row)].folder)) SetItemText(kNameField, ShownName(name));
    if (notify) listener_->SelectionChanged(name_);
  }

  // The list's selection after a click or an arrow key.
  void TakeListSelection() {
    Cell cell{0, 0};
    // With nothing selected, as after a click in an empty list, the earlier name_ stays.
    if (!LGetSelect(true, &cell, list_) || size_t(cell.v) >= entries_.size()) return;
    SelectName(entries_[size_t(cell.v)].name);
  }

  void SetFilter(int index) {
    if (index < 0 || size_t(index) >= request_.filters.size() || index == filter_) return;
    // Set before Refill, because Shown reads filter_ and passes it to the listener.
    filter_ = index;
    SetButtonTitle(kTypeItem, request_.filters[size_t(index)].label);
    const std::string kept = name_;
    Refill();
    listener_->FilterChanged(index);
    // Refill dropped the selection. If the new filter still shows the entry it is selected again,
    // without a second notice; if not, name_ keeps the old name.
    if (FindEntry(kept) >= 0) SelectName(kept, false);
  }

  // OK: a folder opens; a file goes to the listener. True when the chooser ends.
  bool TryOK() {
    if (name_.empty()) return false;
    const int row = FindEntry(name_);
    if (row >= 0 && entries_[size_t(row)].folder) {
      ShowFolder((fs::path(folder_) / entries_[size_t(row)].name).string());
      // The name belonged to the folder just left. Left in place, a second OK would look for it
      // inside the new folder.
      name_.clear();
      return false;
    }
    // The name need not be in the list. If the user typed an absolute path it replaces folder_
    // altogether, as joining filesystem paths does: "/home" and "/tmp/x" give "/tmp/x".
    const std::string path = (fs::path(folder_) / name_).string();
    std::string message;
    win::ChooserVerdict verdict = listener_->Confirm(path, false, &message);
    // A yes leads to a second Confirm with true, and its verdict is final: another Ask counts as a
    // refusal. The message is cleared so that the question isn't shown again as an error.
    if (verdict == win::ChooserVerdict::Ask) {
      if (!Ask(message)) return false;
      message.clear();
      verdict = listener_->Confirm(path, true, &message);
    }
    if (verdict != win::ChooserVerdict::Take) {
      if (!message.empty()) Tell(message);
      return false;
    }
    ok_ = true;
    chosen_ = path;
    return true;
  }

  static void SetMessage(const std::string& message) {
    Str255 text;
    PascalText(ShownName(message), text);
    ParamText(text, nullptr, nullptr, nullptr);
  }
  static void Tell(const std::string& message) {
    SetMessage(message);
    StopAlert(kMessageAlert, nullptr);
  }
  static bool Ask(const std::string& message) {
    SetMessage(message);
    // ok is the Dialog Manager's item 1, not a member of this class. Any other result counts as
    // no.
    return CautionAlert(kQuestionAlert, nullptr) == ok;
  }

  // A pop-up of texts under an item; the chosen one (zero-based), or -1.
  int PopUp(DialogItemIndex n, const std::vector<std::string>& texts, int current) {
    MenuRef menu = NewMenu(kPopUpMenuID, reinterpret_cast<ConstStr255Param>("\0"));
    if (!menu) return -1;
    for (const std::string& text : texts) {
      Str255 item;
      PascalText(ShownName(text), item);
      // Adds the text literally. AppendMenu would read characters such as '(' and ';' in a file
      // name as item commands.
      AppendMenuItemText(menu, item);
    }
    // -1 puts the menu among the hierarchical and pop-up menus, outside the bar, where
    // PopUpMenuSelect looks for it.
    MacInsertMenu(menu, -1);
    Rect box;
    GetDialogItem(dialog_, n, nullptr, nullptr, &box);
    Point where{box.top, box.left};
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    // LocalToGlobal works from the current port, so the dialog is made current to turn the item's
    // corner into a screen point.
    MacSetPort(dialog_);
    LocalToGlobal(&where);
    MacSetPort(saved.get());
    const SInt32 chosen = PopUpMenuSelect(menu, where.v, where.h, SInt16(current + 1));
    MacDeleteMenu(kPopUpMenuID);
    DisposeMenu(menu);
    // The high word is the menu's ID and the low word the item, from 1. The third item gives 1900
    // * 65536 + 3, and so 2; no choice gives 0, and so -1.
    return (chosen >> 16) == kPopUpMenuID && (chosen & 0xFFFF) > 0 ? int(chosen & 0xFFFF) - 1 : -1;
  }

  void FolderPopUp() {
    std::vector<std::string> folders;
    // Lists the folder and its parents up to the root, whose parent is itself. /usr/local/lib
    // gives four entries, and entry 0 is the folder already shown, so choosing it does nothing.
    for (fs::path p(folder_);; p = p.parent_path()) {
      folders.push_back(p.string());
      if (p == p.parent_path()) break;
    }
    std::vector<std::string> names;
    for (const std::string& f : folders) names.push_back(f == "/" ? "/" : fs::path(f).filename().string());
    const int chosen = PopUp(kFolderItem, names, 0);
    if (chosen > 0) ShowFolder(folders[size_t(chosen)]);
  }

  void TypePopUp() {
    std::vector<std::string> labels;
    for (const win::ChooserFilter& f : request_.filters) labels.push_back(f.label);
    const int chosen = PopUp(kTypeItem, labels, filter_);
    if (chosen >= 0) SetFilter(chosen);
  }

  // An item was hit; true when the chooser ends.
  bool Hit(DialogItemIndex n) {
    switch (n) {
      case kOK: return TryOK();
      case kCancel: return true;
      case kFolderItem: FolderPopUp(); return false;
      case kTypeItem: TypePopUp(); return false;
      // Typing changes name_ without touching the list's selection; OK goes by name_.
      case kNameField: name_ = MacRomanToUtf8(ItemText(kNameField)); listener_->SelectionChanged(name_); return false;
    }
    const size_t extra = size_t(n - kFirstExtra);
    // For an item below kFirstExtra the subtraction wraps to a huge number, so n is tested as
    // well. The list and the name label end here with no action.
    if (n < kFirstExtra || extra >= request_.extras.size()) return false;
    const win::ChooserItem& item = request_.extras[extra];
    // A click doesn't change a check box here. The listener decides its new value, and SyncExtras
    // then shows it.
    if (item.kind == win::ChooserItemKind::EditText)
      listener_->ItemTextChanged(item.id, MacRomanToUtf8(ItemText(n)));
    else
      listener_->ItemClicked(item.id);
    return false;
  }

  // Turns a request's item id into a dialog item number. 0 means there is none, as items count
  // from 1.
  int ExtraNumber(int id) const {
    for (size_t i = 0; i < request_.extras.size(); ++i)
      if (request_.extras[i].id == id) return int(kFirstExtra + i);
    return 0;
  }

  // One step of the script; true when the chooser ends.
  bool Apply(const ChooserStep& step) {
    switch (step.kind) {
      case ChooserStep::Select: SelectName(step.text); return false;
      case ChooserStep::Filter: SetFilter(step.number); return false;
      case ChooserStep::Type:
        if (!request_.putFile) return false;
        SetItemText(kNameField, ShownName(step.text));
        // Setting the text from code reports nothing, so the hit that typing would cause is made
        // here.
        return Hit(kNameField);
      case ChooserStep::Click: {
        const int n = ExtraNumber(step.number);
        ControlHandle control = n ? ControlOf(DialogItemIndex(n)) : nullptr;
        // An inactive control ignores a scripted click, as it would a real one.
        if (control && GetControlHilite(control) == kControlInactivePart) return false;
        return n ? Hit(DialogItemIndex(n)) : false;
      }
      case ChooserStep::TypeItem: {
        const int n = ExtraNumber(step.number);
        if (!n) return false;
        SetItemText(DialogItemIndex(n), ShownName(step.text));
        return Hit(DialogItemIndex(n));
      }
      case ChooserStep::OK: return TryOK();
      case ChooserStep::Cancel: return true;
    }
    return false;
  }

  // Waits for the mouse or a key and handles it; true when the chooser ends (nothing more can come: a
  // cancel).
  bool HandleInput() {
    // This loop doesn't go through ModalDialog, so it redraws the dialog, matches the active edit
    // field and blinks the caret itself on each pass.
    if (dialogs::DialogState* state = dialogs::Find(dialog_)) {
      dialogs::UpdateDialog(*state);
      dialogs::MatchEditActivation(*state);
    }
    if (TEHandle te = GetDialogTextEditHandle(dialog_)) TEIdle(te);
    const EventMask mask = mDownMask | mUpMask | keyDownMask | autoKeyMask;
    EventRecord event;
    if (!GetNextEvent(mask, &event)) {
      // With no input to come, waiting would never end, so a script that ran out without OK or
      // Cancel ends as a cancel. Otherwise the wait is limited to one caret blink, after which Run
      // asks the listener again.
      if (!InputMayArrive()) return true;
      if (!WaitNextEvent(mask, &event, kCaretBlinkTicks, nullptr)) return false;
    }
    if (event.what == mouseDown) return Click(event);
    if (event.what == keyDown || event.what == autoKey) return Key(event);
    return false;
  }

  bool Click(const EventRecord& event) {
    GuestPtr<GrafPort> window;
    // Clicks outside the dialog's content are dropped, which keeps the chooser modal.
    if (MacFindWindow(event.where, &window) != inContent || window.get() != dialog_) return false;
    Point local = event.where;
    GuestPtr<GrafPort> saved;
    GetPort(&saved);
    MacSetPort(dialog_);
    GlobalToLocal(&local);
    Rect area = layout_.list;
    area.right = SInt16(area.right + kScrollBarWidth);
    // The list is a user item, which the Dialog Manager would just report, so its clicks, scroll
    // bar included, go to the List Manager before DialogSelect sees them.
    if (MacPtInRect(local, &area)) {
      const bool twice = LClick(local, event.modifiers, list_);
      MacSetPort(saved.get());
      // Must come before TryOK, which works from name_: a double click then opens or takes the row
      // just clicked.
      TakeListSelection();
      return twice ? TryOK() : false;
    }
    MacSetPort(saved.get());
    GuestPtr<GrafPort> which;
    DialogItemIndex hit = 0;
    if (DialogSelect(&event, &which, &hit) && which.get() == dialog_) return Hit(hit);
    return false;
  }

  bool Key(const EventRecord& event) {
    const UInt8 key = UInt8(event.message & 0xFF);
    if (key == kEscapeCharCode || ((event.modifiers & cmdKey) && key == '.')) return true;
    if (key == kReturnCharCode || key == kEnterCharCode) return TryOK();
    // An empty list lets the arrows through to the edit field, and clamp needs a top bound that
    // isn't below 0.
    if ((key == kUpArrow || key == kDownArrow) && !entries_.empty()) {
      Cell cell{0, 0};
      // With no selection, Up starts past the end and Down before the start. In a list of 3, Up
      // gives 3 - 1 = 2 and Down gives -1 + 1 = 0; Down from row 2 stays at 2.
      SInt16 row = LGetSelect(true, &cell, list_) ? cell.v : SInt16(key == kUpArrow ? entries_.size() : -1);
      row = SInt16(std::clamp<int>(row + (key == kUpArrow ? -1 : 1), 0, int(entries_.size()) - 1));
      SelectName(entries_[size_t(row)].name);
      return false;
    }
    GuestPtr<GrafPort> which;
    DialogItemIndex hit = 0;
    // Other keys go to the active edit field, and the hit passes its new text on to the listener.
    if (DialogSelect(&event, &which, &hit) && which.get() == dialog_) return Hit(hit);
    return false;
  }

  win::ChooserRequest request_;
  win::ChooserListener* listener_;
  Layout layout_;
  int filter_;
  std::deque<ChooserStep> script_;
  DialogPtr dialog_ = nullptr;
  ListHandle list_ = nullptr;
  std::string folder_;
  std::vector<Entry> entries_;
  // What OK acts on, in UTF-8: the selected entry's name or whatever was typed. It may match no
  // entry.
  std::string name_;
  bool ok_ = false;
  std::string chosen_;
};

void DrawListItem(DialogPtr dialog, DialogItemIndex) {
  // The check on the dialog keeps this from drawing one chooser's list in another dialog.
  if (openChooser && openChooser->Dialog() == dialog) openChooser->DrawList();
}

}  // namespace

// One call scripts one chooser; later calls wait for the choosers after it.
void QueueChooserScript(const std::vector<ChooserStep>& steps) { Script().runs.push_back(steps); }
int ChoosersRun() { return Script().run; }
const win::ChooserRequest& LastChooserRequest() { return Script().last; }
const std::map<int, int>& LastChooserItemValues() { return Script().lastValues; }

// False means the dialog could not be made. A cancel returns true with answer->ok false. The run
// count and last request are recorded even when opening fails.
bool RunFileChooser(const win::ChooserRequest& request, win::ChooserListener* listener, win::ChooserAnswer* answer) {
  *answer = win::ChooserAnswer();
  ++Script().run;
  Script().last = request;
  GuestPtr<GrafPort> saved;
  GetPort(&saved);
  {
    auto chooser = std::make_unique<Chooser>(request, listener);
    if (!chooser->Open()) {
      Trace(TraceChannel::dialogs, "file chooser: the dialog could not be made");
      return false;
    }
    chooser->Run(answer);
  }
  // The inner block has already destroyed the chooser, so disposing of its window can't undo this
  // return to the caller's port.
  if (saved) MacSetPort(saved.get());
  return true;
}

// Uses the same layout code as the real dialog but creates nothing, and gives screen coordinates.
// In a plain 460 by 268 dialog on a 640 by 480 screen, OK's corner at (378, 238) moves by (90, 70)
// to (468, 308).
ChooserGeometry PlanChooser(const win::ChooserRequest& request) {
  const Layout layout = LayoutFor(request);
  const Rect bounds = BoundsOf(layout);
  ChooserGeometry g{layout.list, kRowHeight, layout.ok, layout.folder, layout.type};
  for (Rect* r : {&g.list, &g.okButton, &g.folderPopUp, &g.typePopUp}) MacOffsetRect(r, bounds.left, bounds.top);
  return g;
}

// Drops queued scripts and all recorded results, and installs RunFileChooser as the file chooser
// that win calls.
void ResetFileChooser() {
  Script() = ScriptState();
  openChooser = nullptr;
  win::SetFileChooser(&RunFileChooser);
}

}  // namespace macshim
