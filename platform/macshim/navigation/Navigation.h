// The Navigation Services stand-in. Headless and scripted: a dialog shows nothing and answers with the
// next reply a test queued (macshim::QueueNavigationChoice), or is cancelled when none is queued, so no
// run ever waits for a person. The chosen files come back as file specifications in the reply's
// selection, read with AECountItems and AEGetNthPtr as on the Toolbox.
//
#pragma once
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/files/Files.h"

typedef const void* CFStringRef;
typedef const void* CFTypeRef;

#pragma pack(push, 2)
typedef UInt32 NavDialogOptionFlags;
typedef UInt32 WindowModality;
enum : WindowModality {
  kWindowModalityNone = 0,
  kWindowModalitySystemModal = 1,
  kWindowModalityAppModal = 2,
  kWindowModalityWindowModal = 3
};

struct NavDialogCreationOptions {
  UInt16 version;
  NavDialogOptionFlags optionFlags;
  Point location;
  CFStringRef clientName;
  CFStringRef windowTitle;
  CFStringRef actionButtonLabel;
  CFStringRef cancelButtonLabel;
  CFStringRef saveFileName;
  CFStringRef message;
  UInt32 preferenceKey;
  void* popupExtension;
  WindowModality modality;
  void* parentWindow;
  char reserved[16];
};

struct NavReplyRecord {
  UInt16 version;
  Boolean validRecord;
  Boolean replacing;
  Boolean isStationery;
  Boolean translationNeeded;
  AEDescList selection;
  SInt16 keyScript;
  Handle fileTranslation;
  UInt32 reserved1;
  CFStringRef saveFileName;
  Boolean saveFileExtensionHidden;
  UInt8 reserved2;
  char reserved[225];
};
#pragma pack(pop)

typedef struct OpaqueNavDialogRef* NavDialogRef;
typedef Handle NavTypeListHandle;
typedef void* NavEventUPP;
typedef void* NavPreviewUPP;
typedef void* NavObjectFilterUPP;
typedef UInt32 NavUserAction;

enum : NavUserAction {
  kNavUserActionNone = 0,
  kNavUserActionCancel = 1,
  kNavUserActionOpen = 2,
  kNavUserActionSaveAs = 3,
  kNavUserActionChoose = 4,
};

enum : OSErr {
  kNavInvalidSystemConfigErr = -5696,
  kNavInvalidCustomControlMessageErr = -5697,
  kNavMissingKindStringErr = -5699,
};

OSStatus NavGetDefaultDialogCreationOptions(NavDialogCreationOptions* outOptions);
OSStatus NavCreateGetFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavCreatePutFileDialog(const NavDialogCreationOptions* inOptions, OSType inFileType,
                                OSType inFileCreator, NavEventUPP inEventProc, void* inClientData,
                                NavDialogRef* outDialog);
OSStatus NavDialogRun(NavDialogRef inDialog);
NavUserAction NavDialogGetUserAction(NavDialogRef inDialog);
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
OSStatus NavDisposeReply(NavReplyRecord* inReply);
void NavDialogDispose(NavDialogRef inDialog);

void CFRelease(CFTypeRef cf);

namespace macshim {

// Queues the answer of the next dialog: the chosen files (an empty list is a cancel).
void QueueNavigationChoice(const std::vector<FSSpec>& files);
void QueueNavigationCancel();
// Dialogs run since the last reset, and the options of the last one created.
int NavigationDialogsRun();
const NavDialogCreationOptions& LastNavigationOptions();
void ResetNavigation();

}  // namespace macshim
