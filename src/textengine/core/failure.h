// Failure frames: the engine reports failures by a non-local exit to the newest protected section.
//
// A protected section looks like this (nothing may be kept in a plain local that is changed inside
// the section and read in the handler: mark such locals volatile, as with setjmp):
//
//   FailureFrame frame;
//   if (SX_PROTECT(globals, frame)) {
//     ... work that may fail ...
//     sxSuccess(globals);
//   } else {
//     ... free what was made, then sxFailure(globals, globals->last_error, globals->failed_ref)
//     or turn globals->last_error into a result ...
//   }
//
// A failure leaves the section by a non-local jump that runs no C++ destructor: a local made inside
// the section whose type has one (a std::string, a container, a smart pointer) would leak or be left
// half-done. Keep such objects outside the section. The tests' build runs
// scripts/check-protected-sections, which fails on a standard-library object declared inside one.
//
// The resume point is GCC's __builtin_setjmp buffer (five words), which fits the frame's 64-byte
// context; the error travels in last_error. Frames pushed here are marked as native: the object code
// pushes frames of its own through sxPushHandler, and a failure never resumes host code through one.
#pragma once
#include <cstddef>
#include <cstdint>

#include "textengine/core/memory.h"

namespace textengine {

#pragma pack(push, 2)
struct FailureFrame {
  GuestPtr<FailureFrame> previous;  // the frame below on the chain, 0 at the bottom
  uint32_t native_mark;             // kNativeFrameMark for frames pushed by SX_PROTECT
  void* jump_context[8];            // 64 bytes; words 0..4: the resume point; word 5: the frame's check word
};
#pragma pack(pop)
static_assert(sizeof(FailureFrame) == 72 && offsetof(FailureFrame, jump_context) == 8);

// Error codes raised by the engine itself (file and stream errors come from their own layers).
constexpr int16_t kErrOutOfMemory = -108;
constexpr int16_t kErrPurgeFreedTooLittle = 257;
constexpr int16_t kErrNoSpillFile = 258;
constexpr int16_t kErrNoFailureFrame = 522;
constexpr int16_t kErrFailedBoolean = 4096;

void sxPushHandler(MemoryGlobals* globals, FailureFrame* frame);
void sxPushNativeHandler(MemoryGlobals* globals, FailureFrame* frame);
// Resumes the newest frame with error; returns only when no frame is left and a last-chance
// procedure returned, or when the newest frame belongs to the object code (see below).
void sxFailure(MemoryGlobals* globals, int16_t error, MemoryRef failed_ref);
void sxFailNIL(MemoryGlobals* globals, const void* pointer);
void sxFailError(MemoryGlobals* globals, int16_t error);
void sxFailBoolean(MemoryGlobals* globals, int16_t flag);
void sxFailNotError(MemoryGlobals* globals, int16_t allowed_error, int16_t error);
void sxSuccess(MemoryGlobals* globals);
void sxSetFailInfo(MemoryGlobals* globals, int16_t error, int32_t failed_ref, int32_t extra_info);
int16_t sxMapOSError(int16_t os_error);
void sxStandardFatalProc(int16_t error, int32_t ignored);
// The path of a failure that finds no frame: the last-chance procedure, else the fatal procedure.
void sxFailureNoHandler(MemoryGlobals* globals);

// Called when a failure pops a frame that the object code pushed. The frame holds no resume point
// of the host; the bridge decides what such a failure does and installs this. Unset, the failure
// takes the no-frame path.
extern void (*object_code_failure_proc)(MemoryGlobals* globals, FailureFrame* frame);

// Clears the engine's process-wide state (tests start from it).
void ResetTextEngine();

// A native frame lives on the chain that the object code can walk, so it must lie in its window: it comes
// from a low static pool used as a stack, never from the C stack. The slot is given back when its owner
// returns; a failure that resumes a frame also gives back every frame above it (their owners were skipped).
class NativeFailureFrame {
 public:
  NativeFailureFrame();
  ~NativeFailureFrame();
  NativeFailureFrame(const NativeFailureFrame&) = delete;
  NativeFailureFrame& operator=(const NativeFailureFrame&) = delete;
  FailureFrame* get() const { return frame_; }

 private:
  FailureFrame* frame_;
};

// Pushes a native frame and marks its resume point; true on entry, false when a failure resumed here.
// `frame` is a NativeFailureFrame declared before the protected section.
#define SX_PROTECT(globals, frame) \
  (::textengine::sxPushNativeHandler((globals), (frame).get()), __builtin_setjmp((frame).get()->jump_context) == 0)

}  // namespace textengine
