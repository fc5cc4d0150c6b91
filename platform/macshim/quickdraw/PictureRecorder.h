// What the drawing calls tell a picture being recorded. Each call records itself on the current port
// when that port has a picture open (its picSave holds the picture), in the port's coordinates.
//
// The Record* calls answer whether the drawing itself must be left out: a port recording a picture
// keeps its pen hidden, and then draws nothing at all, erasing, inverting, filling and copying bits
// included.
#pragma once
#include "macshim/quickdraw/BitTransfer.h"
#include "macshim/quickdraw/QuickDrawInternal.h"

namespace macshim::qd {

enum class ShapeKind { Rect, RoundRect, Oval, Arc };

bool IsRecordingPicture(GrafPtr port);
bool RecordShape(GrafPtr port, Verb verb, ShapeKind kind, const Rect& r, int ovalWidth, int ovalHeight, int startAngle,
                 int arcAngle, const Pattern* pattern);
bool RecordRegion(GrafPtr port, Verb verb, RgnHandle rgn, const Pattern* pattern);
bool RecordPoly(GrafPtr port, Verb verb, PolyHandle poly, const Pattern* pattern);
bool RecordLine(GrafPtr port, Point from, Point to);
// Text drawn at the pen's place with the port's text settings.
bool RecordText(GrafPtr port, const uint8_t* text, int count);
bool RecordBits(GrafPtr port, const PixelSource& source, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                const BandRegion* maskRgn);
bool RecordComment(GrafPtr port, SInt16 kind, const uint8_t* data, size_t size);

// Copies pixels into the current port as CopyBits does (recorded when a picture is open), the area
// limited further by `maskRgn` when given.
void CopyIntoPort(const PixelSource& source, const Rect& srcRect, const Rect& dstRect, SInt16 mode,
                  const BandRegion* maskRgn);

// A polygon's points as its handle holds them (none when the handle is no sound polygon).
std::vector<Point> PolyPoints(PolyHandle poly);

// Between OpenPoly and ClosePoly: the end of each line goes into the polygon.
bool IsRecordingPoly(GrafPtr port);
void AddPolyLine(GrafPtr port, Point from, Point to);

void ResetPictures();
void ResetPolygons();

}  // namespace macshim::qd
