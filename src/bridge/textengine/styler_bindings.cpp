// The text-engine call bindings: one per row of engine_calls.def, the written-out ones below, and the
// object code's failure frames.
#include <cstring>

#include "bridge/textengine/styler_table.h"
#include "host/startup/startup.h"
#include "vm/native_dispatch.h"
#include "vm/shared_variables.h"
#include "win/trace.h"

namespace bridge {

// Carries the object code's numbered calls into the text engine and brings failures back out. A
// binding reads its arguments from the machine's stack, calls its target through Target, where a
// test's fake can stand in, and then pops the frame. RunBinding wraps this to count nesting depth
// and to catch an ObjectCodeFailure. Call 247 stores a resume state in a failure frame;
// ObjectCodeFrameFailed later throws that state, and the binding of the failing call puts it back
// into the machine. InstallStylerCallHandlers has to run before the object code makes its first
// call.
StylerTargetFake stylerTargetFake = nullptr;
int stylerBindingDepth = 0;

void ResetStylerCalls() {
  stylerTargetFake = nullptr;
  stylerBindingDepth = 0;
  ResetEngineGlue();
}

}  // namespace bridge

// ---- The rows that forward ----------------------------------------------------------------------------
#define CALL(number, name, binding, slots, result, target) \
  void styler::binding##Call() { ::bridge::Bind<frames::binding, ::target>(#target); }
// The true argument lets the target's result be discarded: Forward then insists on a target that
// returns something and a frame without a result slot.
#define DROP(number, name, binding, slots, target) \
  void styler::binding##Call() { ::bridge::Bind<frames::binding, ::target, true>(#target); }
#include "bridge/textengine/engine_calls.def"

