// The embedded-object record and how the document stream carries it (key 20). The record is the
// engine's own (it never crosses to the object code); the stream holds its fields, and by its type the
// data its data reference holds.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"
#include "textengine/files/stream_format.h"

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
  RefField data_ref;       // a MemoryRef or a Mac handle by type; nil when none
  uint8_t inline_data[44];
  uint8_t inline_data_2[14];
  GuestPtr<StyleInfo> host_style;
  int32_t refcon;
  int32_t callback_refcon;
  int32_t stored_identity;
  int32_t embed_use_count;
};
#pragma pack(pop)

constexpr int32_t kEmbedRecordVersion = 3;
constexpr int32_t kEmbedTypeMask = 0xFFFF;
constexpr int32_t kImageHeaderBytes = 28;
// A bitmap record's colour data: the reference at this offset of the record.
constexpr int32_t kBitmapColorOffset = 36;

// Packs one embed element: identity, the record's fields, and by its type the data it holds.
void sxPackEmbedRecord(FileWalker* walker, const EmbedRecord* embed, int32_t identity);
// A new EmbedRecord (its own ref of one record, under the current memory id) from one embed element; the
// identity it had in the stream is in stored_identity. Its data reference is made only from the type
// data (never the stored number); data that breaks its own sizes raises kErrCorruptElement.
MemoryRef sxUnpackEmbedRecord(StylerDocument* doc, FileWalker* walker);
// Disposes of an EmbedRecord made by sxUnpackEmbedRecord and the data it holds.
void sxDisposeReadEmbed(MemoryRef embed);

}  // namespace textengine
