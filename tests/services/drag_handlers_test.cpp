// Drag and drop through hooks 28 and 29: scripted drags over a window answered by object code built
// with the code builder (the flavor types it is shown, the highlight it asks for, the bundle it is handed),
// refusals, an empty hook slot, flavors that cannot be read, and the current port kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/drag/Drag.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/windows/Windows.h"
#include "services/drag_handlers.h"
#include "support/code_builder.h"
#include "support/event_input.h"
#include "support/layers.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

using namespace services;
using test::CodeBuilder;
using test::Disp;
using test::R;
using test::kSPRegister;

namespace {

constexpr FlavorType kText = FourCharCode("TEXT");
constexpr FlavorType kStyle = FourCharCode("styl");
constexpr FlavorType kBase = FourCharCode("T000");

// What the object code's routines keep, at R5: hook 28's arguments, the rectangle address it answers
// and its calls; hook 29's handle and its calls.
struct HookCells {
  uint32_t window, point, types, count;
  uint32_t answer;
  uint32_t queries;
  uint32_t bundle;
  uint32_t drops;
};

class DragHandlers : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    // Scripted mouse steps come due on the test's own clock, so a busy machine cannot merge two of them.
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(100);
    vm::InitSharedVariables();
    uint8_t* data = test::DataArea();
    std::memset(data, 0, 1 << 16);
    cells = reinterpret_cast<HookCells*>(data);
    hookTable = reinterpret_cast<uint32_t*>(data + 0x100);
    answers = reinterpret_cast<Rect*>(data + 0x400);
    vm::SP = vm::HostAddress(data + (1 << 16) - 64);
    vm::RegisterFile[5] = vm::HostAddress(data);
    LoadRoutines();
    vm::SetShared32(vm::kVMHookTableAddress, vm::HostAddress(hookTable));
    ASSERT_EQ(InstallDragHandlers(), noErr);
    static unsigned char title[] = "\x01W";
    const Rect content{100, 100, 300, 400};
    window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), true, 0);
    answers[0] = Rect{10, 20, 50, 80};
    answers[1] = Rect{60, 20, 90, 80};
  }
  void TearDown() override {
    ShimTest_SetMemoryLimit(0);
    test::ResetLayers();
  }

  // Hook 28 keeps its arguments and answers cells->answer; hook 29 keeps the handle. Neither lies at
  // offset 0, which an empty slot holds.
  void LoadRoutines() {
    CodeBuilder code;
    auto query = code.NewLabel(), drop = code.NewLabel();
    code.Emit("RTN");
    code.Bind(query);
    for (int i = 0; i < 4; ++i)
      code.Emit("MOV", Disp(16 - 4 * i, kSPRegister), R(0)).Emit("MOV", R(0), Disp(4 * i, 5));
    code.Emit("MOV", Disp(offsetof(HookCells, answer), 5), R(0)).Emit("MOV", R(0), Disp(20, kSPRegister));
    code.Emit("INC", Disp(offsetof(HookCells, queries), 5));
    code.Op(vm::op::kFunctionEnd).Byte(0).Byte(16).Word(0);  // return and drop the four arguments
    code.Bind(drop);
    code.Emit("MOV", Disp(4, kSPRegister), R(0)).Emit("MOV", R(0), Disp(offsetof(HookCells, bundle), 5));
    code.Emit("INC", Disp(offsetof(HookCells, drops), 5));
    code.Op(vm::op::kFunctionEnd).Byte(0).Byte(4).Word(0);
    code.Load();
    hookTable[kDropQueryHook] = code.OffsetOf(query);
    hookTable[kDropHook] = code.OffsetOf(drop);
  }

  void Accept(int answer) { cells->answer = vm::HostAddress(&answers[answer]); }

  // The button goes down at global `start`, moves through `path` and goes up at its end; the drag
  // follows it.
  OSErr ScriptedDrag(DragRef drag, Point start, std::initializer_list<Point> path) {
    test::ScriptMousePress(start, path);
    return TrackDrag(drag, nullptr, nullptr);
  }
  static DragRef NewTextDrag(std::initializer_list<std::pair<DragItemRef, std::pair<FlavorType, std::string>>> flavors) {
    DragRef drag = 0;
    EXPECT_EQ(NewDrag(&drag), noErr);
    for (const auto& [item, flavor] : flavors)
      EXPECT_EQ(AddDragItemFlavor(drag, item, flavor.first, flavor.second.data(), Size(flavor.second.size()), 0), noErr);
    return drag;
  }
  std::vector<uint32_t> TypesShown() const {
    const uint32_t* types = reinterpret_cast<const uint32_t*>(vm::HostPtr(cells->types));
    return std::vector<uint32_t>(types, types + cells->count);
  }
  // The bundle hook 29 received, as bytes.
  std::string Bundle() const {
    Handle h = reinterpret_cast<Handle>(vm::HostPtr(cells->bundle));
    return std::string(h->get(), size_t(GetHandleSize(h)));
  }
  static uint32_t Le32(const std::string& bytes, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[at + size_t(i)]);
    return v;
  }

  test::VirtualEventClock clock{100};
  HookCells* cells = nullptr;
  uint32_t* hookTable = nullptr;
  Rect* answers = nullptr;
  WindowPtr window = nullptr;
  static constexpr Point kStart{120, 150}, kVia{140, 170}, kEnd{160, 190};  // v, h inside the window
};

