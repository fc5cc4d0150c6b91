// QuickDraw, the stand-in's drawing core: graphics ports and colour ports, the pen and lines,
// rectangles, ovals, round rectangles and arcs, patterns and transfer modes, colours and pixel
// patterns, coordinates, the one main graphics device, cursors and the QuickDraw globals.
//
// Every port draws for real into a 32-bit pixel buffer in the arena (one pixel is a host-order word
// 0x00RRGGBB). The screen is such a buffer too; ports made with OpenPort/OpenCPort draw into it,
// offscreen worlds (NewGWorld) into their own. Pixel rules are the integer grid of the Toolbox: a
// shape covers the pixels whose top-left corner lies inside it, the pen hangs below and to the right
// of its point, nothing is anti-aliased.
//
// Honest limits: every pixel map is 32 bits deep whatever depth is asked for; the arithmetic transfer modes (blend, addPin, ...) draw as patCopy
// (srcCopy for the bit transfer, which knows transparent);
// cursors are state only (nothing is shown); GetColor answers from a scripted queue (default:
// cancelled).
#pragma once
#include "macshim/MacTypes.h"

#pragma pack(push, 2)

struct Pattern {
  UInt8 pat[8];
};
typedef const Pattern* ConstPatternParam;

struct BitMap {
  GuestPtr<char> baseAddr;
  SInt16 rowBytes;
  Rect bounds;
};

// A region: the classic header (size in bytes, bounding box). Rectangular regions are exactly this;
// other shapes follow it with their bands, which only the region calls read.
struct Region {
  UInt16 rgnSize;
  Rect rgnBBox;
};
typedef GuestPtr<Region>* RgnHandle;

struct PixMap {
  GuestPtr<char> baseAddr;
  SInt16 rowBytes;  // high two bits set: a pixel map, not a bit map
  Rect bounds;
  SInt16 pmVersion;
  SInt16 packType;
  SInt32 packSize;
  Fixed hRes;
  Fixed vRes;
  SInt16 pixelType;
  SInt16 pixelSize;
  SInt16 cmpCount;
  SInt16 cmpSize;
  OSType pixelFormat;
  GuestHandle pmTable;
  GuestPtr<char> pmExt;
};
typedef GuestPtr<PixMap>* PixMapHandle;

// patType 0: the 8x8 bit pattern pat1Data in the port's colours; 1 and 2 (a full or an RGB pattern):
// patData holds 32-bit pixels, row by row, as many as patMap's bounds say (powers of two up to 64).
struct PixPat {
  SInt16 patType;
  GuestPtr<GuestPtr<PixMap>> patMap;
  GuestHandle patData;
  GuestHandle patXData;
  SInt16 patXValid;
  GuestHandle patXMap;
  Pattern pat1Data;
};
typedef GuestPtr<PixPat>* PixPatHandle;

struct GrafPort {
  SInt16 device;
  BitMap portBits;
  Rect portRect;
  GuestPtr<GuestPtr<Region>> visRgn;
  GuestPtr<GuestPtr<Region>> clipRgn;
  Pattern bkPat;
  Pattern fillPat;
  Point pnLoc;
  Point pnSize;
  SInt16 pnMode;
  Pattern pnPat;
  SInt16 pnVis;
  SInt16 txFont;
  UInt8 txFace;
  UInt8 filler;
  SInt16 txMode;
  SInt16 txSize;
  Fixed spExtra;
  SInt32 fgColor;
  SInt32 bkColor;
  SInt16 colrBit;
  SInt16 patStretch;
  GuestHandle picSave;
  GuestHandle rgnSave;
  GuestHandle polySave;
  GuestPtr<char> grafProcs;
};
typedef GrafPort* GrafPtr;

