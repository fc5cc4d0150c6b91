// The Window Manager stand-in: windows as ports on the screen image, the window list front to back,
// creation from parameters or a window class, showing, hiding and ordering with activate and deactivate
// events, the window geometry of a built-in definition (title bar, close, zoom and grow boxes) behind
// FindWindow and the window regions, update regions with BeginUpdate and EndUpdate and their update
// events, moving, sizing and zooming, tracking of drags, growing and the boxes with the mouse, titles,
// kinds, reference constants, standard and user states, classes and attributes.
//
// A window is its record: the port first (a GrafPort for NewWindow, a colour port for NewCWindow and
// CreateNewWindow), then the classic window fields, so WindowRef, WindowPtr and the window's port are one
// address. The structure, content and update regions are global; the port's visible region is local and
// follows the windows in front of it. Frames are drawn in the stand-in's own simple look (a black outline,
// a title bar that is shaded while the window is active, square boxes); the content is the application's.
//
// Every call takes only windows it made: any other address is ignored (a getter answers nil, 0 or
// errInvalidWindowPtr), so a stale or foreign pointer never reaches the screen.
//
// Honest limits: window definition procedures are not loaded or called (every procID gets the built-in
// look, chosen by its variation code); DragGrayRgn's action procedure is not called; windows have no
// collapse box, proxy icon, floating layer or window groups; tracking reads the mouse from the Event
// Manager, so headless runs move it with the input script.
#pragma once
#include "macshim/MacTypes.h"
#include "macshim/quickdraw/Quickdraw.h"

#pragma pack(push, 2)
struct WindowRecord {
  GrafPort port;
  SInt16 windowKind;
  Boolean visible;
  Boolean hilited;
  Boolean goAwayFlag;
  Boolean spareFlag;  // the window has a zoom box
  GuestPtr<GuestPtr<Region>> strucRgn;
  GuestPtr<GuestPtr<Region>> contRgn;
  GuestPtr<GuestPtr<Region>> updateRgn;
  GuestHandle windowDefProc;
  GuestHandle dataHandle;  // a zoomable window's WStateData
  GuestHandle titleHandle;
  SInt16 titleWidth;
  GuestHandle controlList;
  GuestPtr<WindowRecord> nextWindow;
  GuestHandle windowPic;
  SInt32 refCon;
};
// The same record around a colour port.
struct CWindowRecord {
  CGrafPort port;
  SInt16 windowKind;
  Boolean visible;
  Boolean hilited;
  Boolean goAwayFlag;
  Boolean spareFlag;
  GuestPtr<GuestPtr<Region>> strucRgn;
  GuestPtr<GuestPtr<Region>> contRgn;
  GuestPtr<GuestPtr<Region>> updateRgn;
  GuestHandle windowDefProc;
  GuestHandle dataHandle;
  GuestHandle titleHandle;
  SInt16 titleWidth;
  GuestHandle controlList;
  GuestPtr<CWindowRecord> nextWindow;
  GuestHandle windowPic;
  SInt32 refCon;
};
// A zoomable window's two states, global content rectangles, in its dataHandle.
struct WStateData {
  Rect userState;
  Rect stdState;
};
#pragma pack(pop)
static_assert(sizeof(WindowRecord) == 156 && sizeof(CWindowRecord) == 156);
static_assert(offsetof(WindowRecord, windowKind) == 108 && offsetof(WindowRecord, visible) == 110);
static_assert(offsetof(WindowRecord, strucRgn) == 114 && offsetof(WindowRecord, updateRgn) == 122);
static_assert(offsetof(WindowRecord, titleHandle) == 134 && offsetof(WindowRecord, controlList) == 140);
static_assert(offsetof(WindowRecord, nextWindow) == 144 && offsetof(WindowRecord, refCon) == 152);
static_assert(sizeof(WStateData) == 16);

typedef WindowRecord* WindowPeek;
typedef GrafPort* WindowPtr;
typedef WindowPtr WindowRef;
struct ControlRecord;
typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt16 WindowRegionCode;
typedef UInt16 WindowPartCode;

// Window kinds and the classic definition numbers (resource id * 16 + variation).
enum : SInt16 { dialogKind = 2, userKind = 8 };
enum : SInt16 {
  documentProc = 0, dBoxProc = 1, plainDBox = 2, altDBoxProc = 3, noGrowDocProc = 4, movableDBoxProc = 5,
  zoomDocProc = 8, zoomNoGrow = 12, rDocProc = 16,
  // Appearance definitions
  kWindowDocumentProc = 1024, kWindowGrowDocumentProc = 1025, kWindowVertZoomDocumentProc = 1026,
  kWindowVertZoomGrowDocumentProc = 1027, kWindowHorizZoomDocumentProc = 1028,
  kWindowHorizZoomGrowDocumentProc = 1029, kWindowFullZoomDocumentProc = 1030,
  kWindowFullZoomGrowDocumentProc = 1031, kWindowPlainDialogProc = 1040, kWindowShadowDialogProc = 1041,
  kWindowModalDialogProc = 1042, kWindowMovableModalDialogProc = 1043, kWindowAlertProc = 1044,
  kWindowMovableAlertProc = 1045, kWindowMovableModalGrowProc = 1046, kWindowFloatProc = 1057,
  kWindowFloatGrowProc = 1059, kWindowFloatFullZoomProc = 1063, kWindowFloatFullZoomGrowProc = 1065,
};

