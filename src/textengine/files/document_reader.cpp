// The reader: element after element through the working list, into a fresh document that replaces the
// target's contents only when the whole stream was read.
//
// The stream is outside input. Its sizes are checked against the bytes left before anything is sized by
// them, every turn of the loop consumes a 20-byte header at least, and only the two errors a stream may
// carry harmlessly (an unknown key, a foreign globals block) are offered to the key-22 filter: I/O errors,
// truncation and broken framing always end the read.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "textengine/core/failure.h"
#include "textengine/core/file_procs.h"
#include "textengine/document/document.h"
#include "textengine/document/document_access.h"
#include "textengine/document/invalidation.h"
#include "textengine/drawing/regions.h"
#include "textengine/engine_startup.h"
#include "textengine/files/document_io.h"
#include "textengine/files/document_io_internal.h"
#include "textengine/files/embeds.h"
#include "textengine/files/key_contents_internal.h"
#include "textengine/layout/block_layout.h"
#include "textengine/layout/shapes.h"

namespace textengine {
namespace {

constexpr uint16_t kSelectRelocate = 0x0001;
constexpr uint16_t kBlockLayOutAgain = 0x0080;
constexpr uint16_t kFontClearedOnRead = 0x0004 | 0x0020;
constexpr uint16_t kFontLanguageMoved = 0x0100;
constexpr int32_t kFontTypeLanguageBits = 0x0FFFFF00;

// A read through the standard file proc (or the memory proc) takes the stream in large pieces and serves
// the elements from them: two small reads per element would make the read as slow as the file system's
// calls. An element read by the standard handler is unpacked where it lies in the piece, with no copy
// into the data ref. A request the piece cannot serve (past the stream's end) goes to the proc as it
// is, so errors and partial reads stay the proc's own.
struct ReadAhead {
  MemoryRef stream = nullptr;
  StreamIOProc* proc = nullptr;  // the proc whose reads the pieces stand for
  int32_t start = 0;
  int32_t size = 0;              // bytes of the piece held
  std::unique_ptr<char[]> bytes;  // room for `room` bytes, left uninitialised: every piece is read whole
  int32_t room = 0;
  ReadAhead* outer = nullptr;
};
constexpr int32_t kReadAheadSize = 1 << 20;
ReadAhead* read_aheads = nullptr;

// The bytes [at, at + size) from the piece, loading the piece from at when it does not hold them. A
// piece is as long as the largest element it must hold, never past the stream's end.
const char* AheadBytes(ReadAhead* r, int32_t at, int32_t size) {
  const int64_t end = int64_t(at) + size;
  if (at >= r->start && end <= int64_t(r->start) + r->size) return r->bytes.get() + (at - r->start);
  int32_t length = 0, unused = 0;
  if (at < 0 || size < 0 || r->proc(&length, kIOLength, &at, &unused, r->stream) || end > length) return nullptr;
  int32_t position = at, count = std::max(size, std::min(kReadAheadSize, length - at));
  r->size = 0;
  if (r->room < count) {
    r->bytes.reset();
    r->bytes.reset(new (std::nothrow) char[size_t(count)]);
    r->room = r->bytes ? count : 0;
    if (!r->bytes) return nullptr;  // the proc reads it, as it would without the piece
  }
  r->start = at;
  if (r->proc(r->bytes.get(), kIOBuffer, &position, &count, r->stream)) return nullptr;
  r->size = count;
  return r->bytes.get();
}

ReadAhead* AheadOf(StreamIOProc* proc, MemoryRef stream) {
  for (ReadAhead* r = read_aheads; r; r = r->outer)
    if (r->stream == stream && r->proc == proc) return r;
  return nullptr;
}

template <StreamIOProc* Proc>
int16_t ReadAheadProc(void* data, int16_t verb, int32_t* position, int32_t* size, MemoryRef stream) {
  ReadAhead* r = AheadOf(Proc, stream);
  const char* bytes = r && verb != kIOLength && *size >= 0 ? AheadBytes(r, *position, *size) : nullptr;
  if (!bytes) return Proc(data, verb, position, size, stream);
  if (verb == kIOMemoryRef) {
    MemoryRef ref = static_cast<MemoryRef>(data);
    if (int16_t err = sxSizeForTransfer(ref, *size)) return err;
    int16_t err = 0;
    char* target = sxUseForTransfer(ref, &err);
    if (!target) return err;
    std::memcpy(target, bytes, size_t(*size));
    UnuseMemory(ref);
  } else {
    std::memcpy(data, bytes, size_t(*size));
  }
  *position += *size;
  return 0;
}

bool ReadsAhead(StreamIOProc* proc) { return proc == &sxStandardReadProc || proc == &sxMemoryReadProc; }

StreamIOProc* ReadingAhead(StreamIOProc* proc, MemoryRef stream) {
  if (!AheadOf(proc, stream)) return proc;
  return proc == &sxStandardReadProc ? &ReadAheadProc<sxStandardReadProc> : &ReadAheadProc<sxMemoryReadProc>;
}

// What the loop keeps between elements.
struct ReadState {
  StylerDocument* main;
  StylerDocument* current;
  StylerRef sub_ref;          // the sub-document being read, nil for the main one
  MemoryRef working;
  MemoryRef scratch;
  MemoryRef globals_copy;
  StreamIOProc* caller_proc;  // nil: each record's read proc for data, the standard proc for headers
  int32_t length;
  bool skipping;              // a sub-document was asked for and none was given
  bool skipped;
  int32_t read_into_main;
};

MemoryGlobals* Mem(StylerDocument* doc) { return doc->globals->mem_globals.get(); }

int16_t Filter(ReadState& s, int16_t error) {
  return sxFilterFileError(s.current, s.working, error, 0, s.scratch);
}

void FinishSubDocument(ReadState& s) {
  if (!s.sub_ref) return;
  sxFinishRead(s.current, s.working);
  UnuseDocument(s.sub_ref);
  s.sub_ref = nullptr;
  s.current = s.main;
  Mem(s.main)->current_memory_id = s.main->memory_id;
}

// Key 0 ends the current sub-document; with element info it asks key 18 for the next one.
void SwitchDocument(ReadState& s, int32_t element_info, int32_t data_size) {
  FinishSubDocument(s);
  s.skipping = false;
  if (element_info == 0) return;
  StylerGlobals* g = s.main->globals.get();
  FileHandler supplier;
  StylerRef supplied = nullptr;
  if (sxFindHandler(g, s.working, kKeySubDocument, &supplier)) {
    FileReadHandlerProc* handler = ReadHandlerOf(supplier);
    int32_t info = element_info, size = data_size;
    while (!handler(s.main, kKeySubDocument, nullptr, &info, &supplied, &size)) {}
  }
  StylerDocument* sub = supplied ? UseDocument(supplied) : nullptr;
  if (!sub) {
    s.skipping = s.skipped = true;
    return;
  }
  s.sub_ref = supplied;
  s.current = sub;
  Mem(sub)->current_memory_id = sub->memory_id;
}

// The element's handler is called with a copy of the running globals; a copy it changed means the stream
// was made under other defaults, which only the filter may forgive. The running globals never change.
void CallHandler(ReadState& s, const FileHandler& record, int16_t key, int32_t element_info, int32_t data_size) {
  FileReadHandlerProc* handler = ReadHandlerOf(record);
  MemoryGlobals* mem = Mem(s.main);
  StylerGlobals* g = s.main->globals.get();
  void* extra = nullptr;
  if (key == kKeyGlobals) {
    s.globals_copy = sxAllocateNewRef(mem, sizeof(StylerGlobals), 1, 0, 0);
    extra = UseMemory(s.globals_copy);
    std::memcpy(extra, g, sizeof(StylerGlobals));
  }
  int16_t done = 0;
  do {
    int32_t info = element_info, size = data_size;
    done = handler(s.current, key, s.scratch, &info, extra, &size);
  } while (!done && key != kSignatureKey);
  if (!done) sxFailure(mem, kErrBadSignature, nullptr);
  if (key == kKeyGlobals) {
    const bool differs = std::memcmp(extra, g, sizeof(StylerGlobals)) != 0;
    UnuseMemory(s.globals_copy);
    if (differs) {
      mem->failed_ref = s.globals_copy;
      const int16_t kept = Filter(s, kErrForeignGlobals);
      mem->failed_ref = nullptr;
      RaiseIf(mem, kept);
    }
    DisposeMemory(s.globals_copy);
    s.globals_copy = nullptr;
  }
}

bool StandardReadHandler(const FileHandler& record) { return ReadHandlerOf(record) == &sxStandardReadHandler; }

bool EveryReaderStandard(MemoryRef working) {
  const FileHandler* records = static_cast<const FileHandler*>(UseMemory(working));
  bool standard = true;
  for (int32_t i = 0, n = GetMemorySize(working); i < n && standard; i++) standard = StandardReadHandler(records[i]);
  UnuseMemory(working);
  return standard;
}

void ReadElements(ReadState& s, int32_t* position, StreamIOProc* header_proc, MemoryRef stream) {
  MemoryGlobals* mem = Mem(s.main);
  // Elements are unpacked where they lie only while the filter, the one handler given the data ref
  // afterwards, is the standard one (or there is none).
  ReadAhead* ahead = AheadOf(header_proc, stream);
  FileHandler filter;
  if (sxFindHandler(s.main->globals.get(), s.working, kKeyErrorFilter, &filter) && !StandardReadHandler(filter))
    ahead = nullptr;
  header_proc = ReadingAhead(header_proc, stream);
  if (stream_block_starts) stream_block_starts->refs_when_filled = EveryReaderStandard(s.working);
  int32_t unused = 0;
  RaiseIf(mem, header_proc(&s.length, kIOLength, position, &unused, stream));
  if (*position < 0 || *position >= s.length) sxFailure(mem, kErrEndOfStream, nullptr);
  ReportProgress(s.main, kWaitReading, 0, s.length);
  bool first = true;
  // The working list is the read's own copy, which nothing changes: the record of a key that comes again
  // (one element per block) is not looked for again.
  int16_t last_key = kSignatureKey;
  bool last_found = false;
  FileHandler last_record{};
  while (*position < s.length) {
    if (s.length - *position < kElementHeaderSize) sxFailure(mem, kErrEndOfStream, nullptr);
    uint8_t header[kElementHeaderSize];
    int32_t count = kElementHeaderSize;
    if (const char* held = ahead ? AheadBytes(ahead, *position, kElementHeaderSize) : nullptr) {
      std::memcpy(header, held, kElementHeaderSize);
      *position += kElementHeaderSize;
    } else {
      RaiseIf(mem, header_proc(header, kIOBuffer, position, &count, stream));
    }
    int16_t key;
    int32_t data_size, element_info;
    RaiseIf(mem, sxReadElementHeader(header, &key, &data_size, &element_info));
    if (data_size < 0 || data_size > s.length - *position) sxFailure(mem, kErrEndOfStream, nullptr);
    if (key == kEndKey) {
      *position += data_size;
      break;
    }
    if (first && key > 0) sxFailure(mem, kErrBadSignature, nullptr);
    first = false;
    if (key == kKeyHeader) SwitchDocument(s, element_info, data_size);
    FileHandler record{};
    bool found = false;
    if (!s.skipping) {
      if (key == kSignatureKey) {
        record = sxStandardHandlerRecord(kSignatureKey);
        found = true;
      } else if (key == last_key) {
        found = last_found;
        record = last_record;
      } else {
        found = sxFindHandler(s.main->globals.get(), s.working, key, &record);
        last_key = key;
        last_found = found;
        last_record = record;
      }
    }
    StreamIOProc* const record_proc = found ? (s.caller_proc ? s.caller_proc : ReadProcOf(record)) : nullptr;
    const char* held = nullptr;
    if (found && ahead && record_proc == ahead->proc && key != kKeyGlobals && StandardReadHandler(record))
      held = AheadBytes(ahead, *position, data_size);
    if (held) {
      *position += data_size;
      sxStandardReadBytes(s.current, key, reinterpret_cast<const uint8_t*>(held), data_size, element_info, s.scratch);
      if (s.current == s.main && key >= 0) s.read_into_main++;
    } else if (found) {
      StreamIOProc* data_proc = ReadingAhead(record_proc, stream);
      const int32_t expected = *position + data_size;
      count = data_size;
      RaiseIf(mem, data_proc(s.scratch, kIOMemoryRef, position, &count, stream));
      if (*position != expected || GetByteSize(s.scratch) != data_size) sxFailure(mem, kErrEndOfStream, nullptr);
      CallHandler(s, record, key, element_info, data_size);
      if (s.current == s.main && key >= 0) s.read_into_main++;
    } else {
      RaiseIf(mem, Filter(s, kErrNoHandler));
      *position += data_size;
    }
    ReportProgress(s.main, kWaitReading, *position, s.length);
  }
  FinishSubDocument(s);
  // A stream whose every element went to a sub-document nobody supplied read nothing at all.
  if (s.skipped && s.read_into_main == 0) sxFailure(mem, kErrNoHandler, nullptr);
}

// The fresh document a read fills: the target's globals, device, hooks, scale and areas, and nothing read.
StylerRef MakeReadDocument(StylerDocument* target) {
  StylerGlobals* g = target->globals.get();
  MemoryGlobals* mem = g->mem_globals.get();
  StylerRef ref = sxNewShell(g);
  if (!ref) sxFailure(mem, mem->last_error ? mem->last_error : kErrOutOfMemory, nullptr);
  StylerDocument* doc = DocumentOf(ref);
  doc->device = target->device;  // shared: the shell never closes it
  doc->hooks = target->hooks;
  doc->scale = target->scale;
  doc->resolution = target->resolution;
  mem->current_memory_id = doc->memory_id;
  RefField* areas[3] = {&doc->vis_area, &doc->page_area, &doc->exclude_area};
  const RefField from[3] = {target->vis_area, target->page_area, target->exclude_area};
  for (int i = 0; i < 3; i++) {
    if (!from[i]) continue;
    MemoryRef copy = MemoryDuplicate(from[i].get());
    SetMemoryRefID(copy, doc->memory_id);
    DisposeMemoryOrNil(areas[i]->get());
    *areas[i] = copy;
  }
  return ref;
}

// The read contents move into the target's record, which keeps what makes it this document (its ref,
// owner, device, hooks, lock, sub-documents and merge copy; the read worked on the target's device). The read document takes the old contents
// under the target's memory id and is disposed of with them.
void AdoptReadContents(StylerRef target_ref, StylerRef read_ref) {
  StylerDocument* target = DocumentOf(target_ref);
  StylerDocument* read = DocumentOf(read_ref);
  const StylerDocument old = *target;
  StylerDocument adopted = *read;
  adopted.globals = old.globals;
  adopted.own_ref = old.own_ref;
  adopted.owner_kind = old.owner_kind;
  adopted.owner_ref = old.owner_ref;
  adopted.device = read->device;  // the target's device, as finishing the read left it
  adopted.hooks = old.hooks;
  adopted.lock_id = old.lock_id;
  adopted.merge_copy = old.merge_copy;
  adopted.doc_info.host_hook_handle = old.doc_info.host_hook_handle;  // never a value from a file
  adopted.attributes = (adopted.attributes & ~kAttrSharedDevice) | (old.attributes & kAttrSharedDevice);
  StylerDocument discarded = old;
  discarded.own_ref = read_ref;
  discarded.owner_kind = 0;
  discarded.owner_ref = read_ref;
  discarded.device = read->device;
  discarded.attributes |= kAttrSharedDevice;
  discarded.merge_copy = nullptr;
  for (int i = 0; i < 8; i++) {
    adopted.sub_refs[i] = old.sub_refs[i];
    discarded.sub_refs[i] = nullptr;
  }
  *target = adopted;
  *read = discarded;
  SetMemoryRefID(target_ref, adopted.memory_id);
  SetMemoryRefID(read_ref, old.memory_id);
  // A device of the document's own keeps its ref (a shared device's belongs to someone else).
  MemoryRef stack = adopted.device.port_stack.get();
  if (stack && GetMemoryRefID(stack) == old.memory_id) SetMemoryRefID(stack, adopted.memory_id);
}

// ---- finishing ----

// A resolution's half that cannot be a denominator is taken from the device.
int32_t ResolutionHalf(int32_t file, int32_t device) { return file > 0 && file <= 0x7FFF ? file : device; }

void ScaleRectangle(Rectangle* r, int32_t v_scale, int32_t h_scale, const LongPoint& origin) {
  sxScaleLong(v_scale, origin.v, &r->top);
  sxScaleLong(v_scale, origin.v, &r->bottom);
  sxScaleLong(h_scale, origin.h, &r->left);
  sxScaleLong(h_scale, origin.h, &r->right);
}

void ScaleShape(Shape shape, int32_t v_scale, int32_t h_scale, const LongPoint& origin) {
  if (!shape) return;
  ShapeWalker walker;
  sxStartShapeWalk(shape, &walker);
  for (int16_t i = 0; i < walker.num_parts; i++) ScaleRectangle(&walker.parts[i], v_scale, h_scale, origin);
  UnuseMemory(shape);
  sxRecomputeShapeBounds(shape);
}

// Everything stored in the file's resolution goes to the device's.
void RescaleToDevice(StylerDocument* doc) {
  const int32_t device = doc->device.resolution;
  if (doc->resolution == 0) doc->resolution = device;
  if (doc->resolution == device) return;
  const int32_t dev_v = (device >> 16) & 0xFFFF, dev_h = device & 0xFFFF;
  const int32_t file_v = ResolutionHalf((doc->resolution >> 16) & 0xFFFF, dev_v);
  const int32_t file_h = ResolutionHalf(doc->resolution & 0xFFFF, dev_h);
  const int32_t v = int32_t(uint32_t(dev_v) << 16 | uint32_t(file_v));
  const int32_t h = int32_t(uint32_t(dev_h) << 16 | uint32_t(file_h));
  const LongPoint origin = doc->device.origin;
  const LongPoint none{0, 0};
  ScaleShape(doc->vis_area.get(), v, h, origin);
  ScaleShape(doc->page_area.get(), v, h, origin);
  ScaleShape(doc->exclude_area.get(), v, h, origin);
  StyleInfo* styles = static_cast<StyleInfo*>(UseMemory(doc->styles.get()));
  for (int32_t i = 0, n = GetMemorySize(doc->styles.get()); i < n; i++) {
    StyleInfo& st = styles[i];
    int32_t vertical[2] = {st.top_extra, st.bottom_extra}, horizontal[2] = {st.stored_130, st.italic_extra};
    for (int32_t& x : vertical) sxScaleLong(v, 0, &x);
    for (int32_t& x : horizontal) sxScaleLong(h, 0, &x);
    st.top_extra = vertical[0];
    st.bottom_extra = vertical[1];
    st.stored_130 = horizontal[0];
    st.italic_extra = horizontal[1];
  }
  UnuseMemory(doc->styles.get());
  ParInfo* pars = static_cast<ParInfo*>(UseMemory(doc->pars.get()));
  for (int32_t i = 0, n = GetMemorySize(doc->pars.get()); i < n; i++) {
    ParInfo& p = pars[i];
    int32_t indents[3] = {p.left_indent, p.right_indent, p.first_indent};
    for (int32_t& x : indents) sxScaleLong(h, origin.h, &x);
    p.left_indent = indents[0];
    p.right_indent = indents[1];
    p.first_indent = indents[2];
    int32_t horizontal[3] = {p.inset_left, p.inset_right, p.def_tab_space};
    for (int32_t& x : horizontal) sxScaleLong(h, none.h, &x);
    p.inset_left = horizontal[0];
    p.inset_right = horizontal[1];
    p.def_tab_space = horizontal[2];
    int32_t vertical[5] = {p.space_before, p.space_after, p.extra_leading, p.fixed_height, p.min_height};
    for (int32_t& x : vertical) sxScaleLong(v, none.v, &x);
    p.space_before = vertical[0];
    p.space_after = vertical[1];
    p.extra_leading = vertical[2];
    p.fixed_height = vertical[3];
    p.min_height = vertical[4];
    const int32_t tabs = p.num_tabs < 0 ? 0 : p.num_tabs > kMaxTabs ? kMaxTabs : p.num_tabs;
    for (int32_t t = 0; t < tabs; t++) {
      int32_t at = p.tabs[t].tab_position;
      sxScaleLong(h, origin.h, &at);
      p.tabs[t].tab_position = at;
    }
  }
  UnuseMemory(doc->pars.get());
  Textblock* blocks = static_cast<Textblock*>(UseMemory(doc->textblocks.get()));
  for (int32_t i = 0, n = GetMemorySize(doc->textblocks.get()); i < n; i++) {
    Rectangle bounds = blocks[i].bounds;
    ScaleRectangle(&bounds, v, h, origin);
    blocks[i].bounds = bounds;
  }
  UnuseMemory(doc->textblocks.get());
  doc->resolution = device;
}

// Without line records every block is laid out again; without key 2 or 3 blocks past the text are dropped.
void SettleTextblocks(StylerDocument* doc, MemoryRef working, int32_t text_size) {
  StylerGlobals* g = doc->globals.get();
  const bool lines = ListHasKey(g, working, kKeyLines), text = ListHasKey(g, working, kKeyText);
  if (!lines) {
    MemoryRef points = doc->select_list.get();
    SelectPoint* p = static_cast<SelectPoint*>(UseMemory(points));
    for (int32_t i = 0, n = GetMemorySize(points); i < n; i++) p[i].select_flags |= kSelectRelocate;
    UnuseMemory(points);
  }
  if (lines && text) return;
  MemoryRef blocks_ref = doc->textblocks.get();
  Textblock* blocks = static_cast<Textblock*>(UseMemory(blocks_ref));
  int32_t kept = 0;
  const int32_t n = GetMemorySize(blocks_ref);
  for (int32_t i = 0; i < n; i++) {
    if (!lines) blocks[i].block_flags |= kBlockLayOutAgain;
    if (blocks[i].end > text_size) {
      DisposeMemoryOrNil(blocks[i].lines.get());
      DisposeMemoryOrNil(blocks[i].text.get());
      blocks[i].lines = nullptr;
      blocks[i].text = nullptr;
    } else {
      blocks[kept++] = blocks[i];
    }
  }
  UnuseMemory(blocks_ref);
  if (kept == n) return;
  SetMemorySize(blocks_ref, kept);
  if (kept > 0) return;
  // A document always has a block: an empty one, as a new document has.
  Textblock first;
  sxInitTextblock(doc, 0, nullptr, &first);
  std::memcpy(AppendMemory(blocks_ref, 1, 0), &first, sizeof first);
  UnuseMemory(blocks_ref);
}

struct MappingHook {
  StylerDocument* doc;
  FileReadHandlerProc* proc;  // nil without a key-23 record
  void Call(int32_t kind, int32_t* index, void* record, int32_t* size) const {
    if (proc) proc(doc, kKeyMapping, reinterpret_cast<MemoryRef>(uintptr_t(kind)), index, record, size);
  }
  void Each(int32_t kind, MemoryRef table, int32_t record_size, int32_t i) const {
    if (!proc) return;
    int32_t index = i, size = record_size;
    Call(kind, &index, static_cast<char*>(UseMemory(table)) + int64_t(i) * record_size, &size);
    UnuseMemory(table);
  }
};

void ReinitFonts(StylerDocument* doc, const MappingHook& hook) {
  MemoryRef fonts = doc->fonts.get();
  for (int32_t i = 0; i < GetMemorySize(fonts); i++) {
    FontInfo* font = static_cast<FontInfo*>(UseMemoryRecordAt(fonts, i, 0, 1));
    font->font_flags = uint16_t(font->font_flags & ~kFontClearedOnRead);
    if (font->font_type & kFontTypeLanguageBits) {
      font->stored_148[5] = font->language;  // the long at +168
      font->font_flags |= kFontLanguageMoved;
    }
    Hook<kFontInitProc>(doc)(doc, font);
    UnuseMemory(fonts);
    hook.Each(2, fonts, sizeof(FontInfo), i);
  }
}

void ReinitStyles(StylerDocument* doc, const MappingHook& hook) {
  MemoryRef styles = doc->styles.get(), fonts = doc->fonts.get();
  const int32_t font_count = GetMemorySize(fonts);
  for (int32_t i = 0; i < GetMemorySize(styles); i++) {
    hook.Each(1, styles, sizeof(StyleInfo), i);
    StyleInfo* style = static_cast<StyleInfo*>(UseMemoryRecordAt(styles, i, 0, 1));
    style->not_stored_118 = 0;
    style->face_bits = 0;
    int32_t font_index = style->font_index;
    if (font_index == -1) {
      font_index = 0;
    } else if (font_index < 0 || font_index >= font_count) {
      font_index = font_count - 1;
      style->font_index = int16_t(font_index);
    }
    if (font_count > 0) {
      FontInfo* font = static_cast<FontInfo*>(UseMemoryRecordAt(fonts, font_index, 0, 1));
      StyleProc<kStyleInitProc>(style)(doc, style, font);
      UnuseMemory(fonts);
    }
    UnuseMemory(styles);
  }
}

}  // namespace

void sxFinishRead(StylerDocument* doc, MemoryRef working) {
  StylerGlobals* g = doc->globals.get();
  doc->view_scale = doc->scale;
  doc->caret_memory = LongPoint{0, 0};
  sxAttachReadEmbeds(doc);
  sxCheckReadDocument(doc, working);
  const int32_t text_size = doc->text_size;
  RescaleToDevice(doc);
  SettleTextblocks(doc, working, text_size);
  FileHandler mapping;
  MappingHook hook{doc, nullptr};
  if (sxFindHandler(g, working, kKeyMapping, &mapping)) hook.proc = ReadHandlerOf(mapping);
  hook.Call(0, nullptr, nullptr, nullptr);
  ReinitFonts(doc, hook);
  ReinitStyles(doc, hook);
  for (int32_t i = 0; hook.proc && i < GetMemorySize(doc->pars.get()); i++) hook.Each(3, doc->pars.get(), sizeof(ParInfo), i);
  if (doc->layout_state != 1) sxInvalSelect(doc, 0, doc->text_size);
  hook.Call(4, nullptr, nullptr, nullptr);
  doc->version = kStreamVersion;
  doc->layout_state = 1;
  sxForgetReadEmbeds(doc);
  sxUpdateVisRegion(doc, 1, 1, 1, 1);
}

namespace {

struct ReadJob {
  StylerRef ref;
  StylerDocument* target;
  int32_t* position;
  const int16_t* keys;
  int16_t num_keys;
  StreamIOProc* read_proc;
  MemoryRef stream;
  StylerRef read_ref;
  ReadState state;
};

// The read under its failure frame; false when a failure ended it (the error is in last_error). A failure
// resumes with the registers it finds, so nothing but the answer is used after the resume: the caller,
// whose frame the failure never entered, cleans up.
__attribute__((noinline)) bool RunRead(ReadJob* job, MemoryGlobals* mem) {
  NativeFailureFrame frame;
  if (!SX_PROTECT(mem, frame)) return false;
  StylerGlobals* g = job->target->globals.get();
  ReadState& s = job->state;
  // The globals' list, made before anything is made under the read document's id: it must outlive it.
  if (!g->file_handlers) sxInitStandardHandlers(g);
  job->read_ref = MakeReadDocument(job->target);
  StylerDocument* doc = UseDocument(job->read_ref);
  s.main = s.current = doc;
  doc->attributes |= kAttrReading;
  s.working = sxCopyHandlerList(g, job->keys, job->num_keys);
  mem->current_memory_id = doc->memory_id;
  for (CharLocCache& entry : doc->char_loc_cache) EmptyCharLocCache(entry);
  s.scratch = sxAllocateNewRef(mem, 1, 0, 1024, 0);
  ReadElements(s, job->position, job->read_proc ? job->read_proc : &sxStandardReadProc, job->stream);
  sxFinishRead(doc, s.working);
  DisposeMemory(s.working);
  s.working = nullptr;
  DisposeMemory(s.scratch);
  s.scratch = nullptr;
  if (*job->position != s.length) ReportProgress(doc, kWaitReading, s.length, s.length);
  doc->attributes &= ~kAttrReading;
  mem->current_memory_id = mem->memory_id_counter;
  UnuseDocument(job->read_ref);
  AdoptReadContents(job->ref, job->read_ref);
  sxSuccess(mem);
  return true;
}

}  // namespace

int16_t sxReadDoc(StylerRef ref, int32_t* position, const int16_t* keys, int16_t num_keys, StreamIOProc* read_proc,
                  MemoryRef stream) {
  StylerDocument* target = UseDocument(ref);
  if (!target) return kErrNotADocument;
  MemoryGlobals* mem = target->globals->mem_globals.get();
  ReadJob job{ref, target, position, keys, num_keys, read_proc, stream, nullptr, ReadState{}};
  job.state.caller_proc = read_proc;
  ReadAhead ahead;
  ahead.stream = stream;
  ahead.proc = read_proc ? read_proc : &sxStandardReadProc;
  ahead.outer = read_aheads;
  if (ReadsAhead(ahead.proc)) read_aheads = &ahead;
  BlockStarts starts;
  BlockStarts* const outer_starts = stream_block_starts;
  stream_block_starts = &starts;
  const bool read = RunRead(&job, mem);
  stream_block_starts = outer_starts;
  read_aheads = ahead.outer;
  if (!stream_block_starts) ReleaseListedNumbers();
  if (read) {
    UnuseDocument(ref);
    sxDispose(job.read_ref);
    return 0;
  }
  const int16_t error = mem->last_error;
  ReadState& s = job.state;
  if (s.sub_ref) UnuseDocument(s.sub_ref);
  DisposeFailedMemoryOrNil(s.globals_copy);
  DisposeFailedMemoryOrNil(s.working);
  DisposeFailedMemoryOrNil(s.scratch);
  mem->current_memory_id = mem->memory_id_counter;
  ReportProgressAfterFailure(target, kWaitReading, s.length);
  if (s.sub_ref) sxForgetReadEmbeds(DocumentOf(s.sub_ref));
  if (job.read_ref) {
    sxForgetReadEmbeds(DocumentOf(job.read_ref));
    sxFailureDispose(job.read_ref);
  }
  UnuseDocument(ref);
  mem->last_error = error;
  return error;
}

}  // namespace textengine
