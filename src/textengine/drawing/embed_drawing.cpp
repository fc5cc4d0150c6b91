// Drawing of embedded objects on a StylerDevice: shapes, polygons, bitmaps through an offscreen world,
// pictures, drawing lists and labels, and the decoration line around an embed's frame.
#include "textengine/drawing/embed_drawing.h"

#include <algorithm>
#include <cstring>

#include "macshim/fixedmath/FixMath.h"
#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/core/failure.h"
#include "textengine/core/geometry.h"
#include "textengine/core/memory.h"

namespace textengine {
namespace {

// Fields are copied out byte by byte because a record may put them at addresses that do not suit a
// direct 16-bit or 32-bit read. The value is taken in the machine's own byte order.
int16_t S16(const uint8_t* p) { int16_t v; std::memcpy(&v, p, 2); return v; }
int32_t S32(const uint8_t* p) { int32_t v; std::memcpy(&v, p, 4); return v; }

// The device's port is current for one primitive; the previous port comes back when it ends.
class DevicePort {
 public:
  // A device without a port leaves the current port as it is, and port() then answers null; the
  // text and bitmap primitives test for that before they ask the port for anything.
  explicit DevicePort(StylerDevice* device) {
    GetPort(&saved_);
    port_ = device->port.get();
    if (port_) MacSetPort(port_);
  }
  // Brackets end with their scope, so nested ones give the ports back in reverse order, on early
  // returns as well.
  ~DevicePort() {
    if (saved_) MacSetPort(saved_.get());
  }
  GrafPort* port() const { return port_; }

 private:
  GuestPtr<GrafPort> saved_;
  GrafPort* port_;
};

Rect ToRect(const Rectangle& r) {
  Rect out;
  RectangleToRect(&r, nullptr, &out);
  return out;
}

// QuickDraw coordinates have 16 bits; one outside that range is held at the limit, where a plain
// cast would wrap to the opposite side.
int16_t Short(int32_t v) { return sxClampToShort(v); }

// value * num / den, rounded toward zero, in 64 bits.
int32_t Scaled(int32_t value, int32_t num, int32_t den) {
  // A zero denominator means there is no reference size, and the value stays unscaled. As
  // examples, 50 * 300 / 200 gives 75, and -5 * 1 / 2 gives -2.
  if (den == 0 || num == den) return value;
  return int32_t(int64_t(value) * num / den);
}

const char* LabelOf(int32_t type) {
  switch (type) {
    case kEmbedWinMeta: return "[Win Meta]";
    case kEmbedOS2Meta: return "[OS/2 Meta]";
    case kEmbedWinBmp: return "[Win bmp]";
    case kEmbedWinDDBmp: return "[Win ddbmp]";
    // sxDrawEmbed also comes here, with type -1, for embeds it could not draw.
    default: return "[Unkn Embed]";
  }
}

void DrawPictureHandle(StylerDevice* device, Handle picture, const Rectangle& frame) {
  DevicePort port(device);
  const Rect r = ToRect(frame);
  // The frame is erased first, so parts the picture leaves untouched show the back colour and not
  // older drawing. DrawPicture then scales the picture to the rectangle.
  EraseRect(&r);
  DrawPicture(reinterpret_cast<PicHandle>(picture), &r);
}

}  // namespace

// ---- record checks ----

bool sxPolygonRecordSound(const uint8_t* p, int32_t bytes) {
  if (!p || bytes < kPolygonHeader) return false;
  const int32_t count = S16(p + 6);
  // The count comes from the record itself, so the points it promises are measured against the
  // bytes really there. sxEmbedPolygon reads its points without further checks and depends on this
  // one.
  return count >= 0 && kPolygonHeader + int64_t(count) * kPolygonPoint <= bytes;
}

bool sxDrawingListSound(const uint8_t* p, int32_t bytes) {
  if (!p || bytes < kDrawListHeader) return false;
  const int32_t items = S16(p + 6);
  if (items < 0) return false;
  int64_t at = kDrawListHeader;
  for (int32_t i = 0; i < items; i++) {
    if (at + kDrawItemHeader > bytes) return false;
    const int32_t size = S32(p + at + 8);
    // An item's size includes its own header. Refusing anything smaller also keeps the walk moving
    // forward, here and in the drawing loop that repeats it.
    if (size < kDrawItemHeader || at + size > bytes) return false;
    // The polygon inside an item is checked against the item's bytes, not the whole list's. This
    // is why the drawing loop can ignore the answer of sxEmbedPolygon.
    if (S16(p + at) == 4 && !sxPolygonRecordSound(p + at + kDrawItemHeader, size - kDrawItemHeader)) return false;
    at += size;
  }
  return true;
}

bool sxBitmapRecordSound(const uint8_t* p, int32_t bytes) {
  if (!p || bytes < kBitmapRows) return false;
  const int32_t width = S16(p + kBitmapWidth), height = S16(p + kBitmapHeight);
  const int32_t depth = S16(p + kBitmapDepth), row_bytes = S16(p + kBitmapRowBytes);
  if (width <= 0 || height <= 0 || row_bytes <= 0) return false;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16 && depth != 32) return false;
  // The pixels of a row, rounded up to whole bytes, must fit its stride: 10 pixels at depth 1 need
  // 2 bytes, and a stride of 4 is accepted as padding.
  if ((int64_t(width) * depth + 7) / 8 > row_bytes) return false;
  return kBitmapRows + int64_t(row_bytes) * height <= bytes;
}

