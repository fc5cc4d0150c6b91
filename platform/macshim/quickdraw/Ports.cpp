// Graphics ports: the QuickDraw globals, opening and closing plain and colour ports, the current
// port, the origin and the clip region, and offscreen worlds with pixel buffers of their own.
//
// A port opened with OpenPort or OpenCPort draws on the screen: its pixel map is its own copy of the
// screen's (same pixels, its own bounds, so SetOrigin moves only this port's coordinates). An
// offscreen world gets a buffer of its own in the arena.
#include <cstring>
#include <map>

#include "macshim/memory/Arena.h"
#include "macshim/quickdraw/QuickDrawInternal.h"
#include "macshim/quickdraw/Screen.h"

namespace macshim::qd {
namespace {

QDGlobals gDefaultGlobals;
// Points at gDefaultGlobals until InitGraf names the program's own record. Reach it through
// Globals(), which fills the default on first use.
QDGlobals* gGlobals = nullptr;
// Pattern handles made here for each colour port, keyed by the port's address. They are kept apart
// from the port's fields because a program may store handles of its own there, and closing must
// not dispose those.
std::map<const void*, OwnPatterns> gPortPatterns;

// A set bit is black, so black is all ones and white all zeros, the reverse of the RGB values in
// InitColorPort.
constexpr Pattern kBlack{{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
constexpr Pattern kWhite{{0, 0, 0, 0, 0, 0, 0, 0}};
constexpr Pattern kGray{{0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55}};
constexpr Pattern kLightGray{{0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22}};
constexpr Pattern kDarkGray{{0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD, 0x77, 0xDD}};
// The clip of a new port, wide enough that in practice only the pixel bounds and visRgn limit
// drawing.
constexpr Rect kWideOpen{-32767, -32767, 32767, 32767};

// The arrow: an outlined pointer with its hot spot at the tip.
constexpr Cursor kArrow{
    {0x0000, 0x4000, 0x6000, 0x7000, 0x7800, 0x7C00, 0x7E00, 0x7F00, 0x7F80, 0x7C00, 0x6C00, 0x4600, 0x0600,
     0x0300, 0x0300, 0x0000},
    {0xC000, 0xE000, 0xF000, 0xF800, 0xFC00, 0xFE00, 0xFF00, 0xFF80, 0xFFC0, 0xFFE0, 0xFE00, 0xEF00, 0xCF00,
     0x8780, 0x0780, 0x0380},
    {1, 1}};

void FillGlobals(QDGlobals& g) {
  std::memset(g.privates, 0, sizeof g.privates);
  g.randSeed = 1;
  const PixMap* screen = ScreenPixMap()->get();
  g.screenBits.baseAddr = screen->baseAddr;
  // Drops the two flag bits so the record reads as a plain bit map. BitsCanvas then skips its
  // depth check and relies on the row length and block size, which the screen's 32-bit rows
  // satisfy.
  g.screenBits.rowBytes = SInt16(screen->rowBytes & 0x3FFF);
  g.screenBits.bounds = screen->bounds;
  g.arrow = kArrow;
  g.dkGray = kDarkGray;
  g.ltGray = kLightGray;
  g.gray = kGray;
  g.black = kBlack;
  g.white = kWhite;
  // No port is current after this, so calls that go through CurrentPort do nothing until a port is
  // set.
  g.thePort = nullptr;
}

RgnHandle NewRectRegion(const Rect& r) {
  RgnHandle rgn = NewRgn();
  if (rgn) RectRgn(rgn, &r);
  return rgn;
}

// The fields both kinds of port share, as a new port has them.
void InitCommonFields(GrafPtr port, const Rect& portRect) {
  // Both record types hold these fields at the same offsets, so a colour port can be passed
  // through a cast. The pixel map and the patterns differ between the two, and the callers set
  // those themselves.
  port->device = 0;
  port->portRect = portRect;
  port->visRgn = NewRectRegion(portRect);
  port->clipRgn = NewRectRegion(kWideOpen);
  port->pnLoc = Point{0, 0};
  port->pnSize = Point{1, 1};
  port->pnMode = patCopy;
  port->pnVis = 0;
  port->txFont = 0;
  port->txFace = 0;
  port->filler = 0;
  port->txMode = srcOr;
  port->txSize = 0;
  port->spExtra = 0;
  port->fgColor = blackColor;
  port->bkColor = whiteColor;
  port->colrBit = 0;
  port->patStretch = 0;
  port->picSave = nullptr;
  port->rgnSave = nullptr;
  port->polySave = nullptr;
  port->grafProcs = nullptr;
}

// A new pixel map handle: a copy of `model` with its own bounds.
PixMapHandle CopyPixMap(const PixMap& model, const Rect& bounds) {
  PixMapHandle pm = NewRecordHandle<PixMap>();
  if (!pm) return nullptr;
  *pm->get() = model;
  // Has to follow the record copy, which would overwrite it. The pixels are not copied: baseAddr
  // still points at the model's buffer.
  pm->get()->bounds = bounds;
  return pm;
}

void InitColorPort(CGrafPtr port, PixMapHandle pixMap, const Rect& portRect) {
  GrafPtr plain = reinterpret_cast<GrafPtr>(port);
  InitCommonFields(plain, portRect);
  port->portPixMap = pixMap;
  // The top two bits mark a colour port. The field lies where a plain port has its rowBytes, which
  // FillGlobals keeps below 0x4000, so the two kinds can be told apart.
  port->portVersion = SInt16(0xC000);
  GuestPtr<GrafVars>* vars = NewRecordHandle<GrafVars>();
  if (vars) {
    vars->get()->rgbOpColor = RGBColor{0, 0, 0};
    vars->get()->rgbHiliteColor = RGBColor{0xFFFF, 0xFFFF, 0x0000};
  }
  port->grafVars = reinterpret_cast<Handle>(vars);
  port->chExtra = 0;
  port->pnLocHFrac = 0x8000;
  port->rgbFgColor = RGBColor{0, 0, 0};
  port->rgbBkColor = RGBColor{0xFFFF, 0xFFFF, 0xFFFF};
  // The reference stays good while further ports are added, because a std::map does not move its
  // entries.
  OwnPatterns& own = PortPatterns(port);
  own.pen = NewPixPat();
  own.back = NewPixPat();
  own.fill = NewPixPat();
  SetOldStylePattern(own.pen, kBlack);
  SetOldStylePattern(own.back, kWhite);
  SetOldStylePattern(own.fill, kBlack);
  port->pnPixPat = own.pen;
  port->bkPixPat = own.back;
  port->fillPixPat = own.fill;
}

void ClosePortFields(GrafPtr port) {
  DisposeRgn(port->visRgn.get());
  DisposeRgn(port->clipRgn.get());
  port->visRgn = nullptr;
  port->clipRgn = nullptr;
  // Otherwise CurrentPort would go on returning a port whose regions are gone.
  if (Globals().thePort.get() == port) Globals().thePort = nullptr;
}

}  // namespace

QDGlobals& Globals() {
  // Lets drawing code run before InitGraf has been called.
  if (!gGlobals) {
    gGlobals = &gDefaultGlobals;
    FillGlobals(gDefaultGlobals);
  }
  return *gGlobals;
}

GrafPtr CurrentPort() { return Globals().thePort.get(); }

// Creates an empty entry when the port has none; ForgetPortPatterns uses find so that it does not.
OwnPatterns& PortPatterns(CGrafPtr port) { return gPortPatterns[port]; }

void ForgetPortPatterns(CGrafPtr port) {
  auto it = gPortPatterns.find(port);
  if (it == gPortPatterns.end()) return;
  DisposePixPat(it->second.pen);
  DisposePixPat(it->second.back);
  DisposePixPat(it->second.fill);
  gPortPatterns.erase(it);
}

const BitMap* PortBits(GrafPtr port) {
  if (!port) return nullptr;
  if (!IsColorPort(port)) return &port->portBits;
  // Only a live handle is followed: a colour port's record may come from the object code.
  PixMapHandle pm = AsColor(port)->portPixMap.get();
  if (!pm || !macshim::IsValidHandle(reinterpret_cast<Handle>(pm)) || !pm->get()) return nullptr;
  // A PixMap begins with the same baseAddr, rowBytes and bounds as a BitMap. The top bit of
  // rowBytes tells the reader which one it has.
  return reinterpret_cast<const BitMap*>(pm->get());
}

// The cell lies in the port itself for a plain port and in the pixel map for a colour one. Writing
// to it shifts the coordinates of that port's pixels.
Rect* PortBoundsCell(GrafPtr port) {
  const BitMap* bits = PortBits(port);
  return bits ? const_cast<Rect*>(&bits->bounds) : nullptr;
}

// Pixels are drawn only into a buffer that really holds 32-bit pixels for the whole of its bounds: an
// arena block at least rowBytes by height. A bit map the object code made itself (1 bit deep, or rows
// too short for its bounds) has no canvas, so a wrong record never makes drawing write past a buffer.
Canvas BitsCanvas(const BitMap* bits) {
  Canvas canvas;
  if (!bits || !bits->baseAddr) return canvas;
  const int32_t rowBytes = bits->rowBytes & 0x3FFF;
  // Widened before subtracting, since the distance between two 16-bit edges can reach 65535.
  const int32_t width = int32_t(bits->bounds.right) - bits->bounds.left;
  const int32_t height = int32_t(bits->bounds.bottom) - bits->bounds.top;
  const bool isPixMap = (bits->rowBytes & 0x8000) != 0;
  // pixelSize is read only when the flag bit is set, because a plain BitMap ends before that
  // field.
  if (isPixMap && reinterpret_cast<const PixMap*>(bits)->pixelSize != 32) return canvas;
  const char* base = bits->baseAddr.get();
  // For bounds 100 wide and 50 high, rowBytes must be a multiple of 4 and at least 400; with 400,
  // the block must hold at least 20000 bytes. The block size is asked for only once the address is
  // known to be a block.
  if (width <= 0 || height <= 0 || rowBytes % 4 != 0 || rowBytes < width * 4 || !macshim::ArenaIsBlock(base) ||
      macshim::ArenaBlockSize(base) < uint32_t(rowBytes) * uint32_t(height))
    return canvas;
  canvas.pixels = reinterpret_cast<uint32_t*>(bits->baseAddr.get());
  // Counted in pixels, not bytes: 400 bytes a row gives 400 / 4 = 100.
  canvas.stride = rowBytes / 4;
  canvas.bounds = bits->bounds;
  canvas.clip = bits->bounds;
  return canvas;
}

Canvas PortCanvas(GrafPtr port) {
  Canvas canvas = BitsCanvas(PortBits(port));
  if (!canvas.pixels) return canvas;
  RgnHandle visRgn = port->visRgn.get(), clipRgn = port->clipRgn.get();
  // The common case: two rectangles need no band arithmetic. With bounds 100 wide, visRgn 80 wide
  // and a wide open clip, the result is 80 wide. An empty intersection becomes a zero rectangle,
  // so nothing is drawn.
  if (IsRectRegion(visRgn) && IsRectRegion(clipRgn)) {
    Rect vis = RegionBox(visRgn);
    Rect clip = RegionBox(clipRgn);
    if (!SectRect(&canvas.clip, &vis, &canvas.clip) || !SectRect(&canvas.clip, &clip, &canvas.clip))
      canvas.clip = Rect{0, 0, 0, 0};
    return canvas;
  }
  BandRegion area = Combine(ReadRegion(visRgn), ReadRegion(clipRgn), SetOp::Sect);
  area = Combine(area, BandRegion::FromRect(canvas.clip), SetOp::Sect);
  // The box is taken before the region is moved away below. The region is attached only when the
  // box alone cannot describe the area, so painters must honour both.
  canvas.clip = area.Box();
  if (!area.Empty() && !area.IsRect()) canvas.region = std::make_shared<const BandRegion>(std::move(area));
  return canvas;
}

void SetPortPattern(GrafPtr port, PortPattern which, const Pattern& pattern) {
  if (!port) return;
  const bool pen = which == PortPattern::Pen;
  if (!IsColorPort(port)) {
    (pen ? port->pnPat : port->bkPat) = pattern;
    return;
  }
  // The pattern goes into the port's own handle, which is then put back in the port. Writing
  // through the handle found there could alter one the program supplied with SetPortBackPixPat.
  OwnPatterns& own = PortPatterns(AsColor(port));
  PixPatHandle& mine = pen ? own.pen : own.back;
  // The entry is new and empty if the port was not set up by InitColorPort, or if ResetPorts has
  // run since.
  if (!mine) mine = NewPixPat();
  SetOldStylePattern(mine, pattern);
  (pen ? AsColor(port)->pnPixPat : AsColor(port)->bkPixPat) = mine;
}

void ResetPorts() {
  gPortPatterns.clear();
  // Leaves any record given to InitGraf, so its memory is not touched after a reset.
  gGlobals = &gDefaultGlobals;
  FillGlobals(gDefaultGlobals);
}

}  // namespace macshim::qd

using namespace macshim::qd;

void InitGraf(void* globalPtr) {
  if (!globalPtr) return;
  // The program passes the address of thePort, not of the record's start, so the field's offset is
  // subtracted to find the rest.
  gGlobals = reinterpret_cast<QDGlobals*>(static_cast<char*>(globalPtr) - offsetof(QDGlobals, thePort));
  FillGlobals(*gGlobals);
}

void OpenPort(GrafPtr port) {
  if (!port) return;
  InitPort(port);
  MacSetPort(port);
}

void InitPort(GrafPtr port) {
  if (!port) return;
  const BitMap& screen = Globals().screenBits;
  InitCommonFields(port, screen.bounds);
  // A copy of the bit map record, so SetOrigin can move this port's bounds without changing
  // screenBits.
  port->portBits = screen;
  port->bkPat = kWhite;
  port->fillPat = kBlack;
  port->pnPat = kBlack;
  MacSetPort(port);
}

void ClosePort(GrafPtr port) {
  if (!port) return;
  ClosePortFields(port);
}

void OpenCPort(CGrafPtr port) {
  if (!port) return;
  InitCPort(port);
}

void InitCPort(CGrafPtr port) {
  if (!port) return;
  const PixMap* screen = ScreenPixMap()->get();
  // The port gets its own pixel map record over the shared screen pixels. CloseCPort can thus
  // dispose the record while the screen stays intact.
  InitColorPort(port, CopyPixMap(*screen, screen->bounds), screen->bounds);
  MacSetPort(reinterpret_cast<GrafPtr>(port));
}

void CloseCPort(CGrafPtr port) {
  if (!port) return;
  ClosePortFields(reinterpret_cast<GrafPtr>(port));
  // Disposes the three patterns made for the port. The fields are only cleared below, so a pattern
  // the program installed survives.
  ForgetPortPatterns(port);
  DisposeRecordHandle(port->portPixMap.get());
  DisposeHandle(port->grafVars.get());
  port->portPixMap = nullptr;
  port->grafVars = nullptr;
  port->pnPixPat = nullptr;
  port->bkPixPat = nullptr;
  port->fillPixPat = nullptr;
}

void MacSetPort(GrafPtr port) { Globals().thePort = port; }

void GetPort(GuestPtr<GrafPort>* port) {
  if (port) *port = Globals().thePort;
}

void SetOrigin(SInt16 h, SInt16 v) {
  GrafPtr port = CurrentPort();
  if (!port) return;
  // Everything moves by the same distance: with portRect.left at 0, SetOrigin(10, 0) gives dh =
  // 10. As portRect, the bounds and visRgn shift together, they still cover the same pixels under
  // new coordinates. clipRgn keeps its numbers, so it now covers different pixels.
  const SInt16 dh = SInt16(h - port->portRect.left);
  const SInt16 dv = SInt16(v - port->portRect.top);
  MacOffsetRect(&port->portRect, dh, dv);
  if (Rect* bounds = PortBoundsCell(port)) MacOffsetRect(bounds, dh, dv);
  MacOffsetRgn(port->visRgn.get(), dh, dv);
}

void SetClip(RgnHandle rgn) {
  // Copies into the port's existing region, so the caller keeps its own and may change or dispose
  // it afterwards.
  if (GrafPtr port = CurrentPort()) MacCopyRgn(rgn, port->clipRgn.get());
}

void GetClip(RgnHandle rgn) {
  if (GrafPtr port = CurrentPort()) MacCopyRgn(port->clipRgn.get(), rgn);
}

void ClipRect(const Rect* r) {
  GrafPtr port = CurrentPort();
  if (port && r) RectRgn(port->clipRgn.get(), r);
}

void BackPat(const Pattern* pat) {
  if (pat) SetPortPattern(CurrentPort(), PortPattern::Back, *pat);
}

CGrafPtr CreateNewPort() {
  const Rect everywhere{-32000, -32000, 32000, 32000};
  CGrafPtr port = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));
  PixMapHandle pm = NewRecordHandle<PixMap>();
  if (!port || !pm) {
    DisposePtr(reinterpret_cast<Ptr>(port));
    DisposeRecordHandle(pm);
    return nullptr;
  }
  PixMap model = *ScreenPixMap()->get();
  model.baseAddr = nullptr;  // no pixels: nothing drawn here lands anywhere
  model.bounds = everywhere;
  *pm->get() = model;
  // Unlike InitCPort, creating a port this way leaves the current port as it was.
  GuestPtr<GrafPort> saved = Globals().thePort;
  InitColorPort(port, pm, everywhere);
  Globals().thePort = saved;
  return port;
}

