// The writer: the signature, then the elements of every handler of the working list.
#include <cstring>
#include <vector>

#include "textengine/core/failure.h"
#include "textengine/core/file_procs.h"
#include "textengine/document/document_access.h"
#include "textengine/engine_startup.h"
#include "textengine/files/document_io.h"
#include "textengine/files/document_io_internal.h"
#include "textengine/files/file_handlers.h"
#include "textengine/files/key_contents_internal.h"

namespace textengine {
namespace {

constexpr int32_t kHeaderSizeEstimate = 1064;
constexpr int32_t kDocInfoSizeEstimate = 308;
constexpr int32_t kSelectionPointEstimate = 72;

// Progress between records stays below the total until the save or read has ended.
int32_t HeldBelow(int32_t done, int32_t total) {
  if (done > total - 1) done = total - 1;
  return done < 0 ? 0 : done;
}

}  // namespace

int32_t sxEstimateSaveSize(StylerDocument* doc, MemoryRef working) {
  const FileHandler* records = static_cast<const FileHandler*>(UseMemory(working));
  int64_t total = 0;
  for (int32_t i = 0, n = GetMemorySize(working); i < n; i++) {
    switch (records[i].key) {
      case 0: total += kHeaderSizeEstimate; break;
      case 1: total += RefByteSize(doc->textblocks); break;
      case 2: total += doc->text_size; break;
      case 3: {
        const Textblock* blocks = static_cast<const Textblock*>(UseMemory(doc->textblocks.get()));
        for (int32_t b = 0, count = GetMemorySize(doc->textblocks.get()); b < count; b++)
          total += RefByteSize(blocks[b].lines);
        UnuseMemory(doc->textblocks.get());
        break;
      }
      case 4: total += RefByteSize(doc->style_runs); break;
      case 5: total += RefByteSize(doc->par_runs); break;
      case 6: total += RefByteSize(doc->styles); break;
      case 7: total += RefByteSize(doc->pars); break;
      case 8: total += RefByteSize(doc->fonts); break;
      case 9: total += RefByteSize(doc->vis_area); break;
      case 10: total += RefByteSize(doc->page_area); break;
      case 11: total += RefByteSize(doc->exclude_area); break;
      case 12: total += doc->num_selections ? kSelectionPointEstimate * doc->num_selections : 36; break;
      case 13: total += RefByteSize(doc->sub_refs[kExtraStructuresSubRef]); break;
      case 14: total += RefByteSize(doc->pair_list); break;
      case 15: total += kDocInfoSizeEstimate; break;
      case 16: total += RefByteSize(doc->container_refcons); break;
      case 17: total += RefByteSize(doc->exclusion_refcons); break;
      default: break;
    }
  }
  UnuseMemory(working);
  return total > 0x7FFFFFFF ? 0x7FFFFFFF : int32_t(total);
}

// A data proc that moves fewer bytes than asked fails the element: a header rewritten to the smaller
// size would pass off a cut element as saved. One that moves more gets the header it needs.
int16_t sxWriteElement(StylerDocument* doc, int16_t key, const void* data, int32_t size, int32_t element_info,
                       StreamIOProc* header_proc, StreamIOProc* data_proc, int32_t* position, MemoryRef stream) {
  if (size == 0) return 0;
  if (!header_proc) header_proc = &sxStandardWriteProc;
  if (!data_proc) data_proc = header_proc;
  char header[kElementHeaderSize];
  sxWriteElementHeader(key, size, element_info, header);
  const int32_t start = *position;
  const int64_t expected = int64_t(start) + kElementHeaderSize + size;
  int32_t length = kElementHeaderSize;
  int16_t err = header_proc(header, kIOBuffer, position, &length, stream);
  if (!err) {
    length = size;
    err = data_proc(const_cast<void*>(data), kIOBuffer, position, &length, stream);
  }
  if (!err && *position < expected) err = kErrShortWrite;
  if (!err && *position > expected) {
    sxWriteElementHeader(key, *position - start - kElementHeaderSize, element_info, header);
    int32_t at = start;
    length = kElementHeaderSize;
    err = header_proc(header, kIOBuffer, &at, &length, stream);
  }
  if (err) return err;
  FileHandler record;
  if (sxFindHandler(doc->globals.get(), nullptr, key, &record) && !(record.handler_flags & kStandardWriterFlag))
    return kErrApplicationWriter;
  return 0;
}

namespace {

// A save through the standard file proc gathers its elements in memory and writes them in large pieces:
// two small writes per element would make the save as slow as the file system's calls. The bytes reach
// the file at the positions the proc was given; a header rewritten over bytes still gathered is patched
// in place. An error of a held write surfaces when the bytes are written (at the latest when the save
// ends), and fails the save as it would have failed the element.
struct GatheredWrite {
  MemoryRef stream = nullptr;
  int32_t start = 0;
  std::vector<char> bytes;
  int16_t error = 0;     // kept: once a write failed, every later one fails with it
  int32_t failed_at = 0;  // where the bytes of the failed write began
  GatheredWrite* outer = nullptr;
};
constexpr size_t kGatherLimit = 1 << 20;
GatheredWrite* gathered_writes = nullptr;

int16_t WriteGathered(GatheredWrite* w) {
  if (w->error || w->bytes.empty()) return w->error;
  int32_t position = w->start, size = int32_t(w->bytes.size());
  w->error = sxStandardWriteProc(w->bytes.data(), kIOBuffer, &position, &size, w->stream);
  w->failed_at = w->start;
  w->bytes.clear();
  return w->error;
}

int16_t GatheringWriteProc(void* data, int16_t verb, int32_t* position, int32_t* size, MemoryRef stream) {
  GatheredWrite* w = gathered_writes;
  while (w && w->stream != stream) w = w->outer;
  if (!w || verb != kIOBuffer || *size < 0) {
    if (w) {
      if (int16_t err = WriteGathered(w)) return err;
    }
    return sxStandardWriteProc(data, verb, position, size, stream);
  }
  const int64_t at = *position, end = at + *size, held_end = int64_t(w->start) + int64_t(w->bytes.size());
  if (!w->bytes.empty() && at >= w->start && end <= held_end) {
    std::memcpy(w->bytes.data() + (at - w->start), data, size_t(*size));
  } else {
    if (w->bytes.empty() || at != held_end || w->bytes.size() + size_t(*size) > kGatherLimit) {
      if (int16_t err = WriteGathered(w)) return err;
      if (size_t(*size) >= kGatherLimit) return sxStandardWriteProc(data, verb, position, size, stream);
      w->start = *position;
    }
    const char* bytes = static_cast<const char*>(data);
    w->bytes.insert(w->bytes.end(), bytes, bytes + *size);
  }
  *position += *size;
  return 0;
}

// The standard file proc of a save in progress on this stream gathers.
StreamIOProc* Gathering(StreamIOProc* proc, MemoryRef stream) {
  if (proc != &sxStandardWriteProc) return proc;
  for (GatheredWrite* w = gathered_writes; w; w = w->outer)
    if (w->stream == stream) return &GatheringWriteProc;
  return proc;
}

struct ElementLoop {
  StylerDocument* doc;
  MemoryRef working;
  const FileHandler* record;
  MemoryRef scratch;
  StreamIOProc* write_proc;
  StreamIOProc* data_proc;
  int32_t* position;
  MemoryRef stream;
  void* extra;
  int32_t* reported_size;
  int32_t info;
  int16_t error;
};

// A failure resumes with the registers it finds: these protected bodies use nothing after the resume but
// their answer (false), and their callers, whose frames the failure never entered, clean up.
__attribute__((noinline)) bool RunElementLoop(ElementLoop* loop, MemoryGlobals* mem) {
  NativeFailureFrame frame;
  if (!SX_PROTECT(mem, frame)) return false;
  FileWriteHandlerProc* handler = WriteHandlerOf(*loop->record);
  int32_t no_extra = 0;
  int16_t finished = 0;
  do {
    SetMemorySize(loop->scratch, 0);
    finished = handler(loop->doc, loop->record->key, loop->scratch, &loop->info, loop->extra ? loop->extra : &no_extra,
                       loop->reported_size);
    const int32_t size = GetByteSize(loop->scratch);
    if (size > 0) {
      const void* bytes = UseMemory(loop->scratch);
      loop->error = sxWriteElement(loop->doc, loop->record->key, bytes, size, loop->info, loop->write_proc,
                                   loop->data_proc, loop->position, loop->stream);
      UnuseMemory(loop->scratch);
      if (loop->error == kErrApplicationWriter)
        loop->error = sxFilterFileError(loop->doc, loop->working, loop->error, 1, loop->scratch);
    }
  } while (!finished && !loop->error);
  sxSuccess(mem);
  return true;
}

}  // namespace

// Only kErrApplicationWriter goes to the filter: a failed write is never dropped, even by a working list
// without key 22 (which forgives everything it is offered).
int16_t sxWriteHandlerElements(StylerDocument* doc, MemoryRef working, const FileHandler* record, MemoryRef scratch,
                               int32_t element_info, StreamIOProc* write_proc, int32_t* position, MemoryRef stream,
                               void* extra, int32_t* reported_size, int32_t* element_info_out) {
  StylerGlobals* g = doc->globals.get();
  MemoryGlobals* mem = g->mem_globals.get();
  const RefField own_list = g->file_handlers;
  if (working) g->file_handlers = working;
  *reported_size = 0;
  ElementLoop loop{doc,
                   working,
                   record,
                   scratch,
                   Gathering(write_proc ? write_proc : &sxStandardWriteProc, stream),
                   Gathering(write_proc ? write_proc : WriteProcOf(*record), stream),
                   position,
                   stream,
                   extra,
                   reported_size,
                   element_info,
                   0};
  const bool finished = RunElementLoop(&loop, mem);
  g->file_handlers = own_list;
  if (!finished) sxFailure(mem, mem->last_error, mem->failed_ref);
  if (element_info_out) *element_info_out = loop.info;
  return loop.error;
}

namespace {

// The blocks' text and line refs lie all over memory: while block b is saved, the ref headers of the
// next blocks are fetched (two ahead the ref's master pointer, one ahead the header it points to). The
// records are copied, not used: a use of the list would make the key handlers look for their blocks
// again (see BlockStarts).
void PrefetchBlockRefs(MemoryRef list, int32_t b, int16_t key) {
  const int32_t n = GetMemorySize(list);
  Textblock next;
  const auto ref_of = [&](int32_t i) {
    GetMemoryRecord(list, i, &next);
    return key == kKeyText ? next.text.get() : next.lines.get();
  };
  if (b + 2 < n)
    if (MemoryRef ref = ref_of(b + 2)) __builtin_prefetch(ref);
  if (b + 1 < n)
    if (MemoryRef ref = ref_of(b + 1)) __builtin_prefetch(HeaderOf(ref));
}

struct SaveJob {
  StylerDocument* doc;
  int32_t* position;
  const int16_t* keys;
  int16_t num_keys;
  StreamIOProc* write_proc;
  MemoryRef stream;
  int32_t element_info;
  MemoryRef working;
  MemoryRef scratch;
  int32_t total;
  GatheredWrite* gathered;
};

__attribute__((noinline)) bool RunSave(SaveJob* job, MemoryGlobals* mem) {
  NativeFailureFrame frame;
  if (!SX_PROTECT(mem, frame)) return false;
  StylerDocument* doc = job->doc;
  StylerGlobals* g = doc->globals.get();
  StreamIOProc* write_proc = job->write_proc;
  int32_t* position = job->position;
  MemoryRef stream = job->stream;
  if (!g->file_handlers) sxInitStandardHandlers(g);
  mem->current_memory_id = doc->memory_id;
  MemoryRef working = job->working = sxCopyHandlerList(g, job->keys, job->num_keys);
  if (!ListHasKey(g, working, kKeyLines)) doc->attributes |= kAttrSavingWithoutLines;
  const int32_t total = job->total = sxEstimateSaveSize(doc, working);
  ReportProgress(doc, kWaitSaving, 0, total);
  MemoryRef scratch = job->scratch = sxAllocateNewRef(mem, 1, 0, 256, 0);
  int32_t reported = 0, done = 0;
  const FileHandler signature = sxStandardHandlerRecord(kSignatureKey);
  RaiseIf(mem, sxWriteHandlerElements(doc, nullptr, &signature, scratch, 0, write_proc, position, stream, nullptr,
                                      &reported, nullptr));
  for (int32_t i = 0; i < GetMemorySize(working); i++) {
    FileHandler record;
    GetMemoryRecord(working, i, &record);
    if (record.key == kKeyText || record.key == kKeyLines) {
      for (int32_t b = 0; b < GetMemorySize(doc->textblocks.get()); b++) {
        Textblock block;
        GetMemoryRecord(doc->textblocks.get(), b, &block);
        // An empty block that shares its begin with the next one has no element of its own: elements
        // are found by their offset, and the offset names the block that holds the text there.
        if (b + 1 < GetMemorySize(doc->textblocks.get())) {
          Textblock next;
          GetMemoryRecord(doc->textblocks.get(), b + 1, &next);
          if (next.begin == block.begin) continue;
        }
        PrefetchBlockRefs(doc->textblocks.get(), b, record.key);
        RaiseIf(mem, sxWriteHandlerElements(doc, working, &record, scratch, block.begin, write_proc, position, stream,
                                            nullptr, &reported, nullptr));
        done = HeldBelow(done + reported, total);
        ReportProgress(doc, kWaitSaving, done, total);
      }
      reported = 0;
    } else if (record.key == kKeyExtraStructure) {
      MemoryRef extras = doc->sub_refs[kExtraStructuresSubRef].get();
      for (int32_t e = 0; extras && e < GetMemorySize(extras); e++) {
        GuestHandle* entry = static_cast<GuestHandle*>(UseMemoryRecordAt(extras, e, 0, 1));
        int16_t err = 0;
        if (*entry)
          err = sxWriteHandlerElements(doc, working, &record, scratch, -16 + e, write_proc, position, stream, entry,
                                       &reported, nullptr);
        UnuseMemory(extras);
        RaiseIf(mem, err);
      }
    } else {
      RaiseIf(mem, sxWriteHandlerElements(doc, working, &record, scratch,
                                          record.key == kKeyHeader ? job->element_info : 0, write_proc, position,
                                          stream, nullptr, &reported, nullptr));
    }
    done = HeldBelow(done + reported, total);
    ReportProgress(doc, kWaitSaving, done, total);
  }
  if (job->gathered) RaiseIf(mem, WriteGathered(job->gathered));
  DisposeMemory(scratch);
  job->scratch = nullptr;
  DisposeMemory(working);
  job->working = nullptr;
  doc->attributes &= ~kAttrSavingWithoutLines;
  mem->current_memory_id = mem->memory_id_counter;
  ReportProgress(doc, kWaitSaving, total, total);
  sxSuccess(mem);
  return true;
}

}  // namespace

int16_t sxSaveDoc(StylerRef ref, int32_t* position, const int16_t* keys, int16_t num_keys, StreamIOProc* write_proc,
                  MemoryRef stream, int32_t element_info) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return kErrNotADocument;
  MemoryGlobals* mem = doc->globals->mem_globals.get();
  doc->version = kStreamVersion;
  // A save nested in another's handler on the same stream starts after what the outer one holds.
  for (GatheredWrite* w = gathered_writes; w; w = w->outer)
    if (w->stream == stream) WriteGathered(w);
  GatheredWrite gathered;
  gathered.stream = stream;
  gathered.outer = gathered_writes;
  gathered_writes = &gathered;
  SaveJob job{doc, position, keys, num_keys, write_proc, stream, element_info, nullptr, nullptr, 0, &gathered};
  BlockStarts starts;
  BlockStarts* const outer_starts = stream_block_starts;
  stream_block_starts = &starts;
  const bool saved = RunSave(&job, mem);
  stream_block_starts = outer_starts;
  gathered_writes = gathered.outer;
  if (saved) {
    UnuseDocument(ref);
    return 0;
  }
  WriteGathered(&gathered);  // what the failed save wrote reaches the file as before; its error stands
  if (gathered.error) *position = gathered.failed_at;
  const int16_t error = mem->last_error;
  DisposeFailedMemoryOrNil(job.scratch);
  DisposeFailedMemoryOrNil(job.working);
  doc->attributes &= ~kAttrSavingWithoutLines;
  mem->current_memory_id = mem->memory_id_counter;
  ReportProgressAfterFailure(doc, kWaitSaving, job.total);
  UnuseAllMemory(mem, doc->memory_id);
  mem->last_error = error;
  return error;
}

int16_t sxTerminateFile(StylerRef ref, int32_t* position, StreamIOProc* write_proc, MemoryRef stream) {
  StylerDocument* doc = UseDocument(ref);
  if (!doc) return kErrNotADocument;
  uint8_t element[kElementHeaderSize + 6];
  sxMarkerElement(kEndKey, element);
  const int16_t err = sxWriteElement(doc, kEndKey, element + kElementHeaderSize, 6, kStreamVersion, write_proc,
                                     write_proc, position, stream);
  UnuseDocument(ref);
  return err;
}

}  // namespace textengine
