// Drawing of embedded objects: the record an embed lives in, and sxDrawEmbed with its primitives on a
// StylerDevice. Each primitive makes the device's port current for its own work and puts the previous
// port back before it returns.
//
// Every record an embed draws from (a bitmap, a polygon, a drawing list) is checked against its byte size
// before it is drawn: a record that breaks its own sizes, like an embed without data, is drawn as the
// "[Unkn Embed]" label.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

#pragma pack(push, 2)
struct EmbedRecord {
  int16_t record_version;  // 3 when made; from a stream, the stored version (1 before 0x1000C)
  int32_t type_word;       // EmbedType in the low 16 bits, modifier bits above
  int32_t width;
  int32_t min_width;
  int32_t height;
  int32_t descent;
  int32_t spare_long;
  int32_t param;
  int32_t empty_width;
  int16_t insets[4];       // top, bottom, left, right
  RefField data_ref;       // a MemoryRef, a Mac handle or a control by type; nil when none
  uint8_t inline_data[44];
  uint8_t inline_data_2[14];
  GuestPtr<StyleInfo> host_style;
  int32_t refcon;
  int32_t callback_refcon;
  int32_t stored_identity;
  int32_t embed_use_count;
};
#pragma pack(pop)
static_assert(sizeof(EmbedRecord) == 124);

constexpr int32_t kEmbedTypeMask = 0xFFFF;

// type_word modifier bits.
constexpr int32_t kEmbedSpansLine = 0x00010000;
constexpr int32_t kEmbedTrailingBlanks = 0x00020000;
constexpr int32_t kEmbedKept = 0x00040000;
constexpr int32_t kEmbedCopied = 0x00080000;
constexpr int32_t kEmbedAsObject = 0x00100000;
constexpr int32_t kEmbedWantsActivate = 0x02000000;
constexpr int32_t kEmbedTextClass = 0x04000000;

// Embed types the engine knows by number.
enum : int32_t {
  kEmbedRect = 0, kEmbedOval = 1, kEmbedRoundRect = 2, kEmbedControl = 4, kEmbedBitmap = 5, kEmbedPolygon = 6,
  kEmbedPicture = 8, kEmbedWinMeta = 9, kEmbedDrawingList = 10, kEmbedText = 11, kEmbedData = 12,
  kEmbedTextCapacity = 13, kEmbedRectOnly = 14, kEmbedOS2Meta = 15, kEmbedWinBmp = 16, kEmbedWinDDBmp = 17,
  kEmbedPictureRef = 20, kEmbedCallbackText = 28, kEmbedCallbackText2 = 29, kEmbedAny = 1024
};

// Bitmap record (type 5): fixed layout, carried by streams as it is.
constexpr int32_t kBitmapHRes = 4, kBitmapVRes = 8, kBitmapWidth = 28, kBitmapHeight = 30, kBitmapDepth = 32,
                  kBitmapRowBytes = 34, kBitmapColorOffset = 36, kBitmapRows = 44;
// Polygon record (type 6): four shorts (width, height, unused, point count), then the points.
constexpr int32_t kPolygonHeader = 8, kPolygonPoint = 8;
// Drawing list (type 10): four shorts (reference width, height, unused, item count), then the items.
constexpr int32_t kDrawListHeader = 8, kDrawItemHeader = 28;

// The pen of types 0 to 2: the low word of param, 1 when 0.
inline int16_t EmbedPen(const EmbedRecord* e) {
  const int16_t pen = int16_t(e->param & 0xFFFF);
  return pen ? pen : 1;
}

// Draws the embed into frame (device coordinates), then its decoration. length is not used.
void sxDrawEmbed(StylerDocument* doc, EmbedRecord* embed, const Rectangle* frame, int32_t length,
                 int16_t use_default_device);

// ---- primitives ----
void sxEmbedDrawText(StylerDevice* device, const LongPoint* position, const uint8_t* text, int16_t length,
                     int16_t size);
int16_t sxEmbedTextWidth(StylerDevice* device, const uint8_t* text, int16_t length);
void sxEmbedLine(StylerDevice* device, const LongPoint* from, const LongPoint* to, int16_t pen);
// Kinds 0 rectangle, 1 oval, 2 round rectangle, 3 arc; others draw nothing.
void sxEmbedFrameShape(StylerDevice* device, const Rectangle* rect, int32_t param, int16_t kind, int16_t pen);
void sxEmbedPaintShape(StylerDevice* device, const Rectangle* rect, int32_t param, int16_t kind);
// The polygon record of bytes bytes scaled into frame; false when the record breaks its sizes.
bool sxEmbedPolygon(StylerDevice* device, const uint8_t* record, int32_t bytes, const Rectangle* frame, int16_t pen);
// The bitmap record (bytes long) from source (nil: all of it) onto frame; false when it breaks its sizes.
bool sxEmbedBitmap(StylerDevice* device, MemoryGlobals* mem, const uint8_t* record, int32_t bytes,
                   const Rectangle* source, const Rectangle* frame, int16_t transfer);
// The drawing list of bytes bytes into frame; false when it breaks its sizes (nothing is drawn then).
bool sxEmbedDrawingList(StylerDevice* device, const uint8_t* list, int32_t bytes, const Rectangle* frame,
                        int16_t scale_h, int16_t scale_v, int16_t clip);
// The labelled frame of kinds the engine cannot draw.
void sxEmbedLabel(StylerDevice* device, const Rectangle* frame, const char* label);
// Decoration kinds 0 to 5 around frame.
void sxEmbedDecoration(StylerDevice* device, const Rectangle* frame, const uint8_t decoration[14]);

// Whether a polygon record or a drawing list of bytes bytes keeps within them.
bool sxPolygonRecordSound(const uint8_t* record, int32_t bytes);
bool sxDrawingListSound(const uint8_t* list, int32_t bytes);
bool sxBitmapRecordSound(const uint8_t* record, int32_t bytes);

}  // namespace textengine
