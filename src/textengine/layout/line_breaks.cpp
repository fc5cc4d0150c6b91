// The standard line-break proc: where a line that does not fit breaks, walking back from the first
// character that did not fit. Break points are word breaks and soft hyphens; styles with class bit 2
// never break, a run of a style with class bit 8 is never split, script rules may forbid a break after
// or before a character, and a break never falls inside a multibyte character.
#include <algorithm>

#include "textengine/core/hooks.h"
#include "textengine/drawing/type_bits.h"
#include "textengine/layout/line_building.h"
#include "textengine/styles/style_walk.h"

namespace textengine {
namespace {

constexpr uint32_t kNoBreakAfter = 0x10000;
constexpr uint32_t kNoBreakBefore = 0x20000;
constexpr uint32_t kInsideCharacter = kTypeLastByte | kTypeMiddleByte;  // not a character's first byte
constexpr uint32_t kMultibyte = kTypeFirstByte | kInsideCharacter;
constexpr int32_t kAttrNoSoftHyphenBreaks = 0x2000;

// The character types of one block, asked of each character's own style.
struct BlockTypes {
  StylerDocument* doc;
  Textblock* block;
  StyleWalk* walk;
  uint8_t* text;
  int32_t length;

  mutable const StyleInfo* proc_style = nullptr;  // the style whose char-type proc is proc
  mutable StyleCharTypeProc* proc = nullptr;

  uint32_t At(int32_t offset, uint32_t mask) const {
    if (offset < 0 || offset >= length) return 0;
    MoveStyleWalk(doc, walk, block->begin + offset);
    const StyleInfo* style = walk->cur_style.get();
    if (style != proc_style) {
      proc = StyleProc<kStyleCharTypeProc>(style);
      proc_style = style;
    }
    return uint32_t(proc(doc, walk, text, block->begin + offset, 0, length, offset, int32_t(mask)));
  }
  // The class bits of the style at offset, with its run's bounds; the walker moves there.
  uint32_t ClassAt(int32_t offset, int32_t* run_begin, int32_t* run_end) const {
    MoveStyleWalk(doc, walk, block->begin + offset);
    *run_begin = WalkRunStart(walk) - block->begin;
    *run_end = WalkRunEnd(walk) - block->begin;
    return walk->cur_style->class_bits;
  }
  // Back from offset to the first byte of the character holding it, not before floor.
  int32_t CharacterStart(int32_t offset, int32_t floor) const {
    while (offset > floor && (At(offset, kInsideCharacter) & kInsideCharacter)) offset--;
    return offset;
  }
};

}  // namespace

int16_t sxStandardLineBreakProc(StylerDocument* doc, Textblock* block, StyleWalk* walk, uint8_t* text,
                                int32_t line_start, int32_t* offset_end, int32_t* positions, int16_t*,
                                int32_t* hyphen_width, int16_t exclusions_active) {
  const BlockTypes types{doc, block, walk, text, block->end - block->begin, nullptr, nullptr};
  const int32_t end = std::clamp(*offset_end, line_start, types.length);
  const uint32_t break_mask =
      kTypeBreakAfter | ((doc->attributes & kAttrNoSoftHyphenBreaks) ? 0u : uint32_t(kTypeSoftHyphen));
  const uint32_t ask = kTypeBlank | kTypeBreakAfter | kTypeSoftHyphen | kTypePrintable | kMultibyte | kNoBreakAfter |
                       kNoBreakBefore;
  *hyphen_width = 0;

  // A run that must not be split and runs on past the end goes to the next line whole.
  int32_t run_begin = 0, run_end = 0;
  if (end > line_start) {
    const uint32_t cls = types.ClassAt(end - 1, &run_begin, &run_end);
    if ((cls & kClassMovesWhole) && !(cls & kClassNoLineBreak) && run_end > end && run_begin > line_start) {
      *offset_end = run_begin;
      return false;
    }
  }
  // The first whole character at or after the end may forbid a break before it.
  int32_t after = end;
  uint32_t next_type = types.At(after, kInsideCharacter | kNoBreakBefore);
  while (after < types.length && (next_type & kInsideCharacter))
    next_type = types.At(++after, kInsideCharacter | kNoBreakBefore);

  // Character c is looked at with the type of the character after it (next_type) in hand; the
  // character at the end itself can only break before it.
  for (int32_t c = std::min(end, types.length - 1); c >= line_start; c--) {
    const uint32_t cls = types.ClassAt(c, &run_begin, &run_end);
    const uint32_t t = types.At(c, ask);
    const uint32_t type_after = next_type;
    next_type = t;
    if (cls & kClassNoLineBreak) continue;
    if (cls & kClassMovesWhole) {
      // Reached from text of another style: the line breaks right after the run.
      if (run_end == c + 1 && c + 1 <= end && c + 1 > line_start) {
        *offset_end = c + 1;
        return false;
      }
      continue;
    }
    if (!(t & break_mask) || (t & kMultibyte) || (t & kNoBreakAfter) || (type_after & kNoBreakBefore)) continue;
    const bool soft = (t & kTypeSoftHyphen) != 0;
    int32_t at = c;
    if ((t & kTypeBlank) && !soft) {
      while (at - 1 >= line_start && (types.At(at - 1, kTypeBlank | kTypeSoftHyphen) == kTypeBlank)) at--;
    } else if ((t & kTypePrintable) || soft) {
      at = c + 1;
    }
    // c is a whole one-byte character, so at (before or after it, or a blank run's start) is a
    // character's start.
    if (at > end || at <= line_start) continue;
    *offset_end = at;
    if (soft && at == c + 1) {
      *hyphen_width = positions[c + 1] - positions[c];
      return true;
    }
    return false;
  }

  // No break point: the line ends at the last whole character that fits, and takes at least one
  // whole character; beside an exclusion, nothing fits in this segment.
  if (exclusions_active) {
    *offset_end = line_start;
    return false;
  }
  int32_t at = types.CharacterStart(end, line_start);
  if (at <= line_start) {
    int32_t run_b = 0, run_e = 0;
    const StyleInfo* style = WalkStyleAt(walk, block->begin + line_start, &run_b, &run_e);
    at = std::min(line_start + style->char_bytes + 1, types.length);
    while (at < types.length && (types.At(at, kInsideCharacter) & kInsideCharacter)) at++;
  }
  *offset_end = at;
  return false;
}

}  // namespace textengine