// ---- primitives ----

void sxEmbedDrawText(StylerDevice* device, const LongPoint* position, const uint8_t* text, int16_t length,
                     int16_t size) {
  DevicePort port(device);
  const int16_t old_size = port.port() ? GetPortTextSize(reinterpret_cast<CGrafPtr>(port.port())) : 0;
  // A size of 0 keeps the port's text size; another one is set for this text, and the old size
  // goes back at the end.
  if (size) TextSize(size);
  ::FontInfo info;
  ::GetFontInfo(&info);
  // The position is the top of the text, and the ascent brings it to the baseline: top 20 with
  // ascent 9 draws at 29. The font is measured after the size change, or the ascent would belong
  // to the old size.
  MoveTo(Short(position->h), Short(position->v + info.ascent));
  MacDrawText(text, 0, length);
  if (size) TextSize(old_size);
}

int16_t sxEmbedTextWidth(StylerDevice* device, const uint8_t* text, int16_t length) {
  DevicePort port(device);
  return TextWidth(text, 0, length);
}

void sxEmbedLine(StylerDevice* device, const LongPoint* from, const LongPoint* to, int16_t pen) {
  DevicePort port(device);
  // Width 0 stands for the thinnest visible line, as a pen of size 0 would draw nothing.
  if (pen == 0) pen = 1;
  PenSize(pen, pen);
  MoveTo(Short(from->h), Short(from->v));
  MacLineTo(Short(to->h), Short(to->v));
}

void sxEmbedFrameShape(StylerDevice* device, const Rectangle* rect, int32_t param, int16_t kind, int16_t pen) {
  if (kind < 0 || kind > 3) return;
  DevicePort port(device);
  if (pen == 0) pen = 1;
  PenSize(pen, pen);
  const Rect r = ToRect(*rect);
  // The parameter packs two 16-bit values: 0x005A0010 gives low 16 and high 90. For an arc, low is
  // the start angle and high the angle it spans.
  const int16_t low = int16_t(param & 0xFFFF), high = int16_t(param >> 16);
  switch (kind) {
    case 0: MacFrameRect(&r); break;
    case 1: FrameOval(&r); break;
    case 2: FrameRoundRect(&r, low, low); break;
    case 3: FrameArc(&r, low, high); break;
  }
}

