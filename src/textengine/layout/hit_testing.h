// Hit testing: a document point to a selection point (the standard point proc of hook slot 12) through
// the text block, visual line and line piece under it (test rectangles grown step by step over the gaps)
// and the character boundary nearest to it in the block's cached positions; a window point to the
// page-area part that holds it, and to the bits that say where it lies in the view.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

// point_flags
constexpr int16_t kPointWholeChars = 0x0002;  // the boundary at or left of the point, not the nearest
constexpr int16_t kPointKeepPlace = 0x0004;   // leave the result on hidden text where it falls

// sxPtInView bits
constexpr int16_t kInVisArea = 0x0001;
constexpr int16_t kInContainer = 0x0002;
constexpr int16_t kInExclusion = 0x0004;
constexpr int16_t kInContainerAboveBottom = 0x0008;
constexpr int16_t kInRepeatGap = 0x0010;
constexpr int16_t kLeftOfText = 0x0020;
constexpr int16_t kRightOfText = 0x0040;
constexpr int16_t kAboveText = 0x0080;
constexpr int16_t kBelowText = 0x0100;

// The text block (-1 when no block has lines to show) and the line record under point: the first block
// whose bounds, grown by 8k pixels on every side for the least k, hold the point, up to the last one
// that needs the same k; in them the first visual line whose test rectangle (the container's part
// across, the line down) grown the same way holds it; in that line the first piece grown by 8k across
// and k down. Blocks are laid out on the way.
void sxFindHitLine(StylerDocument* doc, const LongPoint* point, int16_t* block_index, int16_t* line_index);

// Hook slot 12: fills out for point (document coordinates), first moving the point inside the text's
// bounds (below them: to the last line's end in left-to-right system direction). out's offset is a
// character boundary, never inside a multibyte character; a style with class bit 0x4 is hit by whole
// characters and marks out; unless kPointKeepPlace, an offset in hidden text (attribute 0x40) moves to
// the first shown text after it and is located there.
void sxStandardPointProc(StylerDocument* doc, LongPoint* point, int16_t point_flags, SelectPoint* out);

// The document point under a window point: unscaled by the view scale, plus the scroll and offset_extra,
// minus the device origin.
void sxWindowToDocPoint(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra, LongPoint* out);

// The number (from 1) of the page-area part holding a window point, its repetition taken into account; 0
// for none. view (when given) gains 0x10 for a point in the gap between two repetitions.
int16_t sxPtInContainerPart(StylerDocument* doc, const LongPoint* point, const LongPoint* offset_extra,
                            int16_t* view);

// Fills pairs (SelectPair records) with the text ranges whose laid-out line pieces meet shape: a piece
// the shape covers across gives its whole range, else the range between the offsets the point proc finds
// at the corners of its part in the shape (one pixel inside it vertically). Ranges that meet are joined.
void sxShapeToSelections(StylerRef ref, Shape shape, MemoryRef pairs);

// Where a window point lies: the bits above.
int16_t sxPtInView(StylerRef ref, LongPoint* point, const LongPoint* offset_extra);

}  // namespace textengine
