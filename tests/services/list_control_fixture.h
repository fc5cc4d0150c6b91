// A list control over a view of the test window, 10 pixels a row, for the list control's tests: its
// record and its row index as the object code reads them.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "macshim/memory/Memory.h"
#include "services/list_control.h"
#include "support/toolbox_window.h"
#include "win/debug_output.h"

namespace test {

class ListControlTest : public ToolboxWindowTest {
 protected:
  explicit ListControlTest(Rect view) : view_(view) {}
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    InitListControlGlobals();
    list = NewListControl(&view_, nullptr, Point{0, 0}, 0, window, 1, 0, 0, 1);
    ASSERT_NE(list, nullptr);
    Record().rowHeight = 10;
    Record().rowWidth = int16_t(view_.right - view_.left - 16);
  }
  void TearDown() override {
    DisposeListControl(list);
    DisposeHandle(list);
    services::ResetListControls();
    win::RecordDebugOutput(false);
    ToolboxWindowTest::TearDown();
  }

  ListControlRecord& Record() const { return *reinterpret_cast<ListControlRecord*>(list->get()); }
  Handle Index() const { return Record().cellData.get(); }
  // The index's words: the text handle, the rows' start offsets with their selection bits, the end offset.
  std::vector<uint32_t> Words() const {
    const uint32_t* words = reinterpret_cast<const uint32_t*>(Index()->get());
    return std::vector<uint32_t>(words, words + GetHandleSize(Index()) / 4);
  }

  ListControlHandle list = nullptr;

 private:
  Rect view_;
};

}  // namespace test
