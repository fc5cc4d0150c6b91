// Arguments for the TextEdit traps in the frame conformance test: a live edit record for each call
// (given back after it), and text lengths that match their texts, since the default arguments would
// put addresses in those 32-bit slots.
#include "bridge/traps/trap_fixtures.h"
#include "macshim/memory/Memory.h"
#include "macshim/textedit/TextEdit.h"
#include "vm/machine_state.h"

namespace bridge_test {
namespace {

char text[] = "two words";
Rect box{0, 0, 20, 60};
TEHandle record = nullptr;

uint32_t Record() {
  record = TENew(&box, &box);
  TESetText(text, 9, record);
  return vm::HostAddress(record);
}
void DisposeRecord() {
  TEDispose(record);  // nothing for a record the trap disposed already
  record = nullptr;
}
using Values = std::vector<uint32_t>;
TrapFixture On(std::function<Values()> arguments) { return TrapFixture{std::move(arguments), DisposeRecord, ""}; }
TrapFixture RecordOnly() { return On([] { return Values{Record()}; }); }

const uint32_t kText = vm::HostAddress(text);
const uint32_t kBox = vm::HostAddress(&box);

RegisterTrapFixture teNew(351, {[] { return Values{kBox, kBox}; },
                                [] { TEDispose(reinterpret_cast<TEHandle>(static_cast<uintptr_t>(vm::Read32(vm::SP)))); },
                                ""});
RegisterTrapFixture teSetText(352, On([] { return Values{kText, 9, Record()}; }));
RegisterTrapFixture teDispose(354, RecordOnly());
RegisterTrapFixture teKey(355, On([] { return Values{'a', Record()}; }));
RegisterTrapFixture teCut(356, RecordOnly());
RegisterTrapFixture teCopy(357, RecordOnly());
RegisterTrapFixture tePaste(358, RecordOnly());
RegisterTrapFixture teDelete(359, RecordOnly());
RegisterTrapFixture teInsert(360, On([] { return Values{kText, 9, Record()}; }));
RegisterTrapFixture teSetSelect(361, On([] { return Values{0, 3, Record()}; }));
RegisterTrapFixture teSetAlignment(362, On([] { return Values{1, Record()}; }));
RegisterTrapFixture teClick(363, On([] { return Values{0, 1, Record()}; }));
RegisterTrapFixture teIdle(364, RecordOnly());
RegisterTrapFixture teActivate(365, RecordOnly());
RegisterTrapFixture teDeactivate(366, RecordOnly());
RegisterTrapFixture teUpdate(367, On([] { return Values{kBox, Record()}; }));
RegisterTrapFixture teTextBox(368, {[] { return Values{kText, 9, kBox, 0}; }, nullptr, ""});
RegisterTrapFixture teScroll(369, On([] { return Values{0, 10, Record()}; }));
RegisterTrapFixture teAutoView(370, On([] { return Values{1, Record()}; }));
RegisterTrapFixture teSelView(371, RecordOnly());
RegisterTrapFixture teCalText(372, RecordOnly());

}  // namespace
}  // namespace bridge_test