void sxEmbedPaintShape(StylerDevice* device, const Rectangle* rect, int32_t param, int16_t kind) {
  if (kind < 0 || kind > 3) return;
  DevicePort port(device);
  const Rect r = ToRect(*rect);
  const int16_t low = int16_t(param & 0xFFFF), high = int16_t(param >> 16);
  switch (kind) {
    case 0: PaintRect(&r); break;
    case 1: PaintOval(&r); break;
    case 2: PaintRoundRect(&r, low, high); break;
    case 3: PaintArc(&r, low, high); break;
  }
}

bool sxEmbedPolygon(StylerDevice* device, const uint8_t* p, int32_t bytes, const Rectangle* frame, int16_t pen) {
  if (!sxPolygonRecordSound(p, bytes)) return false;
  const int32_t width = S16(p), height = S16(p + 2), count = S16(p + 6);
  // A polygon with no reference size or fewer than two points draws nothing but counts as drawn,
  // so the caller puts no label in its place. False is kept for unsound records.
  if (width == 0 || height == 0 || count < 2) return true;
  const int32_t frame_w = frame->right - frame->left, frame_h = frame->bottom - frame->top;
  // Points are taken in pairs, each pair one separate line: 0 to 1, then 2 to 3. A last point
  // without a partner is not drawn.
  for (int32_t i = 0; i + 1 < count; i += 2) {
    LongPoint a, b;
    std::memcpy(&a, p + kPolygonHeader + kPolygonPoint * i, sizeof a);
    std::memcpy(&b, p + kPolygonHeader + kPolygonPoint * (i + 1), sizeof b);
    for (LongPoint* q : {&a, &b}) {
      // Points are scaled first and moved to the frame afterwards. With a reference width of 100
      // and a frame from 10 to 210, h 50 becomes 50 * 200 / 100 + 10 = 110.
      q->h = Scaled(q->h, frame_w, width) + frame->left;
      q->v = Scaled(q->v, frame_h, height) + frame->top;
    }
    sxEmbedLine(device, &a, &b, pen);
  }
  return true;
}

