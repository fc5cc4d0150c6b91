// Arguments and clean-ups for the QuickDraw traps in the frame conformance test: a port set from the
// default arguments is no real port, so SetPort's clean-up puts "no port" back; made records are
// given back, and a picture or polygon left open is closed.
#include "bridge/traps/trap_fixtures.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Icons.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

// After the call SP addresses the result slot.
Handle ResultHandle() { return reinterpret_cast<Handle>(static_cast<uintptr_t>(vm::Read32(vm::SP))); }

RegisterTrapFixture setPort(9, {nullptr, [] { MacSetPort(nullptr); }, ""});
RegisterTrapFixture getCCursor(31, {nullptr, [] { DisposeHandle(ResultHandle()); }, ""});
RegisterTrapFixture newPixMap(144, {nullptr, [] { DisposePixMap(reinterpret_cast<PixMapHandle>(ResultHandle())); }, ""});
RegisterTrapFixture newPixPat(147, {nullptr, [] { DisposePixPat(reinterpret_cast<PixPatHandle>(ResultHandle())); }, ""});
RegisterTrapFixture openPicture(119, {nullptr, [] {
  ClosePicture();
  KillPicture(reinterpret_cast<PicHandle>(ResultHandle()));
}, ""});
RegisterTrapFixture openPoly(124, {nullptr, [] {
  ClosePoly();
  KillPoly(reinterpret_cast<PolyHandle>(ResultHandle()));
}, ""});
RegisterTrapFixture getCIcon(593, {nullptr, [] { DisposeCIcon(reinterpret_cast<CIconHandle>(ResultHandle())); }, ""});
RegisterTrapFixture getPixPat(856, {nullptr, [] { DisposePixPat(reinterpret_cast<PixPatHandle>(ResultHandle())); }, ""});

}  // namespace
}  // namespace bridge_test