TEST_F(DragHandlers, Hook28SeesTheWindowTheLocalMouseAndTheDistinctTypes) {
  DragRef drag = NewTextDrag({{1, {kText, "a"}}, {2, {kText, "b"}}, {2, {kStyle, "s"}}});
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), dragNotAcceptedErr) << "hook 28 refused";
  EXPECT_GT(cells->queries, 0u);
  EXPECT_EQ(cells->window, GuestAddress(window));
  Point local;
  std::memcpy(&local, &cells->point, 4);
  EXPECT_EQ(local.h, kEnd.h - 100);
  EXPECT_EQ(local.v, kEnd.v - 100);
  EXPECT_EQ(cells->types, GuestAddress(DragFlavorTypes.types));
  EXPECT_EQ(TypesShown(), (std::vector<uint32_t>{kText, kStyle})) << "'TEXT' of two items listed once";
  EXPECT_EQ(cells->drops, 0u);

  DragRef many = 0;
  NewDrag(&many);
  for (uint32_t i = 0; i < 45; ++i) AddDragItemFlavor(many, 1 + i % 2, kBase + i, "x", 1, 0);
  ScriptedDrag(many, kStart, {kEnd});
  ASSERT_EQ(cells->count, kMostDragFlavorTypes);
  for (uint32_t i = 0; i < kMostDragFlavorTypes; ++i) {
    // Item 1 holds the even ones, item 2 the odd ones: item order first, then flavor order.
    const uint32_t expected = i < 23 ? kBase + 2 * i : kBase + 2 * (i - 23) + 1;
    EXPECT_EQ(TypesShown()[i], expected) << i;
  }
}

TEST_F(DragHandlers, TheSameRectangleIsHighlightedOnceAndANewOneMovesIt) {
  DragRef drag = NewTextDrag({{1, {kText, "a"}}});
  Accept(0);
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kVia, kEnd}), noErr);
  EXPECT_GT(cells->queries, 2u);
  const auto& calls = macshim::DragHiliteCalls();
  ASSERT_EQ(calls.size(), 2u) << "shown once, hidden when the drag left after the drop";
  EXPECT_TRUE(calls[0].shown);
  EXPECT_EQ(calls[0].box.top, 10);
  EXPECT_EQ(calls[0].box.right, 80);
  EXPECT_FALSE(calls[1].shown);

  // Step by step: the highlight's pixels, and the window as it was once it moves and goes.
  GrafPtr port = reinterpret_cast<GrafPtr>(GetWindowPort(window));
  const UInt32 before = macshim::PortPixel(port, 20, 10);
  DragRef steps = NewTextDrag({{1, {kText, "a"}}});
  macshim::MoveMouseTo(kStart);
  SetPortWindowPort(window);  // a drag no tracking has taken over a window highlights in the current port
  DragTrackingHandler(kDragTrackingEnterWindow, window, nullptr, steps);
  DragTrackingHandler(kDragTrackingInWindow, window, nullptr, steps);
  EXPECT_NE(macshim::PortPixel(port, 20, 10), before) << "the ring inside the rectangle";
  EXPECT_EQ(macshim::PortPixel(port, 22, 12), before) << "2 pixels wide";
  Accept(1);
  DragTrackingHandler(kDragTrackingInWindow, window, nullptr, steps);
  EXPECT_EQ(macshim::PortPixel(port, 20, 10), before) << "the old place put back";
  EXPECT_NE(macshim::PortPixel(port, 20, 60), before);
  DragTrackingHandler(kDragTrackingLeaveWindow, window, nullptr, steps);
  EXPECT_EQ(macshim::PortPixel(port, 20, 60), before);
  EXPECT_EQ(calls.size(), 2u + 4u) << "show, hide and show on the move, hide on leaving";
  EXPECT_EQ(DragAccepted, 0);
}

