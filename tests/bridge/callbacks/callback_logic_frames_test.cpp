// The bridge's routines through their callbacks' frames: type and creator (19), the card-number check
// (81), a low-memory global (7), the plain union (133), the marks menu (118) and the print loop (113),
// each reading its arguments in the object code's order and popping them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "bridge/callbacks/callback_fixture.h"
#include "macshim/memory/Memory.h"
#include "macshim/menus/Menus.h"
#include "macshim/printing/Printing.h"
#include "macshim/textedit/TextEdit.h"
#include "support/guest_memory.h"

namespace {

using bridge_test::Long;
using bridge_test::Word;

class CallbackLogicFrames : public bridge_test::CallbackTest {
 protected:
  static uint32_t Text(const std::string& text) { return GuestAddress(test::GuestBytes(text)); }
  static uint32_t Pascal(const std::string& text) { return Text(std::string(1, char(text.size())) + text); }
};

TEST_F(CallbackLogicFrames, ValuesComeBackInTheirResultSlots) {
  EXPECT_EQ(std::string(HostPointer<char>(Call(19, {Long(Pascal("Clients.DVX"))}))), "WQDBQJVW");
  EXPECT_EQ(Call(81, {Long(Text("79927398713"))}), 0u);
  EXPECT_EQ(Call(81, {Long(Text("79927398710"))}), 1u);
  const uint32_t ticks = Call(7, {Long(362)});
  EXPECT_NE(ticks, 0u);
  EXPECT_EQ(Call(7, {Long(362)}), ticks);
  EXPECT_EQ(Call(7, {Long(0)}), 0u);
  // A print loop on references that are no print objects fails with the settings' error.
  EXPECT_EQ(int32_t(Call(113, {Long(0), Long(0), Long(0), Long(3)})), kPMInvalidPrintSettings);
}

TEST_F(CallbackLogicFrames, RecordsAreReadAndWrittenWhereTheirArgumentsPoint) {
  auto* rects = reinterpret_cast<Rect*>(macshim::ArenaAllocClear(3 * sizeof(Rect)));
  rects[0] = {10, 20, 30, 40};
  rects[1] = {5, 25, 35, 38};
  Call(133, {Long(GuestAddress(&rects[0])), Long(GuestAddress(&rects[1])), Long(GuestAddress(&rects[2]))});
  EXPECT_EQ(rects[2].top, 5);
  EXPECT_EQ(rects[2].left, 20);
  EXPECT_EQ(rects[2].bottom, 35);
  EXPECT_EQ(rects[2].right, 40);

  const unsigned char title[] = "\x05Marks";
  MenuRef menu = NewMenu(300, title);
  MacInsertMenu(menu, 0);
  auto* record = test::GuestNew<TERec>();
  const std::string text = "//[--One--] //[--Two--]";
  Handle bytes = NewHandle(Size(text.size()));
  std::memcpy(*bytes, text.data(), text.size());
  record->hText = bytes;
  record->teLength = SInt16(text.size());
  auto* master = test::GuestNew<GuestPtr<TERec>>();
  *master = record;
  auto* offsets = static_cast<int16_t*>(macshim::ArenaAllocClear(8));
  Call(118, {Long(GuestAddress(master)), Word(300), Long(GuestAddress(offsets)), Long(2)});
  EXPECT_EQ(CountMenuItems(menu), 2);
  EXPECT_EQ(offsets[1], 12);
}

}  // namespace
