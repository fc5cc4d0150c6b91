// Typed keys carried out: the editing keys among them (backspace, forward delete, the four arrows),
// smart characters through the smart-quote procedure, the other bytes inserted in runs at the
// selection, and typed characters drawn in place when only they changed on one plain line.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

bool sxIsEditKey(const StylerDocument* doc, uint8_t byte);
bool sxHasEditKey(const StylerDocument* doc, const uint8_t* data, int32_t length);
void sxInsertKeys(StylerDocument* doc, const uint8_t* data, int32_t length, int16_t modifiers, int16_t draw_mode);
void sxInsertKeyRun(StylerDocument* doc, const StyleInfo* insert_style, const uint8_t* data, int32_t start,
                    int32_t count, int16_t draw_mode);
void sxEditKey(StylerDocument* doc, const uint8_t* data, int32_t index, int16_t modifiers, int16_t draw_mode);
int32_t sxMoveByChars(StylerDocument* doc, int32_t amount, int16_t modifiers, int16_t draw_mode);
int32_t sxSkipPartialChars(StylerDocument* doc, int32_t offset, int16_t direction);
int32_t sxMoveByLines(StylerDocument* doc, int16_t modifiers, int16_t direction);
void sxDrawTypedChars(StylerDocument* doc, int32_t offset, int32_t count, int16_t draw_mode);
// The character type bits of the text at offset (0 past the text).
int32_t sxCharTypeAt(StylerDocument* doc, int32_t offset, int32_t mask);

}  // namespace textengine