bool sxEmbedBitmap(StylerDevice* device, MemoryGlobals* mem, const uint8_t* p, int32_t bytes,
                   const Rectangle* source, const Rectangle* frame, int16_t transfer) {
  if (!sxBitmapRecordSound(p, bytes)) return false;
  DevicePort port(device);
  CGrafPtr cport = reinterpret_cast<CGrafPtr>(port.port());
  // Without a port there is nowhere to draw, and the bitmap counts as drawn.
  if (!cport) return true;
  const int16_t width = S16(p + kBitmapWidth), height = S16(p + kBitmapHeight);
  const int16_t depth = S16(p + kBitmapDepth), row_bytes = S16(p + kBitmapRowBytes);
  RgnHandle clip = NewRgn(), other = NewRgn();
  const Rect to = ToRect(*frame);
  // The mask given to CopyBits is the part of the frame inside both the visible region and the
  // port's clip, so the port's own clip need not change.
  RectRgn(clip, &to);
  GetPortVisibleRegion(cport, other);
  SectRgn(clip, other, clip);
  GetPortClipRegion(cport, other);
  SectRgn(clip, other, clip);
  DisposeRgn(other);
  // Without a source rectangle the whole bitmap is stretched to the frame.
  const Rect from = source ? ToRect(*source) : Rect{0, 0, height, width};
  const int16_t mode = transfer == 6 ? srcOr : transfer == 7 ? srcXor : srcCopy;
  const Rect bounds{0, 0, height, width};
  if (depth == 1) {
    // The stand-in copies bit maps whose rows are a memory block of their own.
    const int32_t size = int32_t(row_bytes) * height;
    Ptr rows = NewPtr(size);
    if (!rows) {
      // The clip is disposed before the failure is raised, because control does not come back
      // here: the code below uses the block without another test.
      DisposeRgn(clip);
      sxFailure(mem, -108, nullptr);
    }
    std::memcpy(rows, p + kBitmapRows, size_t(size));
    BitMap bits;
    bits.baseAddr = rows;
    bits.rowBytes = row_bytes;
    bits.bounds = bounds;
    CopyBits(&bits, GetPortBitMapForCopyBits(cport), &from, &to, mode, clip);
    DisposePtr(rows);
    DisposeRgn(clip);
    return true;
  }
  // The colour table: entry i is (i, colour i) of the record's colour data.
  Handle table = nullptr;
  int32_t colors = 0;
  RefField color_field;
  // The record holds a ref to the colour data, not the colours themselves. When it is null no
  // table is made, and indexed pixels come out black.
  std::memcpy(&color_field, p + kBitmapColorOffset, 4);
  if (MemoryRef color_ref = color_field.get()) {
    // A colour is three 16-bit components, 6 bytes. A table entry adds a 16-bit index before them
    // and takes 8, after a head of 8 bytes: 16 colours need 136.
    colors = GetByteSize(color_ref) / 6;
    if (colors > 0) {
      table = NewHandleClear(8 * colors + 8);
      if (!table) {
        DisposeRgn(clip);
        sxFailure(mem, -108, nullptr);
      }
      const uint8_t* c = static_cast<const uint8_t*>(UseMemory(color_ref));
      uint8_t* t = reinterpret_cast<uint8_t*>(table->get());
      // A QuickDraw colour table stores its last index and not its count, so 256 colours are
      // written as 255.
      const int16_t size = int16_t(colors - 1);
      std::memcpy(t + 6, &size, 2);
      for (int32_t i = 0; i < colors; i++) {
        const int16_t value = int16_t(i);
        std::memcpy(t + 8 + 8 * i, &value, 2);
        std::memcpy(t + 8 + 8 * i + 2, c + 6 * i, 6);
      }
      UnuseMemory(color_ref);
    }
  }
  GuestPtr<CGrafPort> world;
  // If the offscreen world cannot be made, the bitmap is left out quietly: the answer is true, so
  // no label replaces it.
  if (NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0) != noErr || !world) {
    if (table) DisposeHandle(table);
    DisposeRgn(clip);
    return true;
  }
  PixMap* map = GetGWorldPixMap(world.get())->get();
  map->hRes = S32(p + kBitmapHRes);
  map->vRes = S32(p + kBitmapVRes);
  // The top two bits of a pixel map's rowBytes are flags, so they are masked off before the value
  // serves as a stride.
  const int32_t world_row = map->rowBytes & 0x3FFF;
  uint8_t* base = reinterpret_cast<uint8_t*>(map->baseAddr.get());
  const uint8_t* rows = p + kBitmapRows;
  if (depth == 32) {
    if (row_bytes == world_row) {
      std::memcpy(base, rows, size_t(row_bytes) * height);
    } else {
      // The strides differ, so rows are copied singly and each copy stops at the shorter one; a
      // single block copy would shear the image.
      const int32_t each = std::min<int32_t>(row_bytes, world_row);
      for (int32_t v = 0; v < height; v++) std::memcpy(base + v * world_row, rows + v * row_bytes, size_t(each));
    }
  } else {
    // Indexed and 16-bit rows become the world's 32-bit pixels, row by row.
    const uint8_t* t = table ? reinterpret_cast<const uint8_t*>(table->get()) : nullptr;
    for (int32_t v = 0; v < height; v++) {
      const uint8_t* src = rows + v * row_bytes;
      uint32_t* dst = reinterpret_cast<uint32_t*>(base + v * world_row);
      for (int32_t h = 0; h < width; h++) {
        uint32_t pixel;
        if (depth == 16) {
          // The pixel is read high byte first and holds 5 bits for each component. Multiplying by
          // 255 / 31 stretches them to 8 bits, so 0x7C00, full red, becomes 0xFF0000.
          const uint16_t x = uint16_t(src[2 * h] << 8 | src[2 * h + 1]);
          const uint32_t r = (x >> 10) & 31, g = (x >> 5) & 31, b = x & 31;
          pixel = (r * 255 / 31) << 16 | (g * 255 / 31) << 8 | (b * 255 / 31);
        } else {
          const int32_t bit = h * depth;
          // The leftmost pixel sits in the highest bits of its byte. At depth 2, pixel 5 starts at
          // bit 10: byte 1, shifted right by 8 - 2 - 2 = 4 and masked with 3.
          const int32_t index = (src[bit / 8] >> (8 - depth - bit % 8)) & ((1 << depth) - 1);
          uint16_t rgb[3] = {0, 0, 0};
          // An index beyond the table keeps the zeros set above, so it is drawn black. Below, the
          // high byte of each 16-bit component becomes the 8-bit one.
          if (t && index < colors) std::memcpy(rgb, t + 8 + 8 * index + 2, 6);
          pixel = uint32_t(rgb[0] >> 8) << 16 | uint32_t(rgb[1] >> 8) << 8 | uint32_t(rgb[2] >> 8);
        }
        dst[h] = pixel;
      }
    }
  }
  CopyBits(reinterpret_cast<const BitMap*>(map), GetPortBitMapForCopyBits(cport), &from, &to, mode, clip);
  DisposeGWorld(world.get());
  if (table) DisposeHandle(table);
  DisposeRgn(clip);
  return true;
}

