#include "textengine/core/failure.h"

#include <cstdlib>

#include "win/trace.h"
#include "textengine/core/memory_internal.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace textengine {

void (*object_code_failure_proc)(MemoryGlobals* globals, FailureFrame* frame) = nullptr;

namespace {
constexpr uint32_t kNativeFrameMark = 0x4E415456;  // 'NATV'
constexpr uintptr_t kFrameCheckSalt = 0x5A3C96E1;

// A native frame carries the mark and a check word tied to its own address, so a stale or copied
// frame in object-code memory is never taken for one.
bool IsNativeFrame(const FailureFrame* frame) {
  return frame->native_mark == kNativeFrameMark &&
         reinterpret_cast<uintptr_t>(frame->jump_context[5]) == (reinterpret_cast<uintptr_t>(frame) ^ kFrameCheckSalt);
}

// The pool of native frames: a stack, deep enough for any nesting of protected sections.
constexpr int kNativeFrameDepth = 1024;
FailureFrame nativeFrames[kNativeFrameDepth];
int nativeFrameTop = 0;

[[noreturn]] void ResumeNativeFrame(FailureFrame* frame) {
  // The frames above the resumed one belong to functions the jump skips.
  nativeFrameTop = int(frame - nativeFrames) + 1;
#if defined(__SANITIZE_ADDRESS__)
  // The frames skipped by the jump never unpoison their stack; do it for them.
  __asan_handle_no_return();
#endif
  __builtin_longjmp(frame->jump_context, 1);
}
}  // namespace

NativeFailureFrame::NativeFailureFrame() {
  if (nativeFrameTop == kNativeFrameDepth) {
    Trace(TraceChannel::textengine, "text engine: protected sections nested deeper than %d", kNativeFrameDepth);
    std::abort();
  }
  frame_ = &nativeFrames[nativeFrameTop++];
}

NativeFailureFrame::~NativeFailureFrame() { nativeFrameTop = int(frame_ - nativeFrames); }

void ResetTextEngine() {
  nativeFrameTop = 0;
  object_code_failure_proc = nullptr;
  spill_free_list_busy = false;
}

void sxPushHandler(MemoryGlobals* globals, FailureFrame* frame) {
  frame->previous = globals->top_failure_frame;
  frame->native_mark = 0;
  globals->top_failure_frame = frame;
  globals->last_error = 0;
  globals->fail_extra_info = 0;
}

void sxPushNativeHandler(MemoryGlobals* globals, FailureFrame* frame) {
  sxPushHandler(globals, frame);
  frame->native_mark = kNativeFrameMark;
  frame->jump_context[5] = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(frame) ^ kFrameCheckSalt);
}

void sxFailureNoHandler(MemoryGlobals* globals) {
  if (globals->last_chance_proc) {
    globals->last_chance_proc(globals);
  } else {
    FatalProc fatal = globals->fatal_proc ? globals->fatal_proc : sxStandardFatalProc;
    fatal(kErrNoFailureFrame, 0);
  }
}

void sxFailure(MemoryGlobals* globals, int16_t error, MemoryRef failed_ref) {
  FailureFrame* frame = globals->top_failure_frame;
  if (!frame) {
    sxFailureNoHandler(globals);
    return;
  }
  globals->last_error = error;
  globals->failed_ref = failed_ref;
  globals->top_failure_frame = frame->previous;
  if (IsNativeFrame(frame)) ResumeNativeFrame(frame);
  if (object_code_failure_proc) {
    object_code_failure_proc(globals, frame);
  } else {
    sxFailureNoHandler(globals);
  }
}

void sxFailNIL(MemoryGlobals* globals, const void* pointer) {
  if (!pointer) sxFailure(globals, kErrOutOfMemory, nullptr);
}

void sxFailError(MemoryGlobals* globals, int16_t error) {
  if (error) sxFailure(globals, error, nullptr);
}

void sxFailBoolean(MemoryGlobals* globals, int16_t flag) {
  if (flag) sxFailure(globals, kErrFailedBoolean, nullptr);
}

void sxFailNotError(MemoryGlobals* globals, int16_t allowed_error, int16_t error) {
  if (error != 0 && error != allowed_error) sxFailure(globals, error, nullptr);
}

void sxSuccess(MemoryGlobals* globals) {
  FailureFrame* frame = globals->top_failure_frame;
  if (!frame) {
    sxFailureNoHandler(globals);
    return;
  }
  globals->top_failure_frame = frame->previous;
}

void sxSetFailInfo(MemoryGlobals* globals, int16_t error, int32_t failed_ref, int32_t extra_info) {
  globals->last_error = error;
  if (!globals->failed_ref) globals->failed_ref = reinterpret_cast<MemoryRef>(failed_ref);
  if (!globals->fail_extra_info) globals->fail_extra_info = extra_info;
}

int16_t sxMapOSError(int16_t os_error) {
  switch (os_error) {
    case 0: return 0;
    case -61:
    case -54: return -54;
    case -45: return -45;
    case -44: return -44;
    case -40:
    case -39: return -39;
    case -38: return -38;
    case -34:
    case -33: return -34;
    default: return -36;
  }
}

// An unprotected failure: nothing can be saved any more. The process ends without clean-up, as the
// Toolbox's ExitToShell would end it; the trace says why.
void sxStandardFatalProc(int16_t error, int32_t ignored) {
  Trace(TraceChannel::textengine, "Text engine: unrecoverable failure %d", error);
  std::_Exit(1);
}

}  // namespace textengine
