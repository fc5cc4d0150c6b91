// The host's own additions to the text engine: its start-up (sxSetUp), the style merge procedure that
// runs the object code's merge routine (CallVMStyleHook) and its installation, whole-document file
// saving and reading through an open file, picture insertion, the summary of a range's styles for the
// object code's menus (TextStyleStuff) and the widening of a selection to whole formula text.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textengine/textengine.h"

namespace bridge {

using textengine::MemoryGlobals;
using textengine::MemoryRef;
using textengine::StyleInfo;
using textengine::StyleProcs;
using textengine::StylerDocument;
using textengine::StylerGlobals;
using textengine::StylerRef;

// 0, or -41 when either record cannot be had (nothing is then kept, and the cells are left alone).
constexpr int16_t kSetUpNoMemory = -41;
int16_t sxSetUp(GuestPtr<MemoryGlobals>* memory_out, GuestPtr<StylerGlobals>* globals_out);

// The merge procedure: runs the routine named by the document's DocInfo +304 with the six arguments
// pushed (22 bytes), and answers 1. A value there that is not a live handle of 8 bytes or more whose
// second word lies in the loaded image runs nothing and answers 0 (not a merge field), traced.
int32_t CallVMStyleHook(StylerDocument* doc, StyleInfo* style, uint8_t* text, int16_t length, MemoryRef replacement,
                        int32_t refcon);
void InstallMergeStyleHooks(int32_t unused, StyleProcs* procs);
// The insert-check procedure of merge styles: the style becomes plain again (its slot 12 from the
// default style, its class and user fields 0); answers 1.
int16_t InitMergeStyle(StylerDocument* doc, StyleInfo* style, int32_t caret_offset);

// Save and read a whole document through the open file ref_num, from its start. Saving builds the
// stream in memory and then replaces the file's contents in one step, so a failure leaves the old file
// whole; the answer is 0 or the error.
int16_t WriteToFile(StylerRef ref, int16_t ref_num, MemoryGlobals* mem);
int16_t ReadFromFile(StylerRef ref, int16_t ref_num, MemoryGlobals* mem);

void sxInsertPicture(MemoryGlobals* mem, StylerRef ref, Handle picture);

#pragma pack(push, 2)
struct TextStyleStuff {
  GuestHandle font_names;  // MemoryRefs; records of 64 bytes (length-prefixed names), then 4, 4, 4
  GuestHandle point_sizes;
  GuestHandle line_spacings;  // paragraph byte 548
  GuestHandle extra_leadings;  // paragraph byte 552
  int16_t num_font_names;
  int16_t num_point_sizes;
  int16_t num_line_spacings;
  int16_t num_extra_leadings;
  uint32_t common_styles;
  uint32_t mixed_styles;
  int32_t indents[3];
  int16_t indents_flag;  // -1 before the walk, 1 all alike, 0 some differ
  uint16_t bg_color[4];
  int16_t bg_flag;
  uint16_t fg_color[4];
  int16_t fg_flag;
  uint16_t par_kinds;  // bit v: some paragraph's first field holds v (0..15)
};
#pragma pack(pop)
static_assert(sizeof(TextStyleStuff) == 68 && offsetof(TextStyleStuff, num_font_names) == 16 &&
              offsetof(TextStyleStuff, common_styles) == 24 && offsetof(TextStyleStuff, indents) == 32 &&
              offsetof(TextStyleStuff, indents_flag) == 44 && offsetof(TextStyleStuff, bg_color) == 46 &&
              offsetof(TextStyleStuff, bg_flag) == 54 && offsetof(TextStyleStuff, fg_color) == 56 &&
              offsetof(TextStyleStuff, fg_flag) == 64 && offsetof(TextStyleStuff, par_kinds) == 66);

// mode 1: the whole text; any other: the selection.
void CreateTextStyleStuff(StylerRef ref, TextStyleStuff* stuff, int16_t mode);
void DisposeTextStyleStuff(TextStyleStuff* stuff);
void FindWholeFormula(StylerRef ref, int16_t mode);
int16_t FontNameIsNew(const uint8_t* name, MemoryRef list, int16_t count);
int16_t LongIsNew(int32_t value, MemoryRef list, int16_t count);

// Forgets which bad merge handle was traced last (tests).
void ResetEngineGlue();

}  // namespace bridge