// A colour port: the same size as a GrafPort; portVersion, where a GrafPort keeps portBits.rowBytes,
// has its two high bits set.
struct CGrafPort {
  SInt16 device;
  GuestPtr<GuestPtr<PixMap>> portPixMap;
  SInt16 portVersion;
  GuestHandle grafVars;
  SInt16 chExtra;
  SInt16 pnLocHFrac;
  Rect portRect;
  GuestPtr<GuestPtr<Region>> visRgn;
  GuestPtr<GuestPtr<Region>> clipRgn;
  GuestPtr<GuestPtr<PixPat>> bkPixPat;
  RGBColor rgbFgColor;
  RGBColor rgbBkColor;
  Point pnLoc;
  Point pnSize;
  SInt16 pnMode;
  GuestPtr<GuestPtr<PixPat>> pnPixPat;
  GuestPtr<GuestPtr<PixPat>> fillPixPat;
  SInt16 pnVis;
  SInt16 txFont;
  UInt8 txFace;
  UInt8 filler;
  SInt16 txMode;
  SInt16 txSize;
  Fixed spExtra;
  SInt32 fgColor;
  SInt32 bkColor;
  SInt16 colrBit;
  SInt16 patStretch;
  GuestHandle picSave;
  GuestHandle rgnSave;
  GuestHandle polySave;
  GuestPtr<char> grafProcs;
};
typedef CGrafPort* CGrafPtr;
typedef CGrafPtr GWorldPtr;

// The colour port's extra colours, in the handle at grafVars.
struct GrafVars {
  RGBColor rgbOpColor;
  RGBColor rgbHiliteColor;
  GuestHandle pmFgColor;
  SInt16 pmFgIndex;
  GuestHandle pmBkColor;
  SInt16 pmBkIndex;
  SInt16 pmFlags;
};

struct PenState {
  Point pnLoc;
  Point pnSize;
  SInt16 pnMode;
  Pattern pnPat;
};

struct Cursor {
  UInt16 data[16];
  UInt16 mask[16];
  Point hotSpot;
};
typedef GuestPtr<Cursor>* CursHandle;

struct CCrsr {
  SInt16 crsrType;
  GuestPtr<GuestPtr<PixMap>> crsrMap;
  GuestHandle crsrData;
  GuestHandle crsrXData;
  SInt16 crsrXValid;
  GuestHandle crsrXHandle;
  UInt16 crsr1Data[16];
  UInt16 crsrMask[16];
  Point crsrHotSpot;
  SInt32 crsrXTable;
  SInt32 crsrID;
};
typedef GuestPtr<CCrsr>* CCrsrHandle;

struct GDevice;
typedef GuestPtr<GDevice>* GDHandle;
struct GDevice {
  SInt16 gdRefNum;
  SInt16 gdID;
  SInt16 gdType;
  GuestHandle gdITable;
  SInt16 gdResPref;
  GuestHandle gdSearchProc;
  GuestHandle gdCompProc;
  SInt16 gdFlags;
  GuestPtr<GuestPtr<PixMap>> gdPMap;
  SInt32 gdRefCon;
  GuestPtr<GuestPtr<GDevice>> gdNextGD;
  Rect gdRect;
  SInt32 gdMode;
  SInt16 gdCCBytes;
  SInt16 gdCCDepth;
  GuestHandle gdCCXData;
  GuestHandle gdCCXMask;
  GuestHandle gdExt;
};

// The QuickDraw globals, which InitGraf finds below the thePort cell it is given.
struct QDGlobals {
  char privates[76];
  SInt32 randSeed;
  BitMap screenBits;
  Cursor arrow;
  Pattern dkGray;
  Pattern ltGray;
  Pattern gray;
  Pattern black;
  Pattern white;
  GuestPtr<GrafPort> thePort;
};

#pragma pack(pop)