// FindWindow's parts.
enum : SInt16 {
  inDesk = 0, inNoWindow = 0, inMenuBar = 1, inSysWindow = 2, inContent = 3, inDrag = 4, inGrow = 5,
  inGoAway = 6, inZoomIn = 7, inZoomOut = 8, inCollapseBox = 11, inProxyIcon = 12,
};

// Window classes and attributes.
enum : WindowClass {
  kAlertWindowClass = 1, kMovableAlertWindowClass = 2, kModalWindowClass = 3, kMovableModalWindowClass = 4,
  kFloatingWindowClass = 5, kDocumentWindowClass = 6, kUtilityWindowClass = 8, kHelpWindowClass = 10,
  kSheetWindowClass = 11, kToolbarWindowClass = 12, kPlainWindowClass = 13, kOverlayWindowClass = 14,
  kSheetAlertWindowClass = 15, kAltPlainWindowClass = 16, kDrawerWindowClass = 20,
};
enum : WindowAttributes {
  kWindowNoAttributes = 0,
  kWindowCloseBoxAttribute = 1u << 0,
  kWindowHorizontalZoomAttribute = 1u << 1,
  kWindowVerticalZoomAttribute = 1u << 2,
  kWindowFullZoomAttribute = kWindowHorizontalZoomAttribute | kWindowVerticalZoomAttribute,
  kWindowCollapseBoxAttribute = 1u << 3,
  kWindowResizableAttribute = 1u << 4,
  kWindowSideTitlebarAttribute = 1u << 5,
  kWindowNoUpdatesAttribute = 1u << 16,
  kWindowNoActivatesAttribute = 1u << 17,
  kWindowStandardDocumentAttributes =
      kWindowCloseBoxAttribute | kWindowFullZoomAttribute | kWindowCollapseBoxAttribute | kWindowResizableAttribute,
  kWindowStandardFloatingAttributes = kWindowCloseBoxAttribute | kWindowCollapseBoxAttribute,
};

// Window regions.
enum : WindowRegionCode {
  kWindowTitleBarRgn = 0, kWindowTitleTextRgn = 1, kWindowCloseBoxRgn = 2, kWindowZoomBoxRgn = 3,
  kWindowDragRgn = 5, kWindowGrowRgn = 6, kWindowCollapseBoxRgn = 7, kWindowTitleProxyIconRgn = 8,
  kWindowStructureRgn = 32, kWindowContentRgn = 33, kWindowUpdateRgn = 34, kWindowOpaqueRgn = 35,
  kWindowGlobalPortRgn = 40,
};

enum : OSStatus {
  errInvalidWindowPtr = -5600,
  errUnsupportedWindowAttributesForClass = -5601,
  errUnrecognizedWindowClass = -5605,
  errWindowRegionCodeInvalid = -30593,
  errNoRootControl = -30600,
};

// ---- Creation and disposal ----
// `storage` nil: the record comes from the arena and goes back there when the window is disposed of.
// `behind` (WindowPtr)-1 puts the window in front; nil, behind all others.
WindowPtr NewWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                    SInt16 theProc, WindowPtr behind, Boolean goAwayFlag, SInt32 refCon);
WindowPtr NewCWindow(void* storage, const Rect* boundsRect, ConstStr255Param title, Boolean visible,
                     SInt16 procID, WindowPtr behind, Boolean goAwayFlag, SInt32 refCon);
// The window starts hidden, as Carbon's do.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         GuestPtr<GrafPort>* outWindow);
void DisposeWindow(WindowPtr window);

// ---- Order, visibility, activation ----
void MacShowWindow(WindowPtr window);
void HideWindow(WindowPtr window);
void ShowHide(WindowPtr window, Boolean showFlag);
// Brings the window to the front, unhilites the one that was there and hilites this one, with a
// deactivate and an activate event.
void SelectWindow(WindowPtr window);
void BringToFront(WindowPtr window);
// Behind `behindWindow`; nil: behind all.
void SendBehind(WindowPtr window, WindowPtr behindWindow);
void HiliteWindow(WindowPtr window, Boolean fHilite);
WindowPtr FrontWindow();  // the frontmost visible window
WindowPtr MacGetNextWindow(WindowPtr window);
WindowPtr GetWindowList();  // the first window of the list, visible or not
Boolean MacIsWindowVisible(WindowPtr window);