TEST_F(DragHandlers, TheDropHandsHook29ABundleOfPaddedRecords) {
  DragRef drag = NewTextDrag({{1, {kText, "hello"}}, {2, {kText, "ab"}}, {2, {kStyle, "wxyz"}}});
  Accept(0);
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), noErr);
  ASSERT_EQ(cells->drops, 1u);
  const std::string bundle = Bundle();
  ASSERT_EQ(bundle.size(), 4u + (12 + 6) + (12 + 2) + (12 + 4));
  EXPECT_EQ(Le32(bundle, 0), 3u);
  struct Record {
    size_t at;
    uint32_t item, type, size;
    std::string data;
  } records[] = {{4, 1, kText, 5, std::string("hello\0", 6)}, {22, 2, kText, 2, "ab"}, {36, 2, kStyle, 4, "wxyz"}};
  for (const Record& r : records) {
    EXPECT_EQ(Le32(bundle, r.at), r.item);
    EXPECT_EQ(Le32(bundle, r.at + 4), r.type);
    EXPECT_EQ(Le32(bundle, r.at + 8), r.size) << "the size before padding";
    EXPECT_EQ(bundle.substr(r.at + 12, r.data.size()), r.data);
  }
  EXPECT_EQ(DragAccepted, 0) << "the drag left the window after the drop";
}

TEST_F(DragHandlers, AFlavorThatCannotBeReadIsLeftOutAndTheCountMatches) {
  DragRef drag = NewTextDrag({{1, {kText, "abc"}}, {2, {kText, std::string(100000, 'b')}}, {3, {kStyle, "s"}}});
  ASSERT_EQ(macshim::SetFlavorDataFailure(drag, 1, kText, cantGetFlavorErr), noErr);
  ShimTest_SetMemoryLimit(60000);  // the 100,000-byte block cannot be had
  Accept(0);
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), noErr);
  ShimTest_SetMemoryLimit(0);
  const std::string bundle = Bundle();
  EXPECT_EQ(Le32(bundle, 0), 1u);
  ASSERT_EQ(bundle.size(), 4u + 12 + 2);
  EXPECT_EQ(Le32(bundle, 4), 3u);
  EXPECT_EQ(Le32(bundle, 8), kStyle);
}

TEST_F(DragHandlers, ADropWithoutACurrentAcceptanceIsRefused) {
  DragRef drag = NewTextDrag({{1, {kText, "a"}}});
  cells->answer = 0;
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), dragNotAcceptedErr) << "refused by hook 28";
  // Accepted, then refused on a later step.
  Accept(0);
  DragTrackingHandler(kDragTrackingEnterWindow, window, nullptr, drag);
  DragTrackingHandler(kDragTrackingInWindow, window, nullptr, drag);
  EXPECT_EQ(DragAccepted, 1);
  cells->answer = 0;
  DragTrackingHandler(kDragTrackingInWindow, window, nullptr, drag);
  EXPECT_EQ(DragReceiveHandler(window, nullptr, drag), dragNotAcceptedErr);
  // Accepted, left and entered again.
  Accept(0);
  DragTrackingHandler(kDragTrackingInWindow, window, nullptr, drag);
  DragTrackingHandler(kDragTrackingLeaveWindow, window, nullptr, drag);
  DragTrackingHandler(kDragTrackingEnterWindow, window, nullptr, drag);
  EXPECT_EQ(DragReceiveHandler(window, nullptr, drag), dragNotAcceptedErr);
  EXPECT_EQ(cells->drops, 0u);
}

TEST_F(DragHandlers, AnEmptySlotIsNotCalled) {
  DragRef drag = NewTextDrag({{1, {kText, "a"}}});
  Accept(0);
  hookTable[kDropQueryHook] = 0;
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), dragNotAcceptedErr);
  EXPECT_EQ(cells->queries, 0u);
  EXPECT_TRUE(macshim::DragHiliteCalls().empty());
  LoadRoutines();
  hookTable[kDropHook] = 0;
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), dragNotAcceptedErr) << "accepted, but nobody takes the drop";
  EXPECT_GT(cells->queries, 0u);
  EXPECT_EQ(cells->drops, 0u);
  vm::SetShared32(vm::kVMHookTableAddress, 0);
  cells->queries = 0;
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kEnd}), dragNotAcceptedErr);
  EXPECT_EQ(cells->queries, 0u);
}

TEST_F(DragHandlers, TheCurrentPortIsTheSameAfterADrag) {
  GuestPtr<CGrafPort> world = nullptr;
  Rect bounds{0, 0, 8, 8};
  ASSERT_EQ(NewGWorld(&world, 32, &bounds, nullptr, nullptr, 0), noErr);
  SetGWorld(world, nullptr);
  DragRef drag = NewTextDrag({{1, {kText, "a"}}});
  Accept(0);
  EXPECT_EQ(ScriptedDrag(drag, kStart, {kVia, kEnd}), noErr);
  GuestPtr<GrafPort> now;
  GetPort(&now);
  EXPECT_EQ(now.get(), reinterpret_cast<GrafPtr>(world.get()));
  SetPortWindowPort(window);
  DisposeGWorld(world);
}

TEST_F(DragHandlers, InstallingTwiceReportsTheFirstFailure) {
  EXPECT_EQ(InstallDragHandlers(), duplicateHandlerErr);
  macshim::ResetDrag();
  EXPECT_EQ(InstallDragHandlers(), noErr);
}

}  // namespace
