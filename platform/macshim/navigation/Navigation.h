// The Navigation Services stand-in. A dialog is the Toolbox stand-in's file chooser (FileChooser.h):
// drawn and used on the desktop, or answering its script headless (no script and no input that could
// come: cancelled), so no run ever waits for a person. Choose-file dialogs list the files of their type
// list (by the Finder type, or by the extension the session's file-type table gives the type) under
// "All Readable Documents", and every file under "All Documents"; without a type list every file. An
// open reply's selection holds the chosen file's specification; a put-file reply's selection holds the
// chosen folder's specification, and the name is the reply's and NavDialogGetSaveFileName's. Replies
// are read with AECountItems and AEGetNthPtr as on the Toolbox.
//
// Strings (CFStringRef) are the stand-in's own reference-counted texts; CFRelease ignores anything it
// did not make.
#pragma once
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/appleevents/AppleEvents.h"
#include "macshim/files/Files.h"

typedef const void* CFStringRef;
typedef const void* CFTypeRef;
typedef const void* CFAllocatorRef;
typedef UInt32 CFStringEncoding;
typedef SInt32 CFIndex;
enum : CFStringEncoding { kCFStringEncodingMacRoman = 0, kCFStringEncodingUTF8 = 0x08000100 };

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
enum : NavDialogOptionFlags { kNavNoTypePopup = 0x1, kNavDontAutoTranslate = 0x2, kNavDontAddTranslateItems = 0x4 };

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
// Creator, count (int16 at offset 6) and types (from offset 8) in a handle of 12 + 4n bytes; nil when the
// array is nil, the count is not positive or memory runs out.
NavTypeListHandle NewNavTypeList(OSType creator, int32_t count, const OSType* types);
// A choose-file dialog: as a get-file dialog (the stand-in chooses files only).
OSStatus NavCreateChooseFileDialog(const NavDialogCreationOptions* inOptions, NavTypeListHandle inTypeList,
                                   NavEventUPP inEventProc, NavPreviewUPP inPreviewProc,
                                   NavObjectFilterUPP inFilterProc, void* inClientData, NavDialogRef* outDialog);
OSStatus NavDialogRun(NavDialogRef inDialog);
// The name a put-file dialog proposes (before the run) or was given (after an OK); the dialog keeps a
// reference of its own; the getter's string belongs to the dialog.
OSStatus NavDialogSetSaveFileName(NavDialogRef inDialog, CFStringRef inFileName);
CFStringRef NavDialogGetSaveFileName(NavDialogRef inDialog);
NavUserAction NavDialogGetUserAction(NavDialogRef inDialog);
OSStatus NavDialogGetReply(NavDialogRef inDialog, NavReplyRecord* outReply);
OSStatus NavDisposeReply(NavReplyRecord* inReply);
void NavDialogDispose(NavDialogRef inDialog);

// A string of a length-prefixed text in the encoding (Mac Roman or UTF-8); nil for another encoding.
CFStringRef CFStringCreateWithPascalString(CFAllocatorRef alloc, ConstStr255Param pStr, CFStringEncoding encoding);
// The string as a length-prefixed text in the encoding; false (the buffer untouched) when a character has
// no place in it or the text does not fit in bufferSize bytes with its length byte.
Boolean CFStringGetPascalString(CFStringRef theString, StringPtr buffer, CFIndex bufferSize, CFStringEncoding encoding);
void CFRelease(CFTypeRef cf);

namespace macshim {

// Queues the answer of the next dialog, as a chooser script (FileChooser.h): the first file selected, in its
// folder, and OK; an empty list is a cancel.
void QueueNavigationChoice(const std::vector<FSSpec>& files);
void QueueNavigationCancel();
// Strings made and not yet released.
int LiveStrings();
// The next valid reply's selection holds a text instead of a file specification, so that reading its
// item fails (for tests of callers that must notice).
void SpoilNextNavigationReply();
// Dialogs run since the last reset, and the options of the last one created.
int NavigationDialogsRun();
const NavDialogCreationOptions& LastNavigationOptions();
void ResetNavigation();

}  // namespace macshim
