#include "macshim/navigation/Navigation.h"

#include <cstring>
#include <deque>

#include "macshim/memory/Memory.h"

struct OpaqueNavDialogRef {
  bool putFile = false;
  bool ran = false;
  std::vector<FSSpec> choice;
  NavUserAction action = kNavUserActionNone;
};

namespace macshim {
namespace {
std::deque<std::vector<FSSpec>> queuedChoices;
int dialogsRun = 0;
NavDialogCreationOptions lastOptions{};
}  // namespace

void QueueNavigationChoice(const std::vector<FSSpec>& files) { queuedChoices.push_back(files); }
void QueueNavigationCancel() { queuedChoices.push_back({}); }
int NavigationDialogsRun() { return dialogsRun; }
const NavDialogCreationOptions& LastNavigationOptions() { return lastOptions; }

void ResetNavigation() {
  queuedChoices.clear();
  dialogsRun = 0;
  lastOptions = NavDialogCreationOptions{};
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

static OSStatus CreateDialog(const NavDialogCreationOptions* inOptions, bool putFile, NavDialogRef* outDialog) {
  if (!outDialog) return paramErr;
  if (inOptions) lastOptions = *inOptions;
  *outDialog = new OpaqueNavDialogRef;
  (*outDialog)->putFile = putFile;
  return noErr;
}

OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog) {
  return CreateDialog(inOptions, false, outDialog);
}

OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
                                OSType inFileCreator, NavEventUPP inEventProc, void* inClientData,
                                NavDialogRef* outDialog) {
  return CreateDialog(inOptions, true, outDialog);
}

OSStatus NavDialogRun(NavDialogRef inDialog) {
  if (!inDialog) return paramErr;
  ++dialogsRun;
  inDialog->ran = true;
  if (!queuedChoices.empty()) {
    inDialog->choice = queuedChoices.front();
    queuedChoices.pop_front();
  }
  inDialog->action = inDialog->choice.empty() ? kNavUserActionCancel
                                              : (inDialog->putFile ? kNavUserActionSaveAs : kNavUserActionOpen);
  return noErr;
}

NavUserAction NavDialogGetUserAction(NavDialogRef inDialog) {
  return inDialog ? inDialog->action : kNavUserActionNone;
}

OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply) {
  if (!inDialog || !outReply) return paramErr;
  std::memset(outReply, 0, sizeof *outReply);
  outReply->selection.descriptorType = typeNull;
  if (!inDialog->ran || inDialog->choice.empty()) return noErr;  // cancelled: no valid record
  AEDescList list;
  if (OSErr status = AECreateList(nullptr, 0, false, &list)) return status;
  for (const FSSpec& spec : inDialog->choice)
    if (OSErr status = AEPutPtr(&list, 0, typeFSS, &spec, sizeof spec)) {
      AEDisposeDesc(&list);
      return status;
    }
  outReply->validRecord = TRUE;
  outReply->selection = list;
  return noErr;
}

OSStatus NavDisposeReply(NavReplyRecord* inReply) {
  if (!inReply) return paramErr;
  AEDisposeDesc(&inReply->selection);
  inReply->validRecord = FALSE;
  return noErr;
}

void NavDialogDispose(NavDialogRef inDialog) { delete inDialog; }

// Strings handed to the dialogs are the caller's own; nothing here is reference-counted.
void CFRelease(CFTypeRef cf) {}
