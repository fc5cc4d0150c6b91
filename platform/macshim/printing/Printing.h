// The Printing Manager stand-in: print sessions, page formats and print settings, the page-setup and
// print dialogs, and the page loop, whose pages become a PDF document.
//
// Objects. Sessions, page formats and print settings are reference-counted objects that the object code
// holds as 4-byte references (each reference is the address of a small arena block, so it fits the
// object code's window); a reference the stand-in did not make is refused with an error, never
// followed. A new page format is US Letter (612 x 792 points) in portrait at 72 dpi with quarter-inch
// margins; new print settings ask for one copy of every page. Flattened objects (handles the object
// code keeps in its documents) are outside input: unflattening checks the tag, the version, the length
// and every value, and refuses what is damaged.
//
// Coordinates. The adjusted page rectangle is the printable area with its top-left at 0,0, the
// adjusted paper rectangle the sheet around it (negative top and left), both turned for the orientation
// and counted in the page format's resolution (dots per inch; 72 makes one unit one point). The printing
// port's bounds are the adjusted page rectangle.
//
// The page loop. PMSessionBeginPage makes a fresh offscreen port of the page's size current (it keeps
// the port that was current and gives it back at PMSessionEndPage when the page's port is still
// current then). Everything drawn there is both drawn into the port's pixels and recorded as a
// picture. At PMSessionEndPage the page goes into the document as vector drawing and text when every
// recorded call can be written so (shapes, lines, polygons, regions, text, copied pixels, in the copy
// and "or" modes), and as the page's pixels otherwise. PMSessionEndDocument finishes the PDF and
// delivers it (see PrintOutput below). A session whose error was set (PMSessionSetError) delivers
// nothing: its document is dropped.
//
// Dialogs. Without a screen, the two dialogs answer from a scripted queue (default: accepted, nothing
// changed), as the alerts do; a presenter installed with SetPrintDialogPresenter (the Dialog Manager's
// drawn form) takes their place. Locked values are never changed by a dialog.
//
// Honest limits: one printer, which is the PDF writer; the page setup offers the orientation only; the
// old-style print record carries the orientation only as its paper's shape (reversed orientations come
// back unreversed); colour pixel patterns reach the vector form as their black-and-white pattern; the
// object code cannot record a picture of its own on the printing port while a page is open.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "macshim/quickdraw/Quickdraw.h"

struct OpaquePMPrintSession;
struct OpaquePMPageFormat;
struct OpaquePMPrintSettings;
typedef OpaquePMPrintSession* PMPrintSession;
typedef OpaquePMPageFormat* PMPageFormat;
typedef OpaquePMPrintSettings* PMPrintSettings;
typedef const void* PMObject;
typedef UInt16 PMOrientation;

enum : PMOrientation { kPMPortrait = 1, kPMLandscape = 2, kPMReversePortrait = 3, kPMReverseLandscape = 4 };

// The last page of "print every page".
constexpr UInt32 kPMPrintAllPages = 0xFFFFFFFFu;

enum : OSStatus {
  kPMNoError = noErr,
  kPMGeneralError = -30870,
  kPMOutOfScope = -30871,  // a page-loop call out of order
  kPMInvalidParameter = paramErr,
  kPMInvalidPrintSettings = -30875,
  kPMInvalidPageFormat = -30876,
  kPMValueOutOfRange = -30877,
  kPMInvalidPrintSession = -30879,
  kPMCancel = 128,
};

#pragma pack(push, 2)
struct PMRect {
  double top;
  double left;
  double bottom;
  double right;
};
struct PMResolution {
  double hRes;
  double vRes;
};

// The old-style print record (120 bytes), as PMSessionMakeOldPrintRecord writes it.
struct TPrInfo {
  SInt16 iDev;
  SInt16 iVRes;
  SInt16 iHRes;
  Rect rPage;
};
struct TPrStl {
  SInt16 wDev;
  SInt16 iPageV;
  SInt16 iPageH;
  SInt8 bPort;
  SInt8 feed;
};
struct TPrXInfo {
  SInt16 iRowBytes;
  SInt16 iBandV;
  SInt16 iBandH;
  SInt16 iDevBytes;
  SInt16 iBands;
  SInt8 bPatScale;
  SInt8 bUlThick;
  SInt8 bUlOffset;
  SInt8 bUlShadow;
  SInt8 scan;
  SInt8 bXInfoX;
};
struct TPrJob {
  SInt16 iFstPage;
  SInt16 iLstPage;
  SInt16 iCopies;
  SInt8 bJDocLoop;
  Boolean fFromUsr;
  UInt32 pIdleProc;
  UInt32 pFileName;
  SInt16 iFileVol;
  SInt8 bFileVers;
  SInt8 bJobX;
};
struct TPrint {
  SInt16 iPrVersion;
  TPrInfo prInfo;
  Rect rPaper;
  TPrStl prStl;
  TPrInfo prInfoPT;
  TPrXInfo prXInfo;
  TPrJob prJob;
  SInt16 printX[19];
};
#pragma pack(pop)
static_assert(sizeof(PMRect) == 32 && sizeof(PMResolution) == 16);
static_assert(sizeof(TPrInfo) == 14 && sizeof(TPrStl) == 8 && sizeof(TPrXInfo) == 16 && sizeof(TPrJob) == 20);
static_assert(sizeof(TPrint) == 120 && offsetof(TPrint, rPaper) == 16 && offsetof(TPrint, prJob) == 62);

