// The embedded-object record and how the document stream carries it (key 20). The record is the
// engine's own (it never crosses to the object code); the stream holds its fields, and by its type the
// data its data reference holds.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"
#include "textengine/drawing/embed_drawing.h"
#include "textengine/files/stream_format.h"

namespace textengine {

constexpr int32_t kEmbedRecordVersion = 3;
constexpr int32_t kImageHeaderBytes = 28;

// Packs one embed element: identity, the record's fields, and by its type the data it holds.
void sxPackEmbedRecord(FileWalker* walker, const EmbedRecord* embed, int32_t identity);
// A new EmbedRecord (its own ref of one record, under the current memory id) from one embed element; the
// identity it had in the stream is in stored_identity. Its data reference is made only from the type
// data (never the stored number); data that breaks its own sizes raises kErrCorruptElement.
MemoryRef sxUnpackEmbedRecord(StylerDocument* doc, FileWalker* walker);
// Disposes of an EmbedRecord made by sxUnpackEmbedRecord and the data it holds.
void sxDisposeReadEmbed(MemoryRef embed);

}  // namespace textengine
