// The common file dialogs over the installed file chooser: the request checked and read, the dialog's
// windows made (the dialog, the child dialog from the template, a window per control), the hook called
// for each step, and the choice written back.
#include "win/common_dialogs.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/file_chooser.h"
#include "win/window_manager.h"

namespace win {
namespace {

// RunFileDialog clears this first and Fail alone sets another value, so 0 after a FALSE result
// means the user cancelled.
DWORD lastError = 0;

constexpr const char* kDialogClass = "CommonFileDialog";
constexpr const char* kChildClass = "CommonFileDialogChild";
// Dialog units in pixels: 8 x 13 base units per 4 x 8, which fit the Toolbox system font's texts.
int DialogUnitsX(int units) { return units * 2; }
// Multiplies before dividing to keep precision: 14 units give 182 / 8 = 22 pixels, where 14 / 8
// first would give 13.
int DialogUnitsY(int units) { return units * 13 / 8; }

// The state of a button (check boxes: BST_*) is the window's user data.
LRESULT ButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case BM_GETCHECK: return GetWindowLongA(hwnd, GWL_USERDATA);
    case BM_SETCHECK: SetWindowLongA(hwnd, GWL_USERDATA, LONG(wParam & 3)); return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

void EnsureClass(const char* name, WNDPROC proc) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = proc;
  wc.lpszClassName = name;
  RegisterClassA(&wc);  // fails harmlessly when the class is there
}

std::string Text(HWND hwnd) {
  char buffer[1024];
  const int n = GetWindowTextA(hwnd, buffer, sizeof buffer);
  return std::string(buffer, size_t(n > 0 ? n : 0));
}

// Because stat follows symbolic links, a link to a file counts as regular and a dangling link as
// absent. `regular` is written only when the path exists.
bool Exists(const std::string& path, bool* regular) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return false;
  if (regular) *regular = S_ISREG(st.st_mode);
  return true;
}

// A control's text as shown: "&" marks the mnemonic letter, "&&" stands for "&".
std::string WithoutMnemonic(const char* text) {
  std::string shown;
  for (const char* p = text ? text : ""; *p; ++p) {
    // The p[1] test keeps a lone "&" at the very end. "&Save" becomes "Save" and "A&&B" becomes
    // "A&B", since the letter after the skipped "&" is copied unexamined.
    if (*p == '&' && p[1]) ++p;
    shown += *p;
  }
  return shown;
}