// The old record's page numbers stop here; it stands for "every page".
constexpr SInt16 iPrPgMax = 9999;

// The graphics context PMSessionGetGraphicsContext hands out: the page's QuickDraw port.
constexpr const char* kPMGraphicsContextQuickDraw = "com.apple.graphicscontext.quickdraw";

// ---- Objects ----
OSStatus PMRetain(PMObject object);
OSStatus PMRelease(PMObject object);
OSStatus PMCreateSession(GuestPtr<OpaquePMPrintSession>* printSession);
OSStatus PMCreatePageFormat(GuestPtr<OpaquePMPageFormat>* pageFormat);
OSStatus PMCreatePrintSettings(GuestPtr<OpaquePMPrintSettings>* printSettings);
OSStatus PMSessionDefaultPageFormat(PMPrintSession printSession, PMPageFormat pageFormat);
// Puts every value out of range back to its default; *result (may be nil) says whether one was.
OSStatus PMSessionValidatePageFormat(PMPrintSession printSession, PMPageFormat pageFormat, Boolean* result);
OSStatus PMSessionDefaultPrintSettings(PMPrintSession printSession, PMPrintSettings printSettings);
OSStatus PMSessionValidatePrintSettings(PMPrintSession printSession, PMPrintSettings printSettings, Boolean* result);
OSStatus PMSessionError(PMPrintSession printSession);
OSStatus PMSessionSetError(PMPrintSession printSession, OSStatus printError);

// ---- Old-style print records ----
// New print settings and a new page format (both the caller's to release) from a 120-byte record.
OSStatus PMSessionConvertOldPrintRecord(PMPrintSession printSession, Handle printRecordHandle,
                                        GuestPtr<OpaquePMPrintSettings>* printSettings,
                                        GuestPtr<OpaquePMPageFormat>* pageFormat);
// A new 120-byte record handle from the settings and the page format.
OSStatus PMSessionMakeOldPrintRecord(PMPrintSession printSession, PMPrintSettings printSettings,
                                     PMPageFormat pageFormat, GuestHandle* printRecordHandle);

// ---- Flattening: a new handle holds the object; unflattening makes a new object ----
OSStatus PMFlattenPageFormat(PMPageFormat pageFormat, GuestHandle* flatFormat);
OSStatus PMUnflattenPageFormat(Handle flatFormat, GuestPtr<OpaquePMPageFormat>* pageFormat);
OSStatus PMFlattenPrintSettings(PMPrintSettings printSettings, GuestHandle* flatSettings);
OSStatus PMUnflattenPrintSettings(Handle flatSettings, GuestPtr<OpaquePMPrintSettings>* printSettings);

// ---- Page format ----
OSStatus PMGetAdjustedPaperRect(PMPageFormat pageFormat, PMRect* paperRect);
OSStatus PMGetAdjustedPageRect(PMPageFormat pageFormat, PMRect* pageRect);
// The sheet in points, portrait, around the printable area's top-left.
OSStatus PMGetUnadjustedPaperRect(PMPageFormat pageFormat, PMRect* paperRect);
OSStatus PMGetOrientation(PMPageFormat pageFormat, PMOrientation* orientation);
OSStatus PMSetOrientation(PMPageFormat pageFormat, PMOrientation orientation, Boolean lock);
OSStatus PMGetResolution(PMPageFormat pageFormat, PMResolution* resolution);
// 72 to 300 dots per inch each way.
OSStatus PMSetResolution(PMPageFormat pageFormat, const PMResolution* resolution);

// ---- Print settings: a set value with `lock` stays as it is through the print dialog ----
OSStatus PMGetCopies(PMPrintSettings printSettings, UInt32* copies);
OSStatus PMSetCopies(PMPrintSettings printSettings, UInt32 copies, Boolean lock);  // 1 to 9999
OSStatus PMGetFirstPage(PMPrintSettings printSettings, UInt32* first);
OSStatus PMSetFirstPage(PMPrintSettings printSettings, UInt32 first, Boolean lock);  // from 1
OSStatus PMGetLastPage(PMPrintSettings printSettings, UInt32* last);
OSStatus PMSetLastPage(PMPrintSettings printSettings, UInt32 last, Boolean lock);  // from 1, or every page

// ---- The page loop ----
OSStatus PMSessionBeginDocument(PMPrintSession printSession, PMPrintSettings printSettings, PMPageFormat pageFormat);
OSStatus PMSessionEndDocument(PMPrintSession printSession);
// pageFormat nil: the document's; pageFrame is accepted and not used (pages are never scaled).
OSStatus PMSessionBeginPage(PMPrintSession printSession, PMPageFormat pageFormat, const PMRect* pageFrame);
OSStatus PMSessionEndPage(PMPrintSession printSession);
// The open page's port for kPMGraphicsContextQuickDraw (or a nil kind); kPMOutOfScope outside a page.
OSStatus PMSessionGetGraphicsContext(PMPrintSession printSession, const char* graphicsContext, GrafPtr* context);

