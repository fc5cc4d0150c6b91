// The port accessors: fields of plain and colour ports read and set by call, as Carbon code does.
// Accessors that return a pointer return the caller's own record, filled.
#include "macshim/quickdraw/QuickDrawInternal.h"

using namespace macshim::qd;

namespace {
// A plain and a colour port are the same record seen through two types, so this only changes the
// view for helpers that take a GrafPtr.
GrafPtr Plain(CGrafPtr port) { return reinterpret_cast<GrafPtr>(port); }
// Gives nullptr for a nil or plain port, since a plain record has no grafVars. Callers therefore
// need a fallback value, as the op and highlight colour getters have.
GrafVars* Vars(CGrafPtr port) {
  if (!port || !IsColorPort(port)) return nullptr;
  return Deref(reinterpret_cast<GuestPtr<GrafVars>*>(port->grafVars.get()));
}
}  // namespace

PixMapHandle GetPortPixMap(CGrafPtr port) {
  // A plain port keeps its bit map inside the record, so it has no handle to give and the answer
  // is nil.
  return port && IsColorPort(port) ? port->portPixMap.get() : nullptr;
}

const BitMap* GetPortBitMapForCopyBits(CGrafPtr port) { return PortBits(Plain(port)); }

Rect* GetPortBounds(CGrafPtr port, Rect* rect) {
  // With a nil port the caller's record keeps its old contents, yet its pointer still comes back;
  // the other copying getters follow the same rule.
  if (port && rect) *rect = port->portRect;
  return rect;
}

RGBColor* GetPortForeColor(CGrafPtr port, RGBColor* foreColor) {
  if (port && foreColor) *foreColor = PortColor(Plain(port), true);
  return foreColor;
}

RGBColor* GetPortBackColor(CGrafPtr port, RGBColor* backColor) {
  if (port && backColor) *backColor = PortColor(Plain(port), false);
  return backColor;
}

RGBColor* GetPortOpColor(CGrafPtr port, RGBColor* opColor) {
  if (!opColor) return opColor;
  // A port without a GrafVars record reports black, the same value InitColorPort starts with.
  GrafVars* vars = Vars(port);
  *opColor = vars ? vars->rgbOpColor : RGBColor{0, 0, 0};
  return opColor;
}

RGBColor* GetPortHiliteColor(CGrafPtr port, RGBColor* hiliteColor) {
  if (!hiliteColor) return hiliteColor;
  // Without a GrafVars record the answer comes from the pixel value used for highlighting, turned
  // back into a colour.
  GrafVars* vars = Vars(port);
  *hiliteColor = vars ? vars->rgbHiliteColor : ColorOf(HilitePixel(Plain(port)));
  return hiliteColor;
}

// Copies the port's background pattern into the caller's pixel pattern.
PixPatHandle GetPortBackPixPat(CGrafPtr port, PixPatHandle backPattern) {
  if (port && IsColorPort(port)) CopyPixPat(port->bkPixPat.get(), backPattern);
  return backPattern;
}

void SetPortBackPixPat(CGrafPtr port, PixPatHandle backPattern) {
  // Stores the caller's handle itself, not a copy. CloseCPort disposes only the patterns held in
  // PortPatterns, so this one stays the caller's to dispose.
  if (port && backPattern && IsColorPort(port)) port->bkPixPat = backPattern;
}

SInt16 GetPortTextFont(CGrafPtr port) { return port ? port->txFont : 0; }
UInt8 GetPortTextFace(CGrafPtr port) { return port ? port->txFace : 0; }
SInt16 GetPortTextMode(CGrafPtr port) { return port ? port->txMode : 0; }
SInt16 GetPortTextSize(CGrafPtr port) { return port ? port->txSize : 0; }

Point* GetPortPenSize(CGrafPtr port, Point* penSize) {
  if (port && penSize) *penSize = port->pnSize;
  return penSize;
}

SInt32 GetPortPenMode(CGrafPtr port) { return port ? port->pnMode : 0; }

Point* GetPortPenLocation(CGrafPtr port, Point* penLocation) {
  if (port && penLocation) *penLocation = port->pnLoc;
  return penLocation;
}

// Changes portRect alone. The pixel map's bounds and visRgn stay put, whereas SetOrigin moves all
// three together.
void SetPortBounds(CGrafPtr port, const Rect* rect) {
  if (port && rect) port->portRect = *rect;
}

void SetPortTextFont(CGrafPtr port, SInt16 txFont) {
  if (port) port->txFont = txFont;
}
void SetPortTextSize(CGrafPtr port, SInt16 txSize) {
  if (port) port->txSize = txSize;
}
void SetPortTextFace(CGrafPtr port, SInt16 face) {
  // Only the low 8 bits are kept.
  if (port) port->txFace = UInt8(face);
}
void SetPortTextMode(CGrafPtr port, SInt16 mode) {
  if (port) port->txMode = mode;
}
void SetPortPenSize(CGrafPtr port, Point penSize) {
  if (port) port->pnSize = penSize;
}
void SetPortPenMode(CGrafPtr port, SInt32 penMode) {
  // The call takes 32 bits but the field keeps the low 16, so 0x10008 is stored as 8.
  if (port) port->pnMode = SInt16(penMode);
}

Rect* GetPixBounds(PixMapHandle pixMap, Rect* bounds) {
  PixMap* pm = Deref(pixMap);
  if (pm && bounds) *bounds = pm->bounds;
  return bounds;
}

SInt16 GetPixDepth(PixMapHandle pixMap) {
  PixMap* pm = Deref(pixMap);
  return pm ? pm->pixelSize : 0;
}

// The pixels never move, so there is nothing to lock.
OSErr LockPortBits(GrafPtr) { return noErr; }
OSErr UnlockPortBits(GrafPtr) { return noErr; }
// Drawing lands in the pixels at once; a display back end shows them when it next refreshes.
void QDFlushPortBuffer(CGrafPtr, RgnHandle) {}
// True from the moment picSave is set; InitCommonFields clears it for a new port.
Boolean IsPortPictureBeingDefined(CGrafPtr port) { return port && port->picSave; }
