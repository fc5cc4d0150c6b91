// The standard character-type proc: the type bits (type_bits.h) of one character, from the byte and
// the globals' control and special characters, and from the Script Manager for the bits only it
// knows and for double-byte scripts.
#pragma once
#include <cstdint>

#include "textengine/core/records.h"

namespace textengine {

int32_t sxStandardCharTypeProc(StylerDocument* doc, StyleWalk* walk, uint8_t* text, int32_t global_offset,
                               int32_t unused, int32_t text_end, int32_t position, int32_t mask);
// The bits a Script Manager character type adds to bits.
uint32_t sxScriptClassBits(uint32_t bits, int16_t type);
// A special slot's character: its one byte, or its first two as a 16-bit code when it has two.
int32_t sxSpecialChar(const StylerGlobals* globals, int slot);
// True when the walker's next run starts at offset + 1 in a font of another script.
int16_t sxScriptChangeAt(const StyleWalk* walk, int32_t offset);

// Special character slots.
enum SpecialSlot : int {
  kHyphenSlot = 1, kDecimalSlot = 2, kStraightSingleSlot = 10, kStraightDoubleSlot, kLeftSingleSlot,
  kRightSingleSlot, kLeftDoubleSlot, kRightDoubleSlot
};

}  // namespace textengine