// ---- Geometry ----
// The part at a global point, and the window it lies in (nil for the desk and the menu bar).
SInt16 MacFindWindow(Point thePoint, GuestPtr<GrafPort>* window);
void MacMoveWindow(WindowPtr window, SInt16 hGlobal, SInt16 vGlobal, Boolean front);
void SizeWindow(WindowPtr window, SInt16 w, SInt16 h, Boolean fUpdate);
// Zooms out to the standard state or in to the user state (inZoomOut, inZoomIn).
void ZoomWindow(WindowPtr window, SInt16 partCode, Boolean front);
// Recomputes the visible regions of `startWindow` and the windows behind it.
void CalcVisBehind(WindowPtr startWindow, RgnHandle clobberedRgn);
OSStatus GetWindowRegion(WindowRef window, WindowRegionCode regionCode, RgnHandle ioWinRgn);
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode regionCode, Rect* globalBounds);
// Moves and sizes the window so that its structure (32) or content (33, 40) takes the global bounds;
// errWindowRegionCodeInvalid for other regions, paramErr for an empty rectangle. The uncovered parts
// and the new content are redrawn through update events.
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode regionCode, const Rect* globalBounds);
Rect* GetWindowPortBounds(WindowRef window, Rect* bounds);
void DrawGrowIcon(WindowPtr window);

// ---- Updates ----
OSStatus InvalWindowRect(WindowRef window, const Rect* bounds);  // local rectangles and regions
OSStatus InvalWindowRgn(WindowRef window, RgnHandle region);
OSStatus ValidWindowRect(WindowRef window, const Rect* bounds);
OSStatus ValidWindowRgn(WindowRef window, RgnHandle region);
// Clips the window's drawing to its update region until EndUpdate, and empties the update region.
void BeginUpdate(WindowPtr window);
void EndUpdate(WindowPtr window);

// ---- Tracking with the mouse ----
void DragWindow(WindowPtr window, Point startPt, const Rect* boundsRect);
// The new size as (height << 16) | width, or 0 when unchanged. sizeRect: the smallest size at its top
// and left, the largest at its bottom and right.
SInt32 GrowWindow(WindowPtr window, Point startPt, const Rect* sizeRect);
Boolean TrackGoAway(WindowPtr window, Point thePt);
Boolean TrackBox(WindowPtr window, Point thePt, SInt16 partCode);
// Drags the region's outline; (dv << 16) | dh, or 0x80008000 when released outside slopRect. axis: 0
// both, 1 horizontal only, 2 vertical only.
SInt32 DragGrayRgn(RgnHandle theRgn, Point startPt, const Rect* limitRect, const Rect* slopRect, SInt16 axis,
                   void* actionProc);
// The point pinned inside the rectangle (at most right - 1, bottom - 1), as (v << 16) | h.
SInt32 PinRect(const Rect* theRect, Point thePt);

// ---- Window fields ----
void SetWTitle(WindowPtr window, ConstStr255Param title);
void GetWTitle(WindowPtr window, Str255 title);
SInt16 GetWindowKind(WindowRef window);
void SetWindowKind(WindowRef window, SInt16 kind);
void SetWRefCon(WindowPtr window, SInt32 data);
SInt32 GetWRefCon(WindowPtr window);
Rect* GetWindowStandardState(WindowRef window, Rect* rect);
Rect* GetWindowUserState(WindowRef window, Rect* rect);
void SetWindowStandardState(WindowRef window, const Rect* rect);
void SetWindowUserState(WindowRef window, const Rect* rect);
// Answered by the Control Manager (Controls.h).
OSErr GetRootControl(WindowRef window, GuestPtr<GuestPtr<ControlRecord>>* outControl);
OSStatus GetWindowClass(WindowRef window, WindowClass* outClass);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
OSStatus ChangeWindowAttributes(WindowRef window, WindowAttributes setTheseAttributes,
                                WindowAttributes clearTheseAttributes);
CGrafPtr GetWindowPort(WindowRef window);
WindowRef GetWindowFromPort(CGrafPtr port);
void SetPortWindowPort(WindowRef window);

namespace macshim {
// Whether the Window Manager made this window and has not disposed of it.
bool IsLiveWindow(const void* window);
// Called with each window just before its record goes (the Control and Dialog Managers give back what
// they hang on a window). At most a few observers.
void AddWindowDisposalObserver(void (*observer)(WindowPtr window));
// The windows in the list, visible or not.
int WindowCount();
// Back to no windows: every window disposed of; the desk is painted again with the next window.
void ResetWindowManager();
}  // namespace macshim