// ---- The bindings written out --------------------------------------------------------------------------
namespace styler {

using bridge::RunBinding;
using bridge::detail::Target;
using namespace textengine;

namespace {
// A machine address is used as a native one, widened with no offset, so 0 becomes nil.
MemoryGlobals* MemoryGlobalsAt(uint32_t address) { return reinterpret_cast<MemoryGlobals*>(uintptr_t(address)); }
template <class T>
T* PointerAt(uint32_t address) {
  return reinterpret_cast<T*>(uintptr_t(address));
}
const Target<&textengine::sxFailure> failure{"textengine::sxFailure"};
}  // namespace

void sxFailNILCall() {
  RunBinding([] {
    auto [globals, pointer] = frames::sxFailNIL::Arguments();
    // When the failure resumes the object code, the exception skips Return; the stack is still
    // right because SP comes from the failure frame. Under a test's fake the call comes back and
    // Return pops as usual.
    if (pointer == 0) failure(MemoryGlobalsAt(globals), kErrOutOfMemory, nullptr);
    frames::sxFailNIL::Return();
  });
}

void sxFailErrorCall() {
  RunBinding([] {
    auto [globals, error] = frames::sxFailError::Arguments();
    // The error is taken as signed 16 bits: a slot of FFFF reports -1.
    if (error != 0) failure(MemoryGlobalsAt(globals), int16_t(error), nullptr);
    frames::sxFailError::Return();
  });
}

void sxFailBooleanCall() {
  RunBinding([] {
    auto [globals, flag] = frames::sxFailBoolean::Arguments();
    // A true flag is the failing case: 1 raises the error, 0 passes.
    if (flag != 0) failure(MemoryGlobalsAt(globals), kErrFailedBoolean, nullptr);
    frames::sxFailBoolean::Return();
  });
}

void sxSetFailInfoCall() {
  RunBinding([] {
    auto [globals, error, info] = frames::sxSetFailInfo::Arguments();
    Target<&textengine::sxSetFailInfo>{"textengine::sxSetFailInfo"}(MemoryGlobalsAt(globals), int16_t(error),
                                                                    int32_t(info), int32_t(info));
    frames::sxSetFailInfo::Return();
  });
}

void MemoryAllocCall() {
  RunBinding([] {
    auto [globals, rec_size, count, extend] = frames::MemoryAlloc::Arguments();
    // The target takes five parameters and the frame has four slots, which Bind would refuse; the
    // fifth is fixed at 0 here.
    frames::MemoryAlloc::Return(Target<&textengine::sxAllocateNewRef>{"textengine::sxAllocateNewRef"}(
        MemoryGlobalsAt(globals), int16_t(rec_size), int32_t(count), int16_t(extend), 0));
  });
}

void MemoryCopyCall() {
  RunBinding([] {
    auto [source, target, unused] = frames::MemoryCopy::Arguments();
    Target<&textengine::MemoryCopy>{"textengine::MemoryCopy"}(PointerAt<GuestPtr<char>>(source),
                                                              PointerAt<GuestPtr<char>>(target));
    frames::MemoryCopy::Return();
  });
}

void ShapeToRgnCall() {
  RunBinding([] {
    auto [shape, h, v, factor, region] = frames::ShapeToRgn::Arguments();
    Target<&textengine::ShapeToRgn>{"textengine::ShapeToRgn"}(PointerAt<GuestPtr<char>>(shape), int32_t(h),
                                                              int32_t(v), PointerAt<const ScaleFactor>(factor), 0,
                                                              nullptr, reinterpret_cast<RgnHandle>(uintptr_t(region)));
    frames::ShapeToRgn::Return();
  });
}

// The slot holds the address of a MemoryRef; the ref's header names its memory globals.
void MemoryAddToListCall() {
  RunBinding([] {
    auto [slot] = frames::MemoryAddToList::Arguments();
    auto* ref = PointerAt<MemoryRef>(slot);
    // The globals are found through *ref before the target runs, so the slot must already hold a
    // valid ref.
    Target<&textengine::MemoryAddToList>{"textengine::MemoryAddToList"}(GetGlobalsFromRef(*ref), ref);
    frames::MemoryAddToList::Return();
  });
}

// Links the object code's frame and keeps the machine's resume state in it: PC after this instruction,
// SP after the pop, R0-R6, the binding depth, and a check word tied to the frame's address. R0 := 0, as
// a set-up returns; a failure resumes here with R0 = the error.
void sxPushHandlerCall() {
  RunBinding([] {
    auto [globals, address] = frames::sxPushHandler::Arguments();
    auto* frame = PointerAt<FailureFrame>(address);
    Target<&textengine::sxPushHandler>{"textengine::sxPushHandler"}(MemoryGlobalsAt(globals), frame);
    // Popping comes before the state is saved, so that the saved SP is the one the object code has
    // after the call.
    frames::sxPushHandler::Return();
    // A fake links no frame, so the memory at address and R0 stay untouched.
    if (bridge::stylerTargetFake) return;
    frame->native_mark = bridge::kObjectCodeFrameMark;
    uint32_t state[11];
    state[0] = vm::PC;
    state[1] = vm::SP;
    for (int r = 0; r < 7; ++r) state[2 + r] = vm::RegisterFile[r];
    // RunBinding has already counted this binding: a push from the outermost run stores 1, and a
    // later failing call from that same run also finds 1.
    state[9] = uint32_t(bridge::stylerBindingDepth);
    state[10] = 0;
    // FrameCheck reads the ten state words out of the frame, so they must be stored before the
    // check is computed; the second copy adds the check as word 10.
    std::memcpy(frame->jump_context, state, sizeof state);
    state[10] = bridge::FrameCheck(frame);
    std::memcpy(frame->jump_context, state, sizeof state);
    vm::RegisterFile[0] = 0;
  });
}

}  // namespace styler