void DisposePort(CGrafPtr port) {
  if (!port) return;
  // The handles are reached through the record, so they must go before the record is freed.
  CloseCPort(port);
  DisposePtr(reinterpret_cast<Ptr>(port));
}

// ---- Offscreen worlds ----

OSErr NewGWorld(GuestPtr<CGrafPort>* offscreenGWorld, SInt16 pixelDepth, const Rect* boundsRect, Handle cTable,
                GDHandle aGDevice, GWorldFlags flags) {
  // Pixels take 4 bytes each whatever depth is asked for. On failure the caller's pointer is left
  // unwritten.
  if (!offscreenGWorld || !boundsRect) return paramErr;
  const int32_t width = int32_t(boundsRect->right) - boundsRect->left;
  const int32_t height = int32_t(boundsRect->bottom) - boundsRect->top;
  if (width <= 0 || height <= 0 || width > macshim::kMaxScreenSide || height > 32767) return paramErr;
  const int32_t rowBytes = width * 4;
  Ptr pixels = NewPtrClear(rowBytes * height);
  CGrafPtr port = reinterpret_cast<CGrafPtr>(NewPtrClear(sizeof(CGrafPort)));
  PixMapHandle pm = NewRecordHandle<PixMap>();
  // If one allocation fails, those that succeeded are given back before returning.
  if (!pixels || !port || !pm) {
    DisposePtr(pixels);
    DisposePtr(reinterpret_cast<Ptr>(port));
    DisposeRecordHandle(pm);
    return memFullErr;
  }
  std::memset(pixels, 0xFF, size_t(rowBytes) * height);  // a new world is white
  PixMap model = *ScreenPixMap()->get();
  model.baseAddr = pixels;
  // The top bit marks a PixMap. A width of 100 gives 400, stored as 0x8190; BitsCanvas masks it
  // back to 400.
  model.rowBytes = SInt16(rowBytes | 0x8000);
  model.bounds = *boundsRect;
  *pm->get() = model;
  GuestPtr<GrafPort> saved = Globals().thePort;
  InitColorPort(port, pm, *boundsRect);
  Globals().thePort = saved;
  *offscreenGWorld = port;
  return noErr;
}

void DisposeGWorld(GWorldPtr offscreenGWorld) {
  if (!offscreenGWorld) return;
  // Fetched before CloseCPort, which disposes the pixel map that holds the address. CloseCPort
  // never frees pixels, so the world's buffer is released here.
  PixMapHandle pm = offscreenGWorld->portPixMap.get();
  Ptr pixels = pm ? pm->get()->baseAddr.get() : nullptr;
  CloseCPort(offscreenGWorld);
  DisposePtr(pixels);
  DisposePtr(reinterpret_cast<Ptr>(offscreenGWorld));
}

void GetGWorld(GuestPtr<CGrafPort>* port, GuestPtr<GuestPtr<GDevice>>* gdh) {
  if (port) *port = AsColor(CurrentPort());
  if (gdh) *gdh = GetGDevice();
}

void SetGWorld(CGrafPtr port, GDHandle gdh) {
  MacSetPort(reinterpret_cast<GrafPtr>(port));
  // A nil device leaves the current one in place.
  if (gdh) SetGDevice(gdh);
}

PixMapHandle GetGWorldPixMap(GWorldPtr offscreenGWorld) {
  return offscreenGWorld ? offscreenGWorld->portPixMap.get() : nullptr;
}
