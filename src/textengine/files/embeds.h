// Embedded objects: a picture, shape, bitmap, control, short text or other item that sits in the text as
// one character ("[" then "]") of a style of its own. The style carries the embed's reference, and its
// style procs are the embed procs below, which measure, draw, click, copy and free the embed instead of
// text. One callback per style does the type-specific work; sxStandardEmbedCallback serves when the
// application gives none.
//
// An embed lives as long as a style record uses it: each style record made from it adds one use, each
// one freed removes one, and the last removal frees its data and the record. Streams carry each embed
// once (key 20); the reader attaches read embeds to the styles that named them when the read finishes.
#pragma once
#include <cstdint>

#include "textengine/core/hooks.h"
#include "textengine/drawing/embed_drawing.h"

namespace textengine {

// (document, embed, its type, verb, refcon, data, extra) -> verb's answer.
typedef int32_t EmbedCallback(StylerDocument* doc, EmbedRecord* embed, int32_t type, int16_t verb, int32_t refcon,
                              void* data, int32_t extra);
// Called after an embed was read: (document, the embed's ref, 1).
typedef int32_t EmbedNotifyProc(StylerDocument* doc, MemoryRef embed, int16_t verb);

// Callback verbs. Verb 0 hands the style as data and the attachment's index as extra.
enum : int16_t {
  kEmbedVerbRead = 0, kEmbedVerbDraw = 1, kEmbedVerbMeasure = 2, kEmbedVerbStyleMade = 3, kEmbedVerbTextLength = 4,
  kEmbedVerbActivate = 6, kEmbedVerbDeactivate = 7, kEmbedVerbMouseDown = 8, kEmbedVerbDrag = 9, kEmbedVerbMouseUp = 10,
  kEmbedVerbClickSpecial = 11, kEmbedVerbLastUse = 12, kEmbedVerbCopied = 13, kEmbedVerbWriteData = 14,
  kEmbedVerbReadData = 15
};

// What the click proc hands the callback (verbs 8 to 11).
struct EmbedClickBlock {
  SelectPoint* anchor;
  SelectPoint* point;
  LongPoint click;
  Rectangle frame;
  int16_t modifiers;
};

// What the draw proc hands the callback (verb 1).
struct EmbedDrawBlock {
  Rectangle frame;
  DrawPosition* position;
};

// Style class bits of embeds.
constexpr uint32_t kEmbedObjectClass = 0x200C;
constexpr uint32_t kEmbedTextKindClass = 0x200A;
constexpr uint32_t kEmbedInitDone = 0x00100000;

MemoryRef sxCreateEmbed(MemoryGlobals* globals, int32_t type, MemoryRef data, int32_t param, int32_t modifiers,
                        int32_t descent_spec, int32_t refcon, int16_t keep);
// A document that takes no text (read-only) refuses with 0 and leaves the embed to the caller.
int16_t sxInsertEmbed(StylerRef ref, MemoryRef embed, int32_t position, int32_t overlay_sheet, EmbedCallback* callback,
                      int32_t callback_refcon, int16_t draw_mode);
int32_t sxNumEmbeds(StylerRef ref, const int32_t range[2]);
StylerGlobals* sxInitEmbedProcs(StylerGlobals* globals, EmbedCallback* callback, EmbedNotifyProc* notify);
int16_t sxWriteEmbedData(StylerRef ref, StreamIOProc* write_proc, StreamIOProc* data_write_proc, int32_t* position,
                         MemoryRef stream);
int16_t sxReadEmbedHandler(StylerDocument* doc, int16_t key, MemoryRef data, int32_t* element_info, void* extra,
                           int32_t* data_size);
int32_t sxMakeEmbedStyle(StylerDocument* doc, int32_t position, MemoryRef embed, int32_t overlay_sheet,
                         EmbedCallback* callback, int32_t callback_refcon, StyleInfo* style, StyleInfo* style_mask,
                         FontInfo* font, FontInfo* font_mask, int16_t one_time_strip);
int32_t sxStandardEmbedCallback(StylerDocument* doc, EmbedRecord* embed, int32_t type, int16_t verb, int32_t refcon,
                                void* data, int32_t extra);
// Frees what the embed's data reference holds, by type.
void sxDisposeEmbedData(EmbedRecord* embed, int32_t type);
// Frees the embed's data and its record.
void sxDisposeEmbed(MemoryRef embed);

// The embed's frame for the run at offset, in device coordinates.
void sxEmbedFrame(StylerDocument* doc, const EmbedRecord* embed, int32_t offset, Rectangle* frame);

// ---- the style procs ----
StyleInfo* sxEmbedInitProc(StylerDocument* doc, StyleInfo* style, FontInfo* font);
void sxEmbedMeasureProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t length, int16_t slop,
                        int32_t* positions, int16_t* types, int16_t draw_order, int32_t doc_offset, int16_t scaled_mode,
                        int16_t keep_last);
int32_t sxEmbedCharTypeProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t global_offset, int32_t unused,
                            int32_t text_end, int32_t position, int32_t mask);
void sxEmbedDrawProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int16_t offset, int16_t length,
                     DrawPosition* position, int32_t extra, int16_t draw_mode);
void sxEmbedDuplicateProc(StylerDocument* source, StylerDocument* doc, int16_t reason, MemoryRef table, StyleInfo* style);
void sxEmbedDisposeProc(StylerDocument* doc, StylerGlobals* globals, int16_t reason, MemoryRef table, StyleInfo* style);
int16_t sxEmbedStripProc(StylerDocument* doc, StyleInfo* style, int32_t caret_offset);
int16_t sxEmbedOneTimeStripProc(StylerDocument* doc, StyleInfo* style, int32_t caret_offset);
int16_t sxEmbedClickProc(StylerDocument* doc, StyleWalk* walk, int16_t verb, SelectPoint* point, int16_t modifiers);
void sxEmbedActivateProc(StylerDocument* doc, StyleInfo* style, SelectPair* active_range, uint8_t* text, int16_t f,
                         int16_t g, int16_t h);

// ---- reading ----
// Attaches the embeds read into doc to the styles that named them and strips every other style of its
// embed fields (the reader's finish step). Embeds no style named are freed.
void sxAttachReadEmbeds(StylerDocument* doc);
// Whether style holds an embed attached by the read of doc (its embed fields are live).
bool sxReadEmbedAttached(const StylerDocument* doc, const StyleInfo* style);
// Frees the embeds of a read of doc that ended before they were attached.
void sxForgetReadEmbeds(StylerDocument* doc);

}  // namespace textengine
