/*
 * Runs open and save dialogs by turning a dialog record into a chooser request, letting a listener
 * judge the picked path, and packing the result into a reply. A dialog is created, run, asked for
 * its action or reply, then disposed; before a run the action is None and the reply holds no valid
 * record. File names travel as reference-counted strings registered in one global set, which
 * decides whether a pointer is a string at all. Counters, the last options and the spoil flag are
 * globals too, cleared by ResetNavigation.
 */
#include "macshim/navigation/Navigation.h"

#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "macshim/files/MacRoman.h"
#include "macshim/memory/Memory.h"
#include "macshim/navigation/FileChooser.h"
#include "macshim/session/Session.h"

// Holds a counted reference to saveFileName, dropped in NavDialogDispose. The strings inside
// options are copied as bare pointers without a reference, so windowTitle shows up only if it is
// still live when the dialog runs.
struct OpaqueNavDialogRef {
  bool putFile = false;
  NavDialogCreationOptions options{};
  std::vector<OSType> types;  // empty: every file
  CFStringRef saveFileName = nullptr;
  bool ran = false;
  bool chosen = false;
  std::string path;  // the chosen file (put-file: the folder and the name)
};

namespace macshim {
namespace {

namespace fs = std::filesystem;

// The count starts at 1 for whoever made the string, so one CFRelease without a Retain frees it.
struct CFText {
  std::string utf8;
  int references = 1;
};
std::set<const CFText*> liveStrings;

// Looks the pointer up by address without reading through it, so null, a foreign pointer or an
// already freed string gives null.
const CFText* AsText(CFTypeRef cf) {
  auto* text = static_cast<const CFText*>(cf);
  return liveStrings.count(text) ? text : nullptr;
}

CFStringRef NewString(const std::string& utf8) {
  auto* text = new CFText{utf8};
  liveStrings.insert(text);
  return text;
}

void Retain(CFStringRef cf) {
  if (const CFText* text = AsText(cf)) ++const_cast<CFText*>(text)->references;
}

int dialogsRun = 0;
bool spoilNextReply = false;
NavDialogCreationOptions lastOptions{};

// The file's type: its Finder type, or the type the session's table gives its extension.
OSType FileTypeOf(const std::string& path) {
  FSSpec spec;
  FInfo info;
  // A Finder type of 0 counts as no type and falls through to the extension, as does a failed
  // lookup.
  if (PathToFSSpec(path, &spec) == noErr && FSpGetFInfo(&spec, &info) == noErr && info.fdType) return info.fdType;
  const std::string extension = fs::path(path).extension().string();
  // The extension includes its dot, so a size below 2 means there is none, or just a dot.
  if (extension.size() < 2) return 0;
  // The table ends at a row whose fileType is 0.
  for (const FileTypeEntry* row = SessionFileTypes(); row && row->fileType; ++row) {
    // The extension field may fill its array with no terminator, so the length is bounded by the
    // field's size.
    const std::string listed(row->extension, strnlen(row->extension, sizeof row->extension));
    // Rows may be written with or without the dot: ".TXT" and "txt" both match a file "a.Txt".
    const std::string bare = listed[0] == '.' ? listed.substr(1) : listed;
    if (strcasecmp(bare.c_str(), extension.c_str() + 1) == 0) return row->fileType;
  }
  return 0;
}

// The chooser's model for a Navigation dialog: the type list filters, an open needs an existing file,
// a save over an existing one asks first.
class NavListener : public win::ChooserListener {
 public:
  explicit NavListener(const OpaqueNavDialogRef& dialog) : dialog_(dialog) {}
  bool Offers(const std::string& path, int filterIndex) override {
    // Index 0 is "All Readable Documents", the first filter in RequestFor; another index, or an
    // empty type list, lets the file through.
    if (dialog_.types.empty() || filterIndex != 0) return true;
    const OSType type = FileTypeOf(path);
    for (OSType listed : dialog_.types)
      if (listed == type) return true;
    return false;
  }
  void FilterChanged(int index) override { filter_ = index; }
  // The checks run in order and the first that fails sets the message. The error_code overloads
  // keep a file system error from throwing out of the chooser.
  win::ChooserVerdict Confirm(const std::string& path, bool answeredYes, std::string* message) override {
    std::error_code error;
    const bool exists = fs::exists(path, error);
    if (!dialog_.putFile && exists && !Offers(path, filter_)) {  // a typed name of a file not listed
      *message = "\"" + fs::path(path).filename().string() + "\" is not a document of the kinds listed.";
      return win::ChooserVerdict::Stay;
    }
    if (exists && !fs::is_regular_file(path, error)) {
      *message = fs::path(path).filename().string() + " is not a file.";
      return win::ChooserVerdict::Stay;
    }
    if (!dialog_.putFile && !exists) {
      *message = "\"" + fs::path(path).filename().string() + "\" could not be found.";
      return win::ChooserVerdict::Stay;
    }
    // Saving over "a.txt" gives Ask while answeredYes is false and Take once it is true; a new
    // name gets Take at once.
    if (dialog_.putFile && exists && !answeredYes) {
      *message = "\"" + fs::path(path).filename().string() + "\" already exists. Do you want to replace it?";
      return win::ChooserVerdict::Ask;
    }
    return win::ChooserVerdict::Take;
  }

