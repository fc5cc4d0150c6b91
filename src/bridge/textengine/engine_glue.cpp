/*
 * Joins the text engine to the object code and to files. sxSetUp makes the engine's global records
 * and puts CallVMStyleHook in the default style's merge slot. When that hook runs, MergeRoutine
 * checks the address the document carries, the arguments go on the VM stack, and RunMergeRoutine
 * runs the routine with SP restored whether it returns or fails. Saving and reading pass a
 * document through the engine's stream procedures. The style summary and the formula search walk
 * style runs while the document's ref is in use, then end the walk before they release the ref.
 */
#include "bridge/textengine/engine_glue.h"

#include <cstdio>
#include <cstring>

#include "bridge/textengine/styler_table.h"
#include "host/debugger/symbol_map.h"
#include "macshim/files/Files.h"
#include "macshim/memory/Memory.h"
#include "macshim/textutils/TextUtils.h"
#include "vm/machine_state.h"
#include "vm/nested_runs.h"
#include "win/trace.h"

namespace bridge {

using namespace textengine;

namespace {

constexpr int32_t kPictureEmbed = 8;
constexpr int32_t kPictureModifiers = 0x00100000;
constexpr uint32_t kFormulaBit = 1;  // StyleInfo::user_data
constexpr int kFontNameRecord = 64;

// "name+offset" of an object-code routine for a trace, else its address.
const char* RoutineName(uint32_t routine) {
  // The buffer is static so that the returned text outlives the call. The next call overwrites it,
  // so use the text before asking for another name.
  static char name[96];
  if (host::FindNearestSymbol(routine))
    std::snprintf(name, sizeof name, "%s+%d", host::SymbolName, int(host::SymbolOffset));
  else
    std::snprintf(name, sizeof name, "address 0x%08X", unsigned(routine));
  return name;
}

// The merge routine the document names: +304 of its DocInfo holds a handle whose block's second word is
// the routine's address. That field is read from document files too, so it is checked before use; a bad
// value answers 0 and is traced once.
uint32_t lastTraced = 0xFFFFFFFF;  // the last bad merge handle traced
// The checks go from cheap to deep: nonzero, then a live handle of enough size, and only then is
// the block read. Reading the second word first could touch memory that is not there.
uint32_t MergeRoutine(const StylerDocument* doc) {
  const uint32_t bits = doc->doc_info.host_hook_handle;
  const char* fault = nullptr;
  uint32_t routine = 0;
  Handle handle = reinterpret_cast<Handle>(static_cast<uintptr_t>(bits));
  if (bits == 0) {
    fault = "holds no routine handle";
  } else if (!macshim::IsValidHandle(handle) || GetHandleSize(handle) < 8 || !handle->raw) {
    fault = "is not a live handle of 8 bytes or more";
  } else {
    std::memcpy(&routine, handle->get() + 4, 4);
    // The range is half open: ObjectCodeStart itself is accepted, ObjectCodeEnd is not.
    if (routine < vm::ObjectCodeStart || routine >= vm::ObjectCodeEnd) fault = "names no routine of the loaded image";
  }
  if (!fault) return routine;
  // Only the latest bad value is remembered, so a repeated one stays quiet, while a different one
  // in between makes the first be traced again.
  if (bits != lastTraced) {
    Trace(TraceChannel::textengine, "CallVMStyleHook: the document's merge handle %08X %s; nothing merged", bits,
          fault);
    lastTraced = bits;
  }
  return 0;
}

// Runs the routine nested. A failure that leaves the nested run through a native frame of the engine
// comes back here first: the machine's PC, SP and binding depth are put back as they were before the
// run, and the failure goes on outward.
void RunMergeRoutine(MemoryGlobals* mem, uint32_t routine, uint32_t sp) {
  // Only PC and the binding depth are saved here. The arguments are already pushed by now, so the
  // caller passes the SP from before the pushes, and restoring it drops them as well.
  const uint32_t pc = vm::PC;
  const int depth = stylerBindingDepth;
  NativeFailureFrame frame;
  if (SX_PROTECT(mem, frame)) {
    vm::CallVMProc(routine);
    sxSuccess(mem);
  } else {
    stylerBindingDepth = depth;
    vm::PC = pc;
    vm::SP = sp;
    sxFailure(mem, mem->last_error, mem->failed_ref);
  }
}

// The range a mode names: 1 the whole text, any other the selection.
void RangeOf(StylerRef ref, int16_t mode, int32_t* first, int32_t* last) {
  if (mode == 1) {
    *first = 0;
    *last = sxTextSize(ref);
  } else {
    sxGetSelection(ref, first, last);
  }
}

// A font record's name as a length-prefixed string of at most 63 bytes.
void CopyFontName(const FontInfo* font, uint8_t out[kFontNameRecord]) {
  // The whole record is cleared first, so the bytes after a short name are zero rather than stack
  // leftovers when the record is copied to the list.
  std::memset(out, 0, kFontNameRecord);
  const uint8_t* name = font->name;
  size_t length;
  const uint8_t* bytes;
  if (font->font_flags & kFontNameIsCString) {
    length = strnlen(reinterpret_cast<const char*>(name), kFontNameRecord - 1);
    bytes = name;
  } else {
    // A length byte of 200 is cut to 63, which with the length byte itself fills the 64-byte
    // record exactly.
    length = name[0] < kFontNameRecord ? name[0] : kFontNameRecord - 1;
    bytes = name + 1;
  }
  out[0] = uint8_t(length);
  std::memcpy(out + 1, bytes, length);
}

// AppendMemory returns the new record with the list in use, hence the UnuseMemory after the copy.
// The size must be the record size the list was allocated with.
void Append(MemoryRef list, const void* record, size_t size, int16_t* count) {
  std::memcpy(AppendMemory(list, 1, 0), record, size);
  UnuseMemory(list);
  ++*count;
}

// Keeps the list free of duplicates and in the order the values were first met.
void AppendLongIfNew(MemoryRef list, int32_t value, int16_t* count) {
  if (LongIsNew(value, list, *count)) Append(list, &value, 4, count);
}

// Bit i stands for style slot i, whatever nonzero value the slot holds: slots 0 and 2 set give 5.
uint32_t StyleMask(const StyleInfo* style) {
  uint32_t mask = 0;
  for (int i = 0; i < kStyleSlotCount; ++i)
    if (style->styles[i]) mask |= 1u << i;
  return mask;
}

// A flag for values that must all equal the first one: 1 from the first, 0 on any difference.
template <size_t N, class T>
void Compare(T (&kept)[N], const T* seen, int16_t* flag) {
  // A flag of -1 means nothing has been seen yet, so the first value is kept. Once the flag is 0
  // it stays 0, because no branch sets it back, and kept still holds the first value.
  if (*flag == -1) {
    std::memcpy(kept, seen, sizeof kept);
    *flag = 1;
  } else if (std::memcmp(kept, seen, sizeof kept) != 0) {
    *flag = 0;
  }
}

// A walk without a current style counts as not being in a formula, which also ends the loops in
// FindWholeFormula.
bool IsFormula(const StyleWalk& walk) { return walk.cur_style && (walk.cur_style->user_data & kFormulaBit); }

}  // namespace

void ResetEngineGlue() { lastTraced = 0xFFFFFFFF; }

int16_t sxSetUp(GuestPtr<MemoryGlobals>* memory_out, GuestPtr<StylerGlobals>* globals_out) {
  Ptr memory = NewPtr(sizeof(MemoryGlobals));
  if (!memory) return kSetUpNoMemory;
  Ptr engine = NewPtr(sizeof(StylerGlobals));
  if (!engine) {
    // The first record is given back here, so a failed start-up leaves nothing allocated.
    DisposePtr(memory);
    return kSetUpNoMemory;
  }
  auto* mem = reinterpret_cast<MemoryGlobals*>(memory);
  auto* globals = reinterpret_cast<StylerGlobals*>(engine);
  *memory_out = mem;
  *globals_out = globals;
  // The memory globals are started first because sxInit takes them. The merge slot is set after
  // sxInit has run on the globals that hold the default style.
  sxMemStartup(mem, 0);
  sxInit(globals, mem);
  sxInitStandardHandlers(globals);
  globals->default_style.procs.slot[kStyleMergeProc] = ProcSlotOf(&CallVMStyleHook);
  sxInitEmbedProcs(globals, nullptr, nullptr);
  return 0;
}

int32_t CallVMStyleHook(StylerDocument* doc, StyleInfo* style, uint8_t* text, int16_t length, MemoryRef replacement,
                        int32_t refcon) {
  const uint32_t routine = MergeRoutine(doc);
  if (!routine) return 0;
  // Taken before the pushes: a routine that pops all 22 bytes of arguments brings SP back to
  // exactly this value.
  const uint32_t sp = vm::SP;
  vm::Push32(GuestAddress(doc));
  vm::Push32(GuestAddress(style));
  vm::Push32(GuestAddress(text));
  vm::Push16(uint16_t(length));
  vm::Push32(GuestAddress(replacement));
  vm::Push32(uint32_t(refcon));
  RunMergeRoutine(doc->globals->mem_globals, routine, sp);
  // The unsigned difference, cast to int, reads as a signed offset: an SP 2 below the saved one is
  // traced as -2.
  if (vm::SP != sp) {
    Trace(TraceChannel::textengine, "CallVMStyleHook: the merge routine %s left SP %+d bytes off; put back",
          RoutineName(routine), int(vm::SP - sp));
    vm::SP = sp;
  }
  return 1;
}

void InstallMergeStyleHooks(int32_t, StyleProcs* procs) {
  procs->slot[kStyleMergeProc] = ProcSlotOf(&CallVMStyleHook);
  procs->slot[kStyleInsertCheckProc] = ProcSlotOf(&InitMergeStyle);
}

int16_t InitMergeStyle(StylerDocument* doc, StyleInfo* style, int32_t) {
  // Taking the default's slot removes this procedure from the style. The merge slot is left alone,
  // and clearing user_data also drops the formula bit.
  style->procs.slot[kStyleInsertCheckProc] = doc->globals->default_style.procs.slot[kStyleInsertCheckProc];
  style->class_bits = 0;
  style->user_data = 0;
  style->user_data2 = 0;
  return 1;
}

int16_t WriteToFile(StylerRef ref, int16_t ref_num, MemoryGlobals* mem) {
  MemoryRef stream = sxAllocateNewRef(mem, 1, 0, 1024, 0);
  int32_t position = 0;
  // position is carried through the steps: the document is written from 0, the embed data goes on
  // where it stopped, and the final value is the length given to ReplaceFileContents. Any error
  // skips the remaining steps, so the file is not touched.
  int16_t error = sxSaveDoc(ref, &position, nullptr, 0, &sxMemoryWriteProc, stream, 0);
  if (error == 0) error = sxWriteEmbedData(ref, &sxMemoryWriteProc, nullptr, &position, stream);
  if (error == 0) {
    error = macshim::ReplaceFileContents(ref_num, UseMemory(stream), position);
    UnuseMemory(stream);
  }
  DisposeMemory(stream);
  return error;
}

int16_t ReadFromFile(StylerRef ref, int16_t ref_num, MemoryGlobals* mem) {
  // The read procedure gets its file through a ref, so the two-byte file number is stored in a
  // small block. Disposing of that block does not close the file, which stays the caller's.
  MemoryRef file_ref = sxAllocateNewRef(mem, 2, 1, 0, 0);
  std::memcpy(UseMemory(file_ref), &ref_num, 2);
  UnuseMemory(file_ref);
  int32_t position = 0;
  const int16_t error = sxReadDoc(ref, &position, nullptr, 0, &sxStandardReadProc, file_ref);
  DisposeMemory(file_ref);
  return error;
}

void sxInsertPicture(MemoryGlobals* mem, StylerRef ref, Handle picture) {
  MemoryRef embed = sxCreateEmbed(mem, kPictureEmbed, picture, 0, kPictureModifiers, 0, 0, 0);
  if (!embed) return;
  const int32_t before = sxTextSize(ref);
  sxInsertEmbed(ref, embed, -1, 0, nullptr, 0, 1);
  // The result of sxInsertEmbed is not used; a changed text size is the sign that the document
  // took the embed.
  if (sxTextSize(ref) != before) return;
  // Refused (a read-only document): the embed goes, the picture stays the caller's.
  static_cast<EmbedRecord*>(UseMemory(embed))->data_ref = nullptr;
  UnuseMemory(embed);
  sxDisposeReadEmbed(embed);
}

// Works in two passes over the range, character styles first and paragraph formats second. The
// four lists belong to the caller afterwards and are released with DisposeTextStyleStuff.
void CreateTextStyleStuff(StylerRef ref, TextStyleStuff* stuff, int16_t mode) {
  int32_t first, last;
  RangeOf(ref, mode, &first, &last);
  std::memset(stuff, 0, sizeof *stuff);
  MemoryGlobals* mem = GetGlobalsFromRef(ref);
  MemoryRef names = sxAllocateNewRef(mem, kFontNameRecord, 0, 1, 0);
  MemoryRef sizes = sxAllocateNewRef(mem, 4, 0, 1, 0);
  MemoryRef spacings = sxAllocateNewRef(mem, 4, 0, 1, 0);
  MemoryRef leadings = sxAllocateNewRef(mem, 4, 0, 1, 0);
  stuff->font_names = names;
  stuff->point_sizes = sizes;
  stuff->line_spacings = spacings;
  stuff->extra_leadings = leadings;
  stuff->indents_flag = stuff->bg_flag = stuff->fg_flag = -1;

  StylerDocument* doc = static_cast<StylerDocument*>(UseMemory(ref));
  StyleWalk walk;
  sxPrepareStyleWalk(doc, first, &walk, 1);
  bool firstRun = true;
  // The body runs before the range is tested, so an empty selection still reports the style at its
  // position. A run that starts at last is not counted.
  do {
    uint8_t name[kFontNameRecord];
    CopyFontName(walk.cur_font, name);
    if (FontNameIsNew(name, names, stuff->num_font_names)) Append(names, name, sizeof name, &stuff->num_font_names);
    const StyleInfo* style = walk.cur_style;
    const uint32_t mask = StyleMask(style);
    if (firstRun) {
      stuff->common_styles = mask;
    } else if (mask != stuff->common_styles) {
      // common_styles keeps the bits every run has, mixed_styles those that only some have. Masks
      // 3, 1 and 5 give common 3, 1, 1 and mixed 0, 2, 6.
      stuff->mixed_styles |= mask ^ stuff->common_styles;
      stuff->common_styles &= mask;
    }
    AppendLongIfNew(sizes, style->point_size, &stuff->num_point_sizes);
    Compare(stuff->fg_color, style->fg_color, &stuff->fg_flag);
    Compare(stuff->bg_color, style->bg_color, &stuff->bg_flag);
    firstRun = false;
  } while (sxWalkNextStyle(&walk) && walk.offset < last);

  // The first pass left the walk at the end of the range, so it is moved back before the
  // paragraphs are read.
  sxSetWalkStyle(&walk, first);
  for (;;) {
    const ParInfo* par = walk.cur_par;
    AppendLongIfNew(spacings, par->line_spacing, &stuff->num_line_spacings);
    AppendLongIfNew(leadings, par->extra_leading, &stuff->num_extra_leadings);
    const int32_t indents[3] = {par->left_indent, par->right_indent, par->first_indent};
    Compare(stuff->indents, indents, &stuff->indents_flag);
    // par_kinds has 16 bits, so values outside 0 to 15 are left out; a value of 2 sets bit 2,
    // which is 4.
    if (par->justification >= 0 && par->justification <= 15) stuff->par_kinds |= uint16_t(1u << par->justification);
    if (!walk.next_par_run) break;
    const int32_t next = walk.next_par_run->offset;
    if (next >= last || !sxSetWalkStyle(&walk, next)) break;
  }
  // This call without a walk ends the one prepared above. It needs doc, so it comes before the ref
  // is released.
  sxPrepareStyleWalk(doc, 0, nullptr, 0);
  UnuseMemory(ref);
}

// The handles are not cleared here, so call this once for each filled summary.
void DisposeTextStyleStuff(TextStyleStuff* stuff) {
  for (GuestHandle* list : {&stuff->font_names, &stuff->point_sizes, &stuff->line_spacings, &stuff->extra_leadings})
    if (*list) DisposeMemory(list->get());
}

void FindWholeFormula(StylerRef ref, int16_t mode) {
  int32_t first, last;
  RangeOf(ref, mode, &first, &last);
  StyleInfo info, mask;
  sxGetStyleInfo(ref, nullptr, 0, &info, &mask);
  // The style query is given no range, so mode does not affect this test. When it fails, the
  // selection stays as it was.
  if (!(info.user_data & kFormulaBit) || mask.user_data == 0) return;
  const int32_t size = sxTextSize(ref);

  StylerDocument* doc = static_cast<StylerDocument*>(UseMemory(ref));
  StyleWalk walk;
  sxPrepareStyleWalk(doc, first, &walk, 1);
  if (first != 0) {
    // Back over formula runs: the formula starts after the first run that is not one, or at 0.
    while (IsFormula(walk)) {
      if (!sxWalkPreviousStyle(&walk)) break;
    }
    // With plain text at 0, a formula at 10 and plain text at 18, a start of 14 steps back to the
    // run at 0, whose next run gives 10. Still being in a formula means the walk ran out of runs,
    // so the start is 0.
    first = IsFormula(walk) ? 0 : (walk.next_style_run ? walk.next_style_run->offset : first);
  }
  sxSetWalkStyle(&walk, first);
  // On over formula runs: the formula ends where the first run that is not one starts, or at the end.
  while (IsFormula(walk)) {
    // With no further run the offset is set to the text size, so a formula that closes the text is
    // selected to its end. In the example above the walk stops at 18, and 10 to 18 is selected.
    if (!sxWalkNextStyle(&walk) || walk.offset >= size) {
      walk.offset = size;
      break;
    }
  }
  last = walk.offset < size ? walk.offset : size;
  sxPrepareStyleWalk(doc, 0, nullptr, 0);
  UnuseMemory(ref);
  sxSetSelection(ref, first, last, 0, 1);
}

int16_t FontNameIsNew(const uint8_t* name, MemoryRef list, int16_t count) {
  // An empty list is answered without using its ref.
  if (count <= 0) return 1;
  const uint8_t* records = static_cast<const uint8_t*>(UseMemory(list));
  int16_t isNew = 1;
  // The comparison is sensitive to case and diacritics, so names differing only in case are kept
  // as two entries. The search stops at the first match.
  for (int16_t i = 0; i < count && isNew; ++i)
    if (EqualString(name, records + i * kFontNameRecord, true, true)) isNew = 0;
  UnuseMemory(list);
  return isNew;
}

// Scans the 4-byte records in order: with 12 and 18 in the list, 18 matches at byte 4 and answers
// 0, while 24 answers 1.
int16_t LongIsNew(int32_t value, MemoryRef list, int16_t count) {
  if (count <= 0) return 1;
  const uint8_t* records = static_cast<const uint8_t*>(UseMemory(list));
  int16_t isNew = 1;
  for (int16_t i = 0; i < count && isNew; ++i) {
    int32_t kept;
    std::memcpy(&kept, records + 4 * i, 4);
    if (kept == value) isNew = 0;
  }
  UnuseMemory(list);
  return isNew;
}

}  // namespace bridge