bool sxEmbedDrawingList(StylerDevice* device, const uint8_t* p, int32_t bytes, const Rectangle* frame,
                        int16_t scale_h, int16_t scale_v, int16_t clip) {
  if (!sxDrawingListSound(p, bytes)) return false;
  RgnHandle old_clip = nullptr;
  // The clip belongs to the port, so it stays in force after this block ends and covers the items,
  // which each make the port current for themselves. The old clip is kept and set again after the
  // last item.
  if (clip) {
    DevicePort port(device);
    old_clip = NewRgn();
    GetClip(old_clip);
    RgnHandle r = NewRgn();
    const Rect f = ToRect(*frame);
    RectRgn(r, &f);
    SectRgn(r, old_clip, r);
    SetClip(r);
    DisposeRgn(r);
  }
  // A reference size of 0 means the list is drawn as it stands.
  const int32_t ref_w = S16(p), ref_h = S16(p + 2);
  const int32_t frame_w = frame->right - frame->left, frame_h = frame->bottom - frame->top;
  // Without a reference size both numbers become 1, which makes Scaled hand its value back
  // unchanged.
  const int32_t den_h = ref_w ? ref_w : 1, num_h = ref_w ? frame_w : 1;
  const int32_t den_v = ref_h ? ref_h : 1, num_v = ref_h ? frame_h : 1;
  int16_t pen = 1;
  int32_t at = kDrawListHeader;
  for (int32_t item = 0, items = S16(p + 6); item < items; item++) {
    const uint8_t* d = p + at;
    const int16_t kind = S16(d);
    const uint16_t flags = uint16_t(S16(d + 2));
    const int32_t param = S32(d + 4), size = S32(d + 8);
    Rectangle stored;
    std::memcpy(&stored, d + 12, sizeof stored);
    // Item bounds are relative to the frame's corner, so they are moved there first. The stored
    // form is kept because the pen item reads its value from it.
    Rectangle b = stored;
    sxOffsetRect(&b, frame->left, frame->top);
    if (scale_h && !(flags & 0x4000)) {
      const int32_t width = b.right - b.left;
      // Normally both edges scale about the frame's left edge; with 0x2000 the left edge stays and
      // the width scales. At twice the reference width, 10 to 30 becomes 20 to 60, or 10 to 50
      // with the flag.
      if (!(flags & 0x2000)) {
        b.left = frame->left + Scaled(b.left - frame->left, num_h, den_h);
        b.right = frame->left + Scaled(b.right - frame->left, num_h, den_h);
      } else {
        b.right = b.left + Scaled(width, num_h, den_h);
      }
    }
    // Edges tied to the frame are set after scaling, so they replace the scaled value. The
    // vertical flags further down work the same way.
    if (flags & 0x1000) b.right = frame->right;
    if (flags & 0x0800) b.left = frame->left;
    if (scale_v && !(flags & 0x8000)) {
      const int32_t height = b.bottom - b.top;
      if (!(flags & 0x2000)) {
        b.top = frame->top + Scaled(b.top - frame->top, num_v, den_v);
        b.bottom = frame->top + Scaled(b.bottom - frame->top, num_v, den_v);
      } else {
        b.bottom = b.top + Scaled(height, num_v, den_v);
      }
    }
    if (flags & 0x0200) b.bottom = frame->bottom;
    if (flags & 0x0400) b.top = frame->top;
    switch (kind) {
      case 0: case 1: case 2: case 3:
        // A low flag byte of 1 outlines the shape, and other values fill it.
        if ((flags & 0xFF) == 1) sxEmbedFrameShape(device, &b, param, kind, pen);
        else sxEmbedPaintShape(device, &b, param, kind);
        break;
      // The polygon is fitted to the item's own bounds, already scaled above, not to the frame of
      // the whole list.
      case 4: sxEmbedPolygon(device, d + kDrawItemHeader, size - kDrawItemHeader, &b, pen); break;
      case 5: {
        const LongPoint from{b.top, b.left}, to{b.bottom, b.right};
        sxEmbedLine(device, &from, &to, pen);
        break;
      }
      // This item draws nothing; it sets the pen width for the outlines, polygons and lines that
      // follow it in the list.
      case 10: pen = int16_t(stored.top); break;
      default: break;
    }
    // The step uses the item's stored size, so kinds not handled above are passed over without
    // upsetting the rest.
    at += size;
  }
  if (old_clip) {
    DevicePort port(device);
    SetClip(old_clip);
    DisposeRgn(old_clip);
  }
  return true;
}