 private:
  // A reference, so the dialog must outlive the listener; NavDialogRun keeps the listener local to
  // one run.
  const OpaqueNavDialogRef& dialog_;
  // Starts at the type list's filter, so without a pop-up to change it Confirm still checks typed
  // names against the list.
  int filter_ = 0;
};

std::string Text(CFStringRef cf) {
  const CFText* text = AsText(cf);
  return text ? text->utf8 : std::string();
}

win::ChooserRequest RequestFor(const OpaqueNavDialogRef& dialog) {
  win::ChooserRequest request;
  request.putFile = dialog.putFile;
  request.title = Text(dialog.options.windowTitle);
  char here[4096];
  request.folder = getcwd(here, sizeof here) ? here : "/";
  if (dialog.putFile) request.name = Text(dialog.saveFileName);
  // The order of the two filters is what Offers relies on. Put-file dialogs have no types and so
  // get no filters.
  if (!dialog.types.empty() && !(dialog.options.optionFlags & kNavNoTypePopup))
    request.filters = {{"All Readable Documents", {}}, {"All Documents", {}}};
  return request;
}

OSStatus CreateDialog(const NavDialogCreationOptions* inOptions, bool putFile, NavTypeListHandle typeList,
                      NavDialogRef* outDialog) {
  if (!outDialog) return paramErr;
  auto* dialog = new OpaqueNavDialogRef;
  dialog->putFile = putFile;
  if (inOptions) {
    lastOptions = *inOptions;
    dialog->options = *inOptions;
  }
  // Goes through the setter so that the dialog takes its own reference; a pointer that is not a
  // live string leaves the name null.
  if (inOptions && inOptions->saveFileName) NavDialogSetSaveFileName(dialog, inOptions->saveFileName);
  // The type list: creator at 0, the count (16 bits) at 6, the types from 8; used as far as the handle holds.
  if (typeList && *typeList && GetHandleSize(typeList) >= 8) {
    SInt16 count;
    std::memcpy(&count, typeList->get() + 6, 2);
    // Both the count and the room limit the loop: a 20-byte handle has room for (20 - 8) / 4 = 3
    // types, but a count of 2 reads two. A negative count reads none.
    const Size room = (GetHandleSize(typeList) - 8) / 4;
    for (SInt16 i = 0; i < count && i < room; ++i) {
      OSType type;
      std::memcpy(&type, typeList->get() + 8 + 4 * i, 4);
      dialog->types.push_back(type);
    }
  }
  *outDialog = dialog;
  return noErr;
}

OSErr PutSpec(AEDescList* list, const std::string& path) {
  FSSpec spec;
  if (OSErr status = PathToFSSpec(path, &spec)) return status;
  // Index 0 appends the item to the list.
  return AEPutPtr(list, 0, typeFSS, &spec, sizeof spec);
}

}  // namespace

void QueueNavigationChoice(const std::vector<FSSpec>& files) {
  std::string path;
  // A first file whose path cannot be built is queued as a cancel, so the call still adds one
  // script.
  if (files.empty() || FSSpecToPath(&files.front(), &path) != noErr) {
    QueueNavigationCancel();
    return;
  }
  QueueChooserScript({{ChooserStep::Select, path}, {ChooserStep::OK, {}}});
}
void QueueNavigationCancel() { QueueChooserScript({{ChooserStep::Cancel, {}}}); }
int NavigationDialogsRun() { return dialogsRun; }
const NavDialogCreationOptions& LastNavigationOptions() { return lastOptions; }
int LiveStrings() { return int(liveStrings.size()); }
void SpoilNextNavigationReply() { spoilNextReply = true; }

void ResetNavigation() {
  // Frees strings whatever their count; pointers still held elsewhere then fail the lookup in
  // AsText.
  for (const CFText* text : liveStrings) delete text;
  liveStrings.clear();
  dialogsRun = 0;
  spoilNextReply = false;
  lastOptions = NavDialogCreationOptions{};
  ResetFileChooser();
}

}  // namespace macshim