std::string FileName(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "/a/b" gives "/a" and "/a" gives "/". A path without a slash gives an empty text, which Request
// takes as the sign to look elsewhere for a folder.
std::string Folder(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  return slash == 0 ? "/" : path.substr(0, slash);
}

// A Windows filter list: pairs of NUL-terminated texts ended by an empty one; patterns split at ';'. A
// list without its end is read as far as its first kMostFilters pairs.
constexpr size_t kMostFilters = 64;
std::vector<ChooserFilter> ReadFilters(const char* list) {
  std::vector<ChooserFilter> filters;
  for (const char* p = list; p && *p && filters.size() < kMostFilters;) {
    ChooserFilter filter;
    filter.label = p;
    p += filter.label.size() + 1;
    const std::string patterns = p;
    p += patterns.size() + 1;
    for (size_t start = 0; start <= patterns.size();) {
      size_t end = patterns.find(';', start);
      if (end == std::string::npos) end = patterns.size();
      // Empty pieces are dropped, so "*.txt;;*.doc" yields two patterns.
      if (end > start) filter.patterns.push_back(patterns.substr(start, end - start));
      start = end + 1;
    }
    filters.push_back(filter);
    // Empty patterns mean that the list's end was met right after a label. By now p has moved past
    // that final NUL, so another turn would read beyond the list.
    if (patterns.empty()) break;
  }
  return filters;
}

// The extension a name without one gets: the current filter's, when it names one, else the default.
std::string ExtensionFor(const ChooserFilter* filter, const char* defaultExtension) {
  if (filter && !filter->patterns.empty()) {
    const std::string& first = filter->patterns.front();
    // "*.txt" gives "txt", while "*.*" and "*.t?t" fall through to the default because a wildcard
    // cannot be part of a real name's extension.
    if (first.size() > 2 && first.compare(0, 2, "*.") == 0 && first.find_first_of("*?", 2) == std::string::npos)
      return first.substr(2);
  }
  return defaultExtension ? defaultExtension : "";
}

// One dialog run: the request, the windows and the hook; the chooser's listener.
class FileDialog : public ChooserListener {
 public:
  FileDialog(OPENFILENAMEA* request, bool save) : request_(request), save_(save) {}
  ~FileDialog() override {
    if (IsWindow(dialog_)) DestroyWindow(dialog_);
    if (current == this) current = nullptr;
  }

  // Makes the dialog, then the child, then a control per template item. The child is made even
  // without a template, since Hook passes it to the hook procedure. On false, the destructor
  // removes whatever was made.
  bool MakeWindows() {
    EnsureClass(kDialogClass, &DialogProc);
    EnsureClass(kChildClass, &DefWindowProcA);
    EnsureClass("BUTTON", &ButtonProc);
    EnsureClass("EDIT", &DefWindowProcA);
    EnsureClass("STATIC", &DefWindowProcA);
    dialog_ = CreateWindowExA(0, kDialogClass, request_->lpstrTitle ? request_->lpstrTitle.get() : "", WS_POPUP,
                              0, 0, 560, 420, request_->hwndOwner, nullptr, nullptr, nullptr);
    if (!dialog_) return false;
    // The dialog's user data carries the request to end: 0 for none, otherwise the command id that
    // DialogProc stores and EndRequested collects.
    SetWindowLongA(dialog_, GWL_USERDATA, 0);
    // DialogProc is static and finds the running object through this pointer, so CDM_GETSPEC goes
    // unanswered until it is set.
    current = this;
    child_ = CreateWindowExA(0, kChildClass, "", WS_CHILD | WS_VISIBLE, 0, 0, 0, 0, dialog_, nullptr, nullptr, nullptr);
    // hInstance is read as template data only under this flag; RunFileDialog has already refused a
    // null one.
    if (!(request_->Flags & OFN_ENABLETEMPLATEHANDLE)) return child_ != nullptr;
    const auto* templ = reinterpret_cast<const DialogTemplateData*>(request_->hInstance.get());
    for (int i = 0; i < templ->count; ++i) {
      const DialogItemTemplateData& item = templ->items[i];
      // For a child window the menu argument holds its id, which is what GetDlgItem later
      // compares.
      HWND control = CreateWindowExA(0, item.className, item.text, WS_CHILD | WS_VISIBLE | item.style,
                                     DialogUnitsX(item.x), DialogUnitsY(item.y), DialogUnitsX(item.cx),
                                     DialogUnitsY(item.cy), child_, reinterpret_cast<HMENU>(uintptr_t(item.id)),
                                     nullptr, nullptr);
      if (!control) return false;
      ChooserItem extra{item.id, KindOf(item), WithoutMnemonic(item.text), DialogUnitsX(item.x), DialogUnitsY(item.y),
                        DialogUnitsX(item.cx), DialogUnitsY(item.cy)};
      extras_.push_back(extra);
      styles_.push_back(item.style);
    }
    extrasHeight_ = DialogUnitsY(templ->cy);
    return true;
  }

  ChooserRequest Request() const {
    ChooserRequest chooser;
    chooser.putFile = save_;
    chooser.title = request_->lpstrTitle ? request_->lpstrTitle.get() : "";
    chooser.filters = filters_;
    const DWORD index = request_->nFilterIndex;
    // Turns the one-based index into a zero-based one. With two filters, 2 becomes 1, while 0 and
    // 3 both become 0.
    chooser.filterIndex = index >= 1 && index <= filters_.size() ? int(index - 1) : 0;
    const std::string file = request_->lpstrFile.get();
    // The starting folder is the first one found among the folder in lpstrFile, lpstrInitialDir,
    // the current directory and "/".
    chooser.folder = Folder(file);
    chooser.name = FileName(file);
    if (chooser.folder.empty() && request_->lpstrInitialDir) chooser.folder = request_->lpstrInitialDir.get();
    if (chooser.folder.empty()) {
      char here[4096];
      chooser.folder = getcwd(here, sizeof here) ? here : "/";
    }
    chooser.extras = extras_;
    chooser.extrasHeight = extrasHeight_;
    return chooser;
  }

  // Must come before Request, which copies the filters for the chooser; Confirm reads them again
  // for the extension.
  void SetFilters(std::vector<ChooserFilter> filters) { filters_ = std::move(filters); }
  const std::string& Spec() const { return spec_; }

  // ---- The chooser's listener ----
  void Opened() override {
    Hook(WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(request_));
    Notify(CDN_INITDONE);
  }
  void SelectionChanged(const std::string& name) override {
    // Stored before the hook is told, so that a CDM_GETSPEC sent from inside the hook gets the new
    // name.
    spec_ = name;
    Notify(CDN_SELCHANGE);
  }
  void FilterChanged(int index) override {
    // Written back at once, in one-based form, because both the hook and the extension choice in
    // Confirm read it from the request.
    request_->nFilterIndex = DWORD(index + 1);
    Notify(CDN_TYPECHANGE);
  }
  // The control's window holds the state, so automatic boxes are changed here by message. A
  // two-state box goes from 1 to 0 and from any other state to 1; a three-state box runs 0, 1, 2,
  // 0. Other styles are only reported to the hook, which may change them itself.
  void ItemClicked(int id) override {
    HWND control = GetDlgItem(child_, id);
    const DWORD type = StyleOf(id) & BS_TYPEMASK;
    const UINT state = UINT(SendMessageA(control, BM_GETCHECK, 0, 0));
    if (type == BS_AUTOCHECKBOX) SendMessageA(control, BM_SETCHECK, state == BST_CHECKED ? 0 : 1, 0);
    if (type == BS_AUTO3STATE) SendMessageA(control, BM_SETCHECK, (state + 1) % 3, 0);
    Hook(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(control));
  }
  void ItemTextChanged(int id, const std::string& text) override {
    HWND control = GetDlgItem(child_, id);
    SetWindowTextA(control, text.c_str());
    Hook(WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), reinterpret_cast<LPARAM>(control));
  }
  int ItemValue(int id) override { return int(IsDlgButtonChecked(child_, id)); }
  std::string ItemText(int id) override { return Text(GetDlgItem(child_, id)); }
  // Completes the name, then checks it, then asks the hook. Stay and Ask come with a message,
  // except when the hook itself refuses, where the message is left untouched.
  ChooserVerdict Confirm(const std::string& chosen, bool answeredYes, std::string* message) override {
    std::string path = chosen;
    // The extension goes on before the disk is looked at, so the checks and the overwrite question
    // concern the final name. Only the last part of the path is searched for a dot: "/a.b/report"
    // with extension "txt" becomes "/a.b/report.txt".
    if (FileName(path).find('.') == std::string::npos) {
      const int index = int(request_->nFilterIndex) - 1;
      const std::string extension = ExtensionFor(
          index >= 0 && size_t(index) < filters_.size() ? &filters_[size_t(index)] : nullptr, request_->lpstrDefExt);
      if (!extension.empty()) path += "." + extension;
    }
    bool regular = false;
    const bool exists = Exists(path, &regular);
    // Folders and devices are turned down for opening and saving alike, ahead of the overwrite
    // question, which would make no sense for them.
    if (exists && !regular) {
      *message = FileName(path) + "\nis not a file.";
      return ChooserVerdict::Stay;
    }
    if (!save_ && (request_->Flags & OFN_FILEMUSTEXIST) && !exists) {
      *message = FileName(path) + "\nFile not found.\nCheck the file name and try again.";
      return ChooserVerdict::Stay;
    }
    // The caller's yes arrives as answeredYes in a further call, which runs all the earlier checks
    // again before passing this one.
    if (save_ && (request_->Flags & OFN_OVERWRITEPROMPT) && exists && !answeredYes) {
      *message = FileName(path) + " already exists.\nDo you want to replace it?";
      return ChooserVerdict::Ask;
    }
    // Both are set before CDN_FILEOK so that the hook can query the completed name. RunFileDialog
    // prefers chosen_ to the chooser's own path because it includes any added extension.
    spec_ = FileName(path);
    chosen_ = path;
    if (Notify(CDN_FILEOK)) return ChooserVerdict::Stay;
    return ChooserVerdict::Take;
  }
  // `ok` is written only when true is returned; IDCANCEL then gives false.
  bool EndRequested(bool* ok) override {
    const LONG ended = GetWindowLongA(dialog_, GWL_USERDATA);
    if (!ended) return false;
    SetWindowLongA(dialog_, GWL_USERDATA, 0);  // told once: an OK the chooser cannot take leaves it open
    *ok = ended == IDOK;
    return true;
  }

  const std::string& Chosen() const { return chosen_; }

 private:
  static FileDialog* current;

  // The dialog's own procedure: a command ends it (its id kept), CDM_GETSPEC answers the name.
  static LRESULT DialogProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // Nothing is closed here: the id is only noted, and the dialog goes on until EndRequested
    // reports it.
    if (msg == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
      SetWindowLongA(hwnd, GWL_USERDATA, LOWORD(wParam));
      return 0;
    }
    if (msg == CDM_GETSPEC && current && current->dialog_ == hwnd) {
      const std::string& text = current->spec_;
      const int size = int(wParam);
      char* buffer = reinterpret_cast<char*>(lParam);
      if (buffer && size > 0) {
        // Leaves room for the NUL: with size 5, "report.txt" is cut to "repo". The result is still
        // 11, the full length with its NUL, so a caller can ask for the size with a null buffer.
        const size_t n = std::min(text.size(), size_t(size - 1));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = 0;
      }
      return LRESULT(text.size() + 1);
    }
    return DefWindowProcA(hwnd, msg, wParam, lParam);
  }

  static ChooserItemKind KindOf(const DialogItemTemplateData& item) {
    const std::string cls = item.className ? item.className : "";
    if (cls == "EDIT") return ChooserItemKind::EditText;
    if (cls == "STATIC") return ChooserItemKind::StaticText;
    const DWORD type = item.style & BS_TYPEMASK;
    // Any button style other than a plain push button is shown as a check box, and an unknown
    // class is treated as a button.
    return type == BS_PUSHBUTTON ? ChooserItemKind::Button : ChooserItemKind::CheckBox;
  }
  DWORD StyleOf(int id) const {
    for (size_t i = 0; i < extras_.size(); ++i)
      if (extras_[i].id == id) return styles_[i];
    // An unknown id reads as BS_PUSHBUTTON, so ItemClicked changes no state for it.
    return 0;
  }

  // Without a hook the answer is 0, which Confirm takes as consent to CDN_FILEOK.
  UINT_PTR Hook(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!(request_->Flags & OFN_ENABLEHOOK)) return 0;
    const UINT_PTR result = request_->lpfnHook.get()(child_, msg, wParam, lParam);
    // A command posted by the hook thus reaches DialogProc before control returns to the chooser.
    DeliverPostedMessages();
    return result;
  }
  UINT_PTR Notify(UINT code) {
    // The hook gets a writable copy that lives only for this call, so changes made through pszFile
    // do not reach spec_.
    std::string file = spec_;
    OFNOTIFYA notify{{dialog_, 0, code}, request_, file.data()};
    return Hook(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&notify));
  }

  OPENFILENAMEA* request_;
  bool save_;
  HWND dialog_ = nullptr;
  HWND child_ = nullptr;
  std::vector<ChooserFilter> filters_;
  std::vector<ChooserItem> extras_;
  // Entry i belongs to extras_[i]; StyleOf depends on the two growing together.
  std::vector<DWORD> styles_;
  int extrasHeight_ = 0;
  std::string spec_;
  std::string chosen_;
};

