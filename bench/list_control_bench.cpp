// The list control: rows appended one by one with their texts, then the update of a 40-row view, against
// the Toolbox List Manager doing LAddRow, LSetCell and LUpdate on the same texts in the same run (the
// target: no slower). The List Manager holds at most 32,767 bytes of cells, so the two are compared on
// the first 1,000 rows; the list control's time for all 32,767 rows is shown beside.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "macshim/LayerReset.h"
#include "macshim/lists/Lists.h"
#include "macshim/memory/Memory.h"
#include "macshim/windows/Windows.h"
#include "rate.h"
#include "services/list_control.h"

namespace {

constexpr int kRows = 32767, kComparedRows = 1000;
constexpr int16_t kRowHeight = 12, kViewRows = 40;
const Rect kView{0, 0, kRowHeight * kViewRows, 300};

std::vector<std::string> Texts() {
  std::vector<std::string> texts;
  for (int i = 0; i < kRows; ++i) texts.push_back("Customer " + std::to_string(i * 7919 % 100000) + ", Springfield");
  return texts;
}

constexpr int kRounds = 3;

// Seconds to fill a fresh list control with `rows` rows (drawing off, as the application fills it) and
// the seconds of one update of its view scrolled a page down; the list is disposed of afterwards.
void ListControlRound(WindowPtr window, const std::vector<std::string>& texts, int rows, double* fill, double* update,
                      bool* right) {
  ListControlHandle list = NewListControl(&kView, nullptr, Point{0, 0}, 0, window, 0, 0, 0, 1);
  auto& record = *reinterpret_cast<ListControlRecord*>(list->get());
  record.rowHeight = kRowHeight;
  record.rowWidth = 284;
  const bench::Clock::time_point start = bench::Clock::now();
  for (int i = 0; i < rows; ++i) {
    const int16_t row = InsertListRows(1, kListMaxRows, list);
    SetListCell(texts[size_t(i)].data(), int16_t(texts[size_t(i)].size()), Point{row, 0}, list);
  }
  *fill = std::min(*fill, bench::Seconds(start));
  SetListDrawing(1, list);
  ScrollListPart(list, kListPageDown);
  if (update) *update = std::min(*update, 1.0 / bench::Rate([&](int) { UpdateListControl(nullptr, list); }));
  int16_t length = 0;
  *right &= record.rowCount == rows && GetListCellData(list, int16_t(rows - 1), &length) &&
            length == int16_t(texts[size_t(rows - 1)].size());
  DisposeListControl(list);
  DisposeHandle(list);
}

void ListManagerRound(WindowPtr window, const std::vector<std::string>& texts, double* fill, double* update) {
  const ListBounds bounds{0, 0, 0, 1};
  ListHandle list = LNew(&kView, &bounds, Point{kRowHeight, 284}, 0, window, false, false, false, true);
  const bench::Clock::time_point start = bench::Clock::now();
  for (int i = 0; i < kComparedRows; ++i) {
    const int16_t row = LAddRow(1, kListMaxRows, list);
    LSetCell(texts[size_t(i)].data(), int16_t(texts[size_t(i)].size()), Cell{row, 0}, list);
  }
  *fill = std::min(*fill, bench::Seconds(start));
  LSetDrawingMode(true, list);
  LScroll(0, kViewRows, list);
  *update = std::min(*update, 1.0 / bench::Rate([&](int) { LUpdate(nullptr, list); }));
  LDispose(list);
}

}  // namespace

int main() {
  macshim::ResetLayer();
  InitListControlGlobals();
  static unsigned char title[] = "\x05" "Bench";
  const Rect content{40, 40, 40 + kRowHeight * kViewRows + 20, 360};
  WindowPtr window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
  MacSetPort(window);
  const std::vector<std::string> texts = Texts();

  double fillOurs = 1e9, fillTheirs = 1e9, fillAll = 1e9, updateOurs = 1e9, updateTheirs = 1e9;
  bool right = true;
  for (int round = 0; round < kRounds; ++round) {
    ListControlRound(window, texts, kComparedRows, &fillOurs, &updateOurs, &right);
    ListManagerRound(window, texts, &fillTheirs, &updateTheirs);
    ListControlRound(window, texts, kRows, &fillAll, nullptr, &right);
  }

  std::printf("list control: %d rows appended with their texts (best of %d)\n", kComparedRows, kRounds);
  std::printf("  Toolbox List Manager  %8.2f ms\n", fillTheirs * 1000);
  std::printf("  host list control     %8.2f ms   %.2f of the List Manager's time (target <= 1)\n", fillOurs * 1000,
              fillOurs / fillTheirs);
  std::printf("  host list control, all %d rows   %8.2f ms\n", kRows, fillAll * 1000);
  std::printf("update of a %d-row view\n", kViewRows);
  std::printf("  Toolbox List Manager  %8.3f ms\n", updateTheirs * 1000);
  std::printf("  host list control     %8.3f ms   %.2f of the List Manager's time (target <= 1)\n", updateOurs * 1000,
              updateOurs / updateTheirs);
  if (!right) std::printf("list control: the rows came out wrong\n");
  return right ? 0 : 1;
}