using namespace macshim;

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions) {
  if (!outOptions) return paramErr;
  std::memset(outOptions, 0, sizeof *outOptions);
  outOptions->location = Point{-1, -1};
  outOptions->modality = kWindowModalityAppModal;
  return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog) {
  return CreateDialog(inOptions, false, inTypeList, outDialog);
}

OSStatus NavCreateChooseFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                   NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                   NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog) {
  return CreateDialog(inOptions, false, inTypeList, outDialog);
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
                                OSType inFileCreator, NavEventUPP inEventProc, void* inClientData,
                                NavDialogRef* outDialog) {
  // With no type list, Offers accepts any file and the chooser gets no type pop-up.
  return CreateDialog(inOptions, true, nullptr, outDialog);
}

OSStatus NavDialogRun(NavDialogRef inDialog) {
  if (!inDialog) return paramErr;
  ++dialogsRun;
  // Set before the chooser starts, so a first run that fails with an error reports Cancel rather
  // than None.
  inDialog->ran = true;
  NavListener listener(*inDialog);
  win::ChooserAnswer answer;
  if (!macshim::RunFileChooser(RequestFor(*inDialog), &listener, &answer)) return kNavInvalidSystemConfigErr;
  inDialog->chosen = answer.ok;
  inDialog->path = answer.path;
  if (answer.ok && inDialog->putFile) {
    // The new string has count 1, the setter raises it to 2 and the release returns it to 1,
    // leaving the dialog as sole owner. The setter also drops the proposed name.
    const CFStringRef name = NewString(fs::path(answer.path).filename().string());
    NavDialogSetSaveFileName(inDialog, name);
    CFRelease(name);
  }
  return noErr;
}

NavUserAction NavDialogGetUserAction(NavDialogRef inDialog) {
  if (!inDialog || !inDialog->ran) return kNavUserActionNone;
  if (!inDialog->chosen) return kNavUserActionCancel;
  return inDialog->putFile ? kNavUserActionSaveAs : kNavUserActionOpen;
}

OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply) {
  if (!inDialog || !outReply) return paramErr;
  std::memset(outReply, 0, sizeof *outReply);
  outReply->selection.descriptorType = typeNull;
  // A cancel still returns noErr, so callers must test validRecord. It also leaves a pending spoil
  // flag for a later reply.
  if (!inDialog->ran || !inDialog->chosen) return noErr;  // cancelled: no valid record
  AEDescList list;
  if (OSErr status = AECreateList(nullptr, 0, false, &list)) return status;
  // For a put-file path "/home/a/x.txt" the selection is the folder "/home/a"; "x.txt" travels in
  // saveFileName.
  const std::string item = inDialog->putFile ? fs::path(inDialog->path).parent_path().string() : inDialog->path;
  OSErr status = spoilNextReply ? AEPutPtr(&list, 0, typeChar, "?", 1) : PutSpec(&list, item);
  spoilNextReply = false;
  if (status) {
    // The list has not been handed to the reply yet, so it must be freed here; the reply stays
    // invalid.
    AEDisposeDesc(&list);
    return status;
  }
  outReply->validRecord = TRUE;
  // The struct copy hands the list over to the reply, and NavDisposeReply frees it.
  outReply->selection = list;
  if (inDialog->putFile) {
    // The reply's own reference keeps the name alive after NavDialogDispose; NavDisposeReply gives
    // it back.
    Retain(inDialog->saveFileName);
    outReply->saveFileName = inDialog->saveFileName;
  }
  return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* inReply) {
  if (!inReply) return paramErr;
  AEDisposeDesc(&inReply->selection);
  CFRelease(inReply->saveFileName);
  // Cleared so that disposing the same reply again does not release the name twice.
  inReply->saveFileName = nullptr;
  inReply->validRecord = FALSE;
  return noErr;
}