static_assert(sizeof(Pattern) == 8 && sizeof(BitMap) == 14 && sizeof(Region) == 10);
static_assert(sizeof(PixMap) == 50 && offsetof(PixMap, pixelSize) == 32 && offsetof(PixMap, pmTable) == 42);
static_assert(sizeof(PixPat) == 28 && offsetof(PixPat, patData) == 6 && offsetof(PixPat, pat1Data) == 20);
static_assert(sizeof(GrafPort) == 108 && sizeof(CGrafPort) == 108);
static_assert(offsetof(GrafPort, portRect) == 16 && offsetof(GrafPort, visRgn) == 24 && offsetof(GrafPort, bkPat) == 32);
static_assert(offsetof(GrafPort, pnLoc) == 48 && offsetof(GrafPort, pnMode) == 56 && offsetof(GrafPort, pnVis) == 66);
static_assert(offsetof(GrafPort, txFace) == 70 && offsetof(GrafPort, fgColor) == 80 && offsetof(GrafPort, grafProcs) == 104);
static_assert(offsetof(CGrafPort, portPixMap) == 2 && offsetof(CGrafPort, portVersion) == 6);
static_assert(offsetof(CGrafPort, grafVars) == 8 && offsetof(CGrafPort, bkPixPat) == 32);
static_assert(offsetof(CGrafPort, rgbFgColor) == 36 && offsetof(CGrafPort, rgbBkColor) == 42);
static_assert(offsetof(CGrafPort, pnPixPat) == 58 && offsetof(CGrafPort, fillPixPat) == 62 && offsetof(CGrafPort, pnVis) == 66);
static_assert(sizeof(GrafVars) == 26 && sizeof(PenState) == 18 && sizeof(Cursor) == 68 && sizeof(CCrsr) == 96);
static_assert(sizeof(GDevice) == 62 && offsetof(GDevice, gdPMap) == 22 && offsetof(GDevice, gdRect) == 34);
static_assert(sizeof(QDGlobals) == 206 && offsetof(QDGlobals, randSeed) == 76 && offsetof(QDGlobals, thePort) == 202);

// Transfer modes.
enum : SInt16 {
  srcCopy = 0, srcOr = 1, srcXor = 2, srcBic = 3, notSrcCopy = 4, notSrcOr = 5, notSrcXor = 6, notSrcBic = 7,
  patCopy = 8, patOr = 9, patXor = 10, patBic = 11, notPatCopy = 12, notPatOr = 13, notPatXor = 14, notPatBic = 15,
  grayishTextOr = 49, hilite = 50,
};

// The classic colours of ForeColor and BackColor.
enum : SInt32 {
  whiteColor = 30, blackColor = 33, yellowColor = 69, magentaColor = 137, redColor = 205,
  cyanColor = 273, greenColor = 341, blueColor = 409,
};

// ---- Start-up and ports ----
void InitGraf(void* globalPtr);
void OpenPort(GrafPtr port);
void InitPort(GrafPtr port);
void ClosePort(GrafPtr port);
void OpenCPort(CGrafPtr port);
void InitCPort(CGrafPtr port);
void CloseCPort(CGrafPtr port);
void MacSetPort(GrafPtr port);
void GetPort(GuestPtr<GrafPort>* port);
void SetOrigin(SInt16 h, SInt16 v);
void SetClip(RgnHandle rgn);
void GetClip(RgnHandle rgn);
void ClipRect(const Rect* r);
void BackPat(const Pattern* pat);
// A colour port on the current device whose pixel map has no pixels: it measures text and keeps port
// state, and drawing into it changes nothing. Its bounds cover -32000..32000 both ways.
CGrafPtr CreateNewPort();
void DisposePort(CGrafPtr port);

// ---- Offscreen worlds ----
typedef UInt32 GWorldFlags;
OSErr NewGWorld(GuestPtr<CGrafPort>* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, Handle cTable,
                GDHandle aGDevice, GWorldFlags flags);
void DisposeGWorld(GWorldPtr offscreenGWorld);
void GetGWorld(GuestPtr<CGrafPort>* port, GuestPtr<GuestPtr<GDevice>>* gdh);
void SetGWorld(CGrafPtr port, GDHandle gdh);
PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld);