FileDialog* FileDialog::current = nullptr;

BOOL Fail(DWORD error) {
  lastError = error;
  return FALSE;
}

// The checks come first because later steps use these fields unguarded: a zero nMaxFile, for
// instance, would make the terminator's index wrap round. Windows are made next, then filters are
// set, and only then is the request for the chooser built.
BOOL RunFileDialog(OPENFILENAMEA* request, bool save) {
  lastError = 0;
  if (!request || request->lStructSize != sizeof(OPENFILENAMEA)) return Fail(CDERR_STRUCTSIZE);
  if (!request->lpstrFile || request->nMaxFile == 0) return Fail(FNERR_INVALIDFILENAME);
  if ((request->Flags & OFN_ENABLEHOOK) && !request->lpfnHook) return Fail(CDERR_NOHOOK);
  if ((request->Flags & (OFN_ENABLETEMPLATE | OFN_ENABLETEMPLATEHANDLE)) && !request->hInstance)
    return Fail(CDERR_NOTEMPLATE);
  if ((request->Flags & OFN_ENABLETEMPLATE) && !(request->Flags & OFN_ENABLETEMPLATEHANDLE))
    return Fail(CDERR_NOTEMPLATE);  // templates come as data only
  request->lpstrFile.get()[request->nMaxFile - 1] = 0;  // a caller's text is read within its buffer
  FileDialog dialog(request, save);
  if (!dialog.MakeWindows()) return Fail(CDERR_INITIALIZATION);
  dialog.SetFilters(ReadFilters(request->lpstrFilter));
  ChooserAnswer answer;
  if (!RunFileChooser(dialog.Request(), &dialog, &answer)) return Fail(CDERR_INITIALIZATION);
  // Cancel leaves lastError at 0 and the file text as it was.
  if (!answer.ok) return FALSE;
  const std::string& path = dialog.Chosen().empty() ? answer.path : dialog.Chosen();
  if (path.size() + 1 > request->nMaxFile) {
    // The size is stored in two bytes at the start of the buffer, so it is capped at 65535; a
    // one-byte buffer gets nothing.
    const WORD needed = WORD(std::min<size_t>(path.size() + 1, 0xFFFF));
    if (request->nMaxFile >= 2) std::memcpy(request->lpstrFile.get(), &needed, 2);  // the size it needs
    return Fail(FNERR_BUFFERTOOSMALL);
  }
  std::memcpy(request->lpstrFile.get(), path.c_str(), path.size() + 1);
  const size_t nameAt = path.rfind('/') + 1;  // npos + 1 == 0
  request->nFileOffset = WORD(nameAt);
  const size_t dot = path.rfind('.');
  // For "/tmp/a.txt" the name starts at 5 and the extension at 7. In "/tmp.d/a" the dot lies
  // before the name, so the offset is 8, the terminating NUL.
  request->nFileExtension = WORD(dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size());
  request->nFilterIndex = DWORD(answer.filterIndex + 1);
  if (request->lpstrFileTitle && request->nMaxFileTitle > 0) {
    const std::string title = path.substr(nameAt);
    // A title too long for its buffer is cut without an error, unlike the full path.
    const size_t n = std::min<size_t>(title.size(), request->nMaxFileTitle - 1);
    std::memcpy(request->lpstrFileTitle.get(), title.data(), n);
    request->lpstrFileTitle.get()[n] = 0;
  }
  return TRUE;
}

}  // namespace
}  // namespace win

