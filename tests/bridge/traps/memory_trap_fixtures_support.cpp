// Arguments for the memory, resource and sound traps in the frame conformance test: real sizes and
// buffers where the defaults (addresses read as sizes) would ask for huge blocks or copies, and clean-ups
// that give back what a call made.
#include "bridge/traps/trap_fixtures.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"
#include "macshim/sound/Sound.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

char source[32] = "conformance bytes";
char destination[32];
Handle made = nullptr;

// After the call SP addresses the result slot.
Handle ResultHandle() { return reinterpret_cast<Handle>(vm::Read32(vm::SP)); }

std::vector<uint32_t> SizeSixteen() { return {16}; }

RegisterTrapFixture newHandle(375, {SizeSixteen, [] { DisposeHandle(ResultHandle()); }, ""});
RegisterTrapFixture newHandleClear(592, {SizeSixteen, [] { DisposeHandle(ResultHandle()); }, ""});
RegisterTrapFixture newPtr(394, {SizeSixteen, [] { DisposePtr(reinterpret_cast<Ptr>(ResultHandle())); }, ""});
RegisterTrapFixture ptrToHand(380, {[] {
                                      return std::vector<uint32_t>{vm::HostAddress(source), vm::HostAddress(&made), 8};
                                    },
                                    [] {
                                      DisposeHandle(made);
                                      made = nullptr;
                                    },
                                    ""});
RegisterTrapFixture blockMove(403, {[] {
                                      return std::vector<uint32_t>{vm::HostAddress(source), vm::HostAddress(destination),
                                                                   16};
                                    },
                                    nullptr, ""});
RegisterTrapFixture setResLoad(184, {nullptr, [] { SetResLoad(true); }, ""});
RegisterTrapFixture sndNewChannel(608, {nullptr, [] { macshim::ResetSound(); }, ""});

}  // namespace
}  // namespace bridge_test