// ---- Regions ----
// Every drawing call is clipped by the port's clip region intersected with its visible region.
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
void MacCopyRgn(RgnHandle srcRgn, RgnHandle dstRgn);
void RectRgn(RgnHandle rgn, const Rect* r);
void SetRectRgn(RgnHandle rgn, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void SetEmptyRgn(RgnHandle rgn);
void OpenRgn();
void CloseRgn(RgnHandle dstRgn);
void MacOffsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
void InsetRgn(RgnHandle rgn, SInt16 dh, SInt16 dv);
void SectRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void MacUnionRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void DiffRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
void MacXorRgn(RgnHandle srcRgnA, RgnHandle srcRgnB, RgnHandle dstRgn);
Boolean PtInRgn(Point pt, RgnHandle rgn);
// True when the rectangle and the region share a pixel.
Boolean RectInRgn(const Rect* r, RgnHandle rgn);
Boolean MacEqualRgn(RgnHandle rgnA, RgnHandle rgnB);
Boolean EmptyRgn(RgnHandle rgn);
void MapRgn(RgnHandle rgn, const Rect* srcRect, const Rect* dstRect);
Rect* GetRegionBounds(RgnHandle region, Rect* bounds);
// A region's frame lies inside it, as wide and high as the pen.
void MacFrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void MacInvertRgn(RgnHandle rgn);
void MacFillRgn(RgnHandle rgn, const Pattern* pat);
RgnHandle GetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);
RgnHandle GetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);
void SetPortVisibleRegion(CGrafPtr port, RgnHandle visRgn);
void SetPortClipRegion(CGrafPtr port, RgnHandle clipRgn);

// ---- Pen and lines ----
void HidePen();
void ShowPen();
void GetPen(Point* pt);
void GetPenState(PenState* pnState);
void SetPenState(const PenState* pnState);
void PenSize(SInt16 width, SInt16 height);
void PenMode(SInt16 mode);
void PenPat(const Pattern* pat);
void PenNormal();
void MoveTo(SInt16 h, SInt16 v);
void Move(SInt16 dh, SInt16 dv);
void MacLineTo(SInt16 h, SInt16 v);
void Line(SInt16 dh, SInt16 dv);

// ---- Rectangles: arithmetic ----
void SetRect(Rect* r, SInt16 left, SInt16 top, SInt16 right, SInt16 bottom);
void MacOffsetRect(Rect* r, SInt16 dh, SInt16 dv);
void MacInsetRect(Rect* r, SInt16 dh, SInt16 dv);
Boolean SectRect(const Rect* src1, const Rect* src2, Rect* dstRect);
void MacUnionRect(const Rect* src1, const Rect* src2, Rect* dstRect);
Boolean MacPtInRect(Point pt, const Rect* r);
Boolean MacEqualRect(const Rect* rect1, const Rect* rect2);
Boolean EmptyRect(const Rect* r);

// ---- Shapes ----
void MacFrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void MacInvertRect(const Rect* r);
void MacFillRect(const Rect* r, const Pattern* pat);
void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);
void InvertOval(const Rect* r);
void FillOval(const Rect* r, const Pattern* pat);
void FrameRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void PaintRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void EraseRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void InvertRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight);
void FillRoundRect(const Rect* r, SInt16 ovalWidth, SInt16 ovalHeight, const Pattern* pat);
// Arcs: angles in degrees, 0 at twelve o'clock, clockwise, scaled to the rectangle (45 passes through
// its top-right corner); a negative arc angle runs counter-clockwise.
void FrameArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void PaintArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void EraseArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void InvertArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle);
void FillArc(const Rect* r, SInt16 startAngle, SInt16 arcAngle, const Pattern* pat);

// ---- Colour ----
void ForeColor(SInt32 color);
void BackColor(SInt32 color);
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);
void GetBackColor(RGBColor* color);
Boolean GetColor(Point where, ConstStr255Param prompt, const RGBColor* inColor, RGBColor* outColor);
struct HSVColor {
  UInt16 hue;  // a fraction of a turn, 0..65535
  UInt16 saturation;
  UInt16 value;
};
void HSV2RGB(const HSVColor* hColor, RGBColor* rColor);
void RGB2HSV(const RGBColor* rColor, HSVColor* hColor);

// ---- Pixel maps and pixel patterns ----
PixMapHandle NewPixMap();
void DisposePixMap(PixMapHandle pm);
PixPatHandle NewPixPat();
void DisposePixPat(PixPatHandle pp);
void CopyPixPat(PixPatHandle srcPP, PixPatHandle dstPP);
void PenPixPat(PixPatHandle pp);
void BackPixPat(PixPatHandle pp);
void MakeRGBPat(PixPatHandle pp, const RGBColor* myColor);
// A pixel pattern from a 'ppat' resource, or nil: its pixels (1 to 8 bits through its colour table, or
// 32 bits direct), or its bit pattern when the pixels cannot be read.
PixPatHandle GetPixPat(SInt16 patID);