BOOL GetOpenFileNameA(LPOPENFILENAMEA request) { return win::RunFileDialog(request, false); }
BOOL GetSaveFileNameA(LPOPENFILENAMEA request) { return win::RunFileDialog(request, true); }
DWORD CommDlgExtendedError() { return win::lastError; }

// Looks at direct children only; if several share an id, the first in window order wins.
HWND GetDlgItem(HWND dialog, int id) {
  for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
    if (GetWindowLongA(child, GWL_ID) == id) return child;
  return nullptr;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) return FALSE;
  SendMessageA(control, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
  HWND control = GetDlgItem(dialog, id);
  // A missing control gives the same 0 as an unchecked box.
  return control ? UINT(SendMessageA(control, BM_GETCHECK, 0, 0)) : 0;
}

BOOL SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  HWND control = GetDlgItem(dialog, id);
  return control ? SetWindowTextA(control, text) : FALSE;
}

UINT GetDlgItemTextA(HWND dialog, int id, LPSTR text, int size) {
  HWND control = GetDlgItem(dialog, id);
  if (!control) {
    // Leaves an empty text when there is no such control, so the caller does not read old buffer
    // contents.
    if (text && size > 0) text[0] = 0;
    return 0;
  }
  return UINT(GetWindowTextA(control, text, size));
}