void sxEmbedLabel(StylerDevice* device, const Rectangle* frame, const char* label) {
  const int16_t length = int16_t(std::strlen(label));
  const uint8_t* text = reinterpret_cast<const uint8_t*>(label);
  {
    DevicePort port(device);
    const Rect r = ToRect(*frame);
    PaintRect(&r);
  }
  const int16_t width = sxEmbedTextWidth(device, text, length);
  ::FontInfo info;
  {
    DevicePort port(device);
    ::GetFontInfo(&info);
  }
  // Half the label's width is taken from the middle of the frame: between 0 and 200, a label 60
  // wide starts at 70.
  const LongPoint at{(frame->top + frame->bottom) / 2 - info.leading, (frame->left + frame->right) / 2 - width / 2};
  sxEmbedDrawText(device, &at, text, length, 0);
}

void sxEmbedDecoration(StylerDevice* device, const Rectangle* frame, const uint8_t decoration[14]) {
  const uint8_t kind = decoration[0], variant = decoration[1];
  int16_t pen = S16(decoration + 2);
  if (pen == 0) pen = 1;
  const Rectangle& f = *frame;
  // The helper takes h before v, while LongPoint stores v first, so the values change places here.
  auto line = [&](int32_t h1, int32_t v1, int32_t h2, int32_t v2) {
    const LongPoint a{v1, h1}, b{v2, h2};
    sxEmbedLine(device, &a, &b, pen);
  };
  switch (kind) {
    case 1:
      sxEmbedFrameShape(device, frame, 0, 0, pen);
      if (variant == 4) {
        line(f.left + 1, f.top - 2, f.left + 1, f.bottom);
        line(f.left - 2, f.bottom + 1, f.right, f.bottom + 1);
      }
      break;
    case 2: line(f.left, f.top, f.right, f.top); break;
    case 3: case 5: line(f.left, f.bottom, f.right, f.bottom); break;
    case 4: line(f.left, f.top, f.left, f.bottom); break;
    default: break;
  }
}