// ---- Coordinates ----
void LocalToGlobal(Point* pt);
void GlobalToLocal(Point* pt);
void MapPt(Point* pt, const Rect* srcRect, const Rect* dstRect);
void MapRect(Rect* r, const Rect* srcRect, const Rect* dstRect);
Point DeltaPoint(Point ptA, Point ptB);

// ---- Devices ----
GDHandle GetMainDevice();
GDHandle GetDeviceList();
GDHandle GetNextDevice(GDHandle curDevice);
GDHandle GetMaxDevice(const Rect* globalRect);
GDHandle GetGDevice();
void SetGDevice(GDHandle gd);

// ---- Cursors (state only) ----
void InitCursor();
void MacSetCursor(const Cursor* crsr);
void HideCursor();
void MacShowCursor();
void ObscureCursor();
CursHandle MacGetCursor(SInt16 cursorID);
CCrsrHandle GetCCursor(SInt16 crsrID);
void SetCCursor(CCrsrHandle cCrsr);
void DisposeCCursor(CCrsrHandle cCrsr);

// ---- Port accessors ----
PixMapHandle GetPortPixMap(CGrafPtr port);
const BitMap* GetPortBitMapForCopyBits(CGrafPtr port);
Rect* GetPortBounds(CGrafPtr port, Rect* rect);
RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* foreColor);
RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* backColor);
RGBColor* GetPortOpColor(CGrafPtr port, RGBColor* opColor);
RGBColor* GetPortHiliteColor(CGrafPtr port, RGBColor* hiliteColor);
PixPatHandle GetPortBackPixPat(CGrafPtr port, PixPatHandle backPattern);
SInt16 GetPortTextFont(CGrafPtr port);
UInt8 GetPortTextFace(CGrafPtr port);
SInt16 GetPortTextMode(CGrafPtr port);
SInt16 GetPortTextSize(CGrafPtr port);
Point* GetPortPenSize(CGrafPtr port, Point* penSize);
SInt32 GetPortPenMode(CGrafPtr port);
Point* GetPortPenLocation(CGrafPtr port, Point* penLocation);
void SetPortBounds(CGrafPtr port, const Rect* rect);
void SetPortTextFont(CGrafPtr port, SInt16 txFont);
void SetPortTextSize(CGrafPtr port, SInt16 txSize);
void SetPortTextFace(CGrafPtr port, SInt16 face);
void SetPortTextMode(CGrafPtr port, SInt16 mode);
void SetPortPenSize(CGrafPtr port, Point penSize);
void SetPortPenMode(CGrafPtr port, SInt32 penMode);
void SetPortBackPixPat(CGrafPtr port, PixPatHandle backPattern);
Rect* GetPixBounds(PixMapHandle pixMap, Rect* bounds);
SInt16 GetPixDepth(PixMapHandle pixMap);
OSErr LockPortBits(GrafPtr port);
OSErr UnlockPortBits(GrafPtr port);
void QDFlushPortBuffer(CGrafPtr port, RgnHandle region);
Boolean IsPortPictureBeingDefined(CGrafPtr port);
// True while the window's update region is not empty (defined by the Window Manager, WindowUpdates.cpp).
Boolean IsWindowUpdatePending(GrafPtr window);

// ---- Globals and low memory ----
SInt16 Random();
SInt32 GetQDGlobalsRandomSeed();
BitMap* GetQDGlobalsScreenBits(BitMap* screenBits);
Cursor* GetQDGlobalsArrow(Cursor* arrow);
Pattern* GetQDGlobalsDarkGray(Pattern* dkGray);
Pattern* GetQDGlobalsLightGray(Pattern* ltGray);
Pattern* GetQDGlobalsGray(Pattern* gray);
Pattern* GetQDGlobalsBlack(Pattern* black);
Pattern* GetQDGlobalsWhite(Pattern* white);
GrafPtr GetQDGlobalsThePort();
// Clearing bit 7 of HiliteMode makes the next invert call hilite instead: pixels of the background
// colour take the hilite colour and the other way round. The bit is set again after that call.
UInt8 LMGetHiliteMode();
void LMSetHiliteMode(UInt8 value);