void NavDialogDispose(NavDialogRef inDialog) {
  if (!inDialog) return;
  CFRelease(inDialog->saveFileName);
  delete inDialog;
}

OSStatus NavDialogSetSaveFileName(NavDialogRef inDialog, CFStringRef inFileName) {
  if (!inDialog) return paramErr;
  if (inFileName && !AsText(inFileName)) return paramErr;
  // Retaining first matters when the same string is set again: its count goes 1, 2, 1, whereas
  // releasing first would free it. A null name clears the old one.
  Retain(inFileName);
  CFRelease(inDialog->saveFileName);
  inDialog->saveFileName = inFileName;
  return noErr;
}

NavTypeListHandle NewNavTypeList(OSType creator, int32_t count, const OSType* types) {
  // Narrowed before the check because the list stores 16 bits: 40000 becomes -25536 and gives
  // null.
  const int16_t n = int16_t(count);
  if (!types || n <= 0) return nullptr;
  // Cleared memory leaves zeros in bytes 4 and 5 and in the four bytes after the last type.
  Handle list = NewHandleClear(12 + 4 * Size(n));
  if (!list) return nullptr;
  std::memcpy(list->get(), &creator, 4);
  std::memcpy(list->get() + 6, &n, 2);
  std::memcpy(list->get() + 8, types, 4 * size_t(n));
  return list;
}

CFStringRef NavDialogGetSaveFileName(NavDialogRef inDialog) { return inDialog ? inDialog->saveFileName : nullptr; }

CFStringRef CFStringCreateWithPascalString(CFAllocatorRef, ConstStr255Param pStr, CFStringEncoding encoding) {
  if (!pStr) return nullptr;
  // The first byte is the length, 0 to 255, so the text may itself contain zero bytes.
  const std::string_view bytes(reinterpret_cast<const char*>(pStr + 1), pStr[0]);
  if (encoding == kCFStringEncodingMacRoman) return NewString(MacRomanToUtf8(bytes));
  if (encoding == kCFStringEncodingUTF8) return NewString(std::string(bytes));
  return nullptr;
}

Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize,
                                CFStringEncoding encoding) {
  const CFText* text = AsText(theString);
  if (!text || !buffer || bufferSize < 1) return false;
  std::string bytes;
  if (encoding == kCFStringEncodingMacRoman) {
    if (!Utf8ToMacRoman(text->utf8, &bytes)) return false;
  } else if (encoding == kCFStringEncodingUTF8) {
    bytes = text->utf8;
  } else {
    return false;
  }
  // The length byte can count to 255 and takes a place of its own: "abc" needs a bufferSize of at
  // least 4. The buffer is written only after this check.
  if (bytes.size() > 255 || CFIndex(bytes.size()) + 1 > bufferSize) return false;
  buffer[0] = UInt8(bytes.size());
  std::memcpy(buffer + 1, bytes.data(), bytes.size());
  return true;
}

void CFRelease(CFTypeRef cf) {
  const CFText* text = AsText(cf);
  if (!text) return;
  if (--const_cast<CFText*>(text)->references > 0) return;
  // Leaves the set before the memory goes, so that later lookups of this pointer fail.
  liveStrings.erase(text);
  delete text;
}