namespace bridge {

namespace {
constexpr uint32_t kFrameCheckSalt = 0x3C5A96E7;
}

uint32_t FrameCheck(const textengine::FailureFrame* frame) {
  uint32_t state[10];
  std::memcpy(state, frame->jump_context, sizeof state);
  // Mixing in the address makes a frame's bytes copied elsewhere fail the check.
  uint32_t check = GuestAddress(frame) ^ kFrameCheckSalt;
  for (uint32_t word : state) check = (check ^ word) * 0x01000193u;
  return check;
}

bool IsObjectCodeFrame(const textengine::FailureFrame* frame) {
  if (frame->native_mark != kObjectCodeFrameMark) return false;
  uint32_t check;
  // The check word follows ten 4-byte words, hence offset 40.
  std::memcpy(&check, reinterpret_cast<const uint8_t*>(frame->jump_context) + 40, 4);
  return check == FrameCheck(frame);
}

void ObjectCodeFrameFailed(textengine::MemoryGlobals* globals, textengine::FailureFrame* frame) {
  uint32_t state[10];
  std::memcpy(state, frame->jump_context, sizeof state);
  const bool ours = IsObjectCodeFrame(frame);
  // With a frame pushed at depth 1 and a failure at depth 2, a throw would stop at the inner
  // binding and load the outer run's registers into the inner run, so only equal depths resume.
  if (ours && stylerBindingDepth > 0 && int(state[9]) == stylerBindingDepth) {
    ObjectCodeFailure failure{state[0], state[1], {}, globals->last_error};
    std::memcpy(failure.registers, state + 2, sizeof failure.registers);
    throw failure;
  }
  Trace(TraceChannel::textengine,
        "text engine: failure %d met the object code's failure frame %08X %s; the program ends",
        int(globals->last_error), unsigned(GuestAddress(frame)),
        ours ? "of another nested run" : "that holds no resume state");
  textengine::FatalProc fatal = globals->fatal_proc ? globals->fatal_proc : textengine::sxStandardFatalProc;
  fatal(globals->last_error, 0);
}

namespace detail {
void ResumeObjectCode(const ObjectCodeFailure& failure) {
  vm::PC = failure.pc;
  vm::SP = failure.sp;
  for (int r = 0; r < 7; ++r) vm::RegisterFile[r] = failure.registers[r];
  // This must follow the loop, which has just restored the old R0. The error is sign-extended:
  // -108 becomes FFFFFF94.
  vm::RegisterFile[0] = uint32_t(int32_t(failure.error));
}
}  // namespace detail

// The empty first entry lets a call's number serve as its index.
const StylerCallHandler StylerCallHandlers[kStylerCallCount + 1] = {
    nullptr,
#define CALL(number, name, binding, slots, result, target) &styler::binding##Call,
#define DROP(number, name, binding, slots, target) &styler::binding##Call,
#define OWN(number, name, binding, slots, result) &styler::binding##Call,
#include "bridge/textengine/engine_calls.def"
};

const StylerCallNameEntry StylerCallNames[kStylerCallCount + 1] = {
#define STYLER_ROW(number, name) {number, name},
#include "bridge/textengine/engine_calls.def"
    {0, nullptr},
};

const char* FindStylerCallName(int32_t number) {
  if (number < 1 || number > kStylerCallCount) return nullptr;
  return StylerCallTable[number].name;
}

namespace {
// Start-up's step: the engine's two globals into the cells of shared variables 4 and 3.
int16_t SetUpEngine(uint32_t memory_cell, uint32_t globals_cell) {
  return sxSetUp(reinterpret_cast<GuestPtr<MemoryGlobals>*>(uintptr_t(memory_cell)),
                 reinterpret_cast<GuestPtr<StylerGlobals>*>(uintptr_t(globals_cell)));
}
}  // namespace

void InstallStylerCallHandlers() {
  // Static storage keeps the name array alive after this function returns, since the dispatcher
  // receives a pointer to it.
  static constexpr auto kNames = NameColumn(StylerCallTable);
  vm::InstallStylerCallHandlers(StylerCallHandlers, kNames.data(), kStylerCallCount + 1);
  textengine::object_code_failure_proc = &ObjectCodeFrameFailed;
  host::EngineSetUp = &SetUpEngine;
}

}  // namespace bridge