// ---- Bit transfer ----
// CopyBits, CopyMask and CopyDeepMask read a 32-bit pixel map, or a 1-bit bit map whose rows are too
// short to hold 32-bit pixels, and write a 32-bit pixel map. srcRect is scaled onto dstRect pixel by
// pixel (nearest pixel, so 2x doubles each one); only the part of srcRect inside the source's bounds is
// copied. A copy into the current port's bits is clipped by its visible and clip regions as well, and
// by maskRgn (destination coordinates) when given. Modes: srcCopy .. notSrcBic treat black source
// pixels as the pattern's set bits (srcCopy colours them with the port's foreground and background),
// transparent leaves the destination where the source has the background colour, the other modes copy.
enum : SInt16 { transparent = 36, ditherCopy = 64 };
void CopyBits(const BitMap* srcBits, const BitMap* dstBits, const Rect* srcRect, const Rect* dstRect, SInt16 mode,
              RgnHandle maskRgn);
// The source is copied where the mask (maskRect scaled onto dstRect) is black.
void CopyMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
              const Rect* maskRect, const Rect* dstRect);
// As CopyMask, with a mode and a mask region; a 32-bit mask blends each colour component by its
// darkness (black: the source, white: the destination).
void CopyDeepMask(const BitMap* srcBits, const BitMap* maskBits, const BitMap* dstBits, const Rect* srcRect,
                  const Rect* maskRect, const Rect* dstRect, SInt16 mode, RgnHandle maskRgn);
// Moves the pixels of r (within the visible and clip regions) by dh, dv; what is left uncovered is
// erased, and becomes updateRgn.
void ScrollRect(const Rect* r, SInt16 dh, SInt16 dv, RgnHandle updateRgn);

// ---- Pictures ----
// A picture's handle holds this header in host byte order, then a version 2 opcode stream in the
// picture format's own big-endian byte order. Pictures made elsewhere (resources, files, the
// clipboard) may carry a big-endian header: DrawPicture tells the two apart. Everything in a picture
// is outside input: each opcode's data is checked against the handle before it is read.
#pragma pack(push, 2)
struct Picture {
  SInt16 picSize;  // the low 16 bits of the picture's size
  Rect picFrame;
};
#pragma pack(pop)
static_assert(sizeof(Picture) == 10);
typedef GuestPtr<Picture>* PicHandle;

// Records the drawing calls on the current port until ClosePicture; the pen is hidden meanwhile, so
// nothing shows. Nil when the handle cannot be had.
PicHandle OpenPicture(const Rect* picFrame);
void ClosePicture();
void PicComment(SInt16 kind, SInt16 dataSize, Handle dataHandle);
// Replays the picture in the current port, picFrame scaled onto dstRect. Drawing stops at the first
// opcode that is damaged, cut short or unknown (a debug trace says which); the port's pen, text,
// colours and clip are as before afterwards.
void DrawPicture(PicHandle myPicture, const Rect* dstRect);
void KillPicture(PicHandle myPicture);
// The picture's frame, read from its header in either byte order; an empty rectangle for a picture
// whose header is missing or unsound.
Rect* QDGetPictureBounds(PicHandle picH, Rect* outRect);
// The 'PICT' resource of that id, or nil.
PicHandle GetPicture(SInt16 picID);

// ---- Polygons ----
#pragma pack(push, 2)
struct MacPolygon {
  SInt16 polySize;  // bytes: the header and the points
  Rect polyBBox;
  Point polyPoints[1];
};
#pragma pack(pop)
static_assert(sizeof(MacPolygon) == 14);
typedef GuestPtr<MacPolygon>* PolyHandle;

// Between OpenPoly and ClosePoly (pen hidden) each LineTo and Line adds its end point; the first one
// adds the pen's place before it too.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
// The outline drawn with the pen from point to point, as given (not closed).
void FramePoly(PolyHandle poly);
// Paint and fill cover the pixels whose centres lie inside the polygon by the even-odd rule.
void PaintPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);