// ---- the embed ----

void sxDrawEmbed(StylerDocument* doc, EmbedRecord* e, const Rectangle* frame, int32_t, int16_t use_default_device) {
  StylerGlobals* g = doc->globals.get();
  StylerDevice* device = use_default_device ? &g->default_device : &doc->device;
  MemoryGlobals* mem = g->mem_globals.get();
  // The type shares its word with other bits, which are masked off before the switch.
  const int32_t type = e->type_word & kEmbedTypeMask;
  MemoryRef data = e->data_ref.get();
  const int16_t pen = EmbedPen(e);
  // This turns false for missing data, an unsound record or an unknown type, and the general label
  // below then takes the embed's place.
  bool drawn = true;
  switch (type) {
    case kEmbedRect: sxEmbedFrameShape(device, frame, 0, 0, pen); break;
    case kEmbedOval: sxEmbedFrameShape(device, frame, 0, 1, pen); break;
    case kEmbedRoundRect: {
      // The corner size is the high half of the parameter, moved down to where the frame routine
      // looks for it: 0x000C0000 gives 12.
      const int32_t corner = (e->param >> 16) & 0xFFFF;
      sxEmbedFrameShape(device, frame, corner, 2, pen);
      break;
    }
    // Nothing is drawn for these here, yet they count as drawn, so they get no label but still
    // their decoration.
    case kEmbedControl: case 32: case 35: break;
    case kEmbedBitmap:
      // The data is tested before UseMemory, and UnuseMemory follows under the same test, so the
      // two calls stay paired when the record is refused. Transfer 5 selects srcCopy.
      drawn = data && sxEmbedBitmap(device, mem, static_cast<const uint8_t*>(UseMemory(data)), GetByteSize(data),
                                    nullptr, frame, 5);
      if (data) UnuseMemory(data);
      break;
    case kEmbedPolygon:
      drawn = data && sxEmbedPolygon(device, static_cast<const uint8_t*>(UseMemory(data)), GetByteSize(data), frame, pen);
      if (data) UnuseMemory(data);
      break;
    case kEmbedDrawingList:
      // The list is scaled in both directions and drawn without a clip to its frame.
      drawn = data && sxEmbedDrawingList(device, static_cast<const uint8_t*>(UseMemory(data)), GetByteSize(data), frame,
                                         1, 1, 0);
      if (data) UnuseMemory(data);
      break;
    case kEmbedPicture:
      drawn = data != nullptr;
      // For this type the field holds a picture handle itself and not a memory ref, so it must not
      // go through UseMemory as the other kinds do.
      if (drawn) DrawPictureHandle(device, reinterpret_cast<Handle>(data), *frame);
      break;
    case kEmbedPictureRef: {
      // Drawn from a handle copy of the bytes: the embed's own ref stays as it is whatever happens here.
      drawn = data != nullptr;
      if (!drawn) break;
      const int32_t size = GetByteSize(data);
      Handle copy = NewHandle(size);
      if (!copy) sxFailure(mem, -108, nullptr);
      std::memcpy(copy->get(), UseMemory(data), size_t(size));
      UnuseMemory(data);
      DrawPictureHandle(device, copy, *frame);
      DisposeHandle(copy);
      break;
    }
    case kEmbedWinMeta: case kEmbedOS2Meta: case kEmbedWinBmp: case kEmbedWinDDBmp:
      sxEmbedLabel(device, frame, LabelOf(type));
      break;
    default: drawn = false; break;
  }
  if (!drawn) sxEmbedLabel(device, frame, LabelOf(-1));
  // The decoration comes after the content so that its lines lie on top, and it is drawn for
  // labelled embeds too.
  sxEmbedDecoration(device, frame, e->inline_data_2);
}

}  // namespace textengine