// ---- Dialogs ----
OSStatus PMSessionPageSetupDialog(PMPrintSession printSession, PMPageFormat pageFormat, Boolean* accepted);
OSStatus PMSessionPrintDialog(PMPrintSession printSession, PMPrintSettings printSettings,
                              PMPageFormat constPageFormat, Boolean* accepted);

namespace macshim {

// Where finished documents go. A path naming a folder (existing, or ending in '/') receives each
// document as "<job name>.pdf" ("<job name> 2.pdf" and on when taken); any other path is the file each
// document replaces. Empty: the current folder. With a spooler (the program, "lp"), documents are
// handed to it instead, for `printer` (empty: its default) with the settings' number of copies, and
// not kept; a file holds one copy. Print settings that name an output file of their own
// (SetPrintSettingsOutputFile) win over all of this.
struct PrintOutput {
  std::string path;
  std::string spooler;
  std::string printer;
};
void SetPrintOutput(const PrintOutput& output);
const PrintOutput& CurrentPrintOutput();

// The file these settings print to (empty: the PrintOutput's choice). Kept with the object only: a
// flattened form never carries a path, so a document cannot choose where the program writes.
OSStatus SetPrintSettingsOutputFile(PMPrintSettings printSettings, const std::string& path);
// The job's name (Mac Roman), which names the file and the spooler's job; flattened with the settings.
// Empty: "Untitled".
OSStatus SetPrintSettingsJobName(PMPrintSettings printSettings, const std::string& name);

// The port of the page open in a print session (the latest opened), nil while no page is open: where
// host code that prints outside the object code's drawing calls puts what it prints.
GrafPtr OpenPagePort();

// What the objects hold, for comparisons.
struct PageFormatData {
  double paperWidth = 612;  // points, portrait
  double paperHeight = 792;
  double marginTop = 18;  // points, portrait
  double marginLeft = 18;
  double marginBottom = 18;
  double marginRight = 18;
  PMOrientation orientation = kPMPortrait;
  bool orientationLocked = false;
  double hRes = 72;
  double vRes = 72;
  bool operator==(const PageFormatData&) const = default;
};
struct PrintSettingsData {
  UInt32 copies = 1;
  UInt32 firstPage = 1;
  UInt32 lastPage = kPMPrintAllPages;
  bool copiesLocked = false;
  bool firstPageLocked = false;
  bool lastPageLocked = false;
  std::string jobName;
  bool operator==(const PrintSettingsData&) const = default;
};
// Nil for a reference that is not a live object of that kind.
const PageFormatData* PageFormatContents(PMPageFormat pageFormat);
const PrintSettingsData* PrintSettingsContents(PMPrintSettings printSettings);

// The dialogs' seam. A presenter shows the dialog, lets the person change `choices` (the page setup
// dialog offers the orientation, the print dialog the copies and the page range) and answers whether
// they accepted. Values marked locked must be left alone (the stand-in puts them back if not).
enum class PrintDialogKind { PageSetup, Print };
struct PrintDialogChoices {
  PMOrientation orientation = kPMPortrait;
  UInt32 copies = 1;
  UInt32 firstPage = 1;
  UInt32 lastPage = kPMPrintAllPages;
  bool orientationLocked = false;
  bool copiesLocked = false;
  bool firstPageLocked = false;
  bool lastPageLocked = false;
};
typedef bool (*PrintDialogPresenter)(PrintDialogKind kind, PrintDialogChoices* choices);
// Nil: back to the scripted answers.
void SetPrintDialogPresenter(PrintDialogPresenter presenter);

// Test control: the scripted answers, first in first out. Each answer accepts or cancels and may change
// the values its dialog offers (0 leaves a value as it is).
struct PrintDialogAnswer {
  bool accepted = true;
  PMOrientation orientation = 0;
  UInt32 copies = 0;
  UInt32 firstPage = 0;
  UInt32 lastPage = 0;
};
void QueuePrintDialogAnswer(const PrintDialogAnswer& answer);
struct ShownPrintDialog {
  PrintDialogKind kind;
  PrintDialogChoices shown;  // what the dialog offered
  bool accepted;
};
const std::vector<ShownPrintDialog>& RecordedPrintDialogs();

// Test control: the documents delivered since the reset, oldest first.
struct PrintedPage {
  bool vector;  // written as drawing and text (else as the page's pixels)
  double width;  // points
  double height;
};
struct PrintedDocument {
  std::string path;     // the file written (empty when spooled)
  std::vector<std::string> spoolerCommand;  // the spooler's argument vector, when spooled
  std::vector<PrintedPage> pages;
};
const std::vector<PrintedDocument>& PrintedDocuments();

// Drops every object (open documents are discarded), the queued answers, the records, the presenter
// and the output settings.
void ResetPrinting();

}  // namespace macshim
