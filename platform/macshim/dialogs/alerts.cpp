// Alerts without a screen: the text goes to standard error and into a record, the answer comes from a
// scripted queue or is the default item. Nothing here ever waits.
#include <deque>
#include <map>
#include <unistd.h>

#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"

namespace macshim {
namespace {

// Answers alert calls from state kept in memory. ParamText fills the four parameter texts; each
// alert call builds its text from them, takes a queued answer if there is one, echoes the text and
// adds a record. The alert functions differ only in the kind they record, and their filter
// argument is ignored.
constexpr SInt16 kDefaultItem = 1;

struct DialogState {
  std::string params[4];
  std::vector<ShownAlert> shown;
  std::deque<SInt16> answers;
  std::map<SInt16, std::string> templates;
  bool echo = true;
};

// Built on first use, so calls made during static initialisation elsewhere find it ready.
DialogState& State() {
  static DialogState state;
  return state;
}

// The first byte is the length: 3, 'a', 'b', 'c' gives "abc". Nil gives an empty string, so a nil
// argument to ParamText clears that text.
std::string FromPascal(ConstStr255Param text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

// Replaces ^0..^3 by the parameter texts, as the Dialog Manager does in static text items.
std::string Substitute(const std::string& pattern, const std::string (&params)[4]) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '^' && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '3') {
      out += params[pattern[i + 1] - '0'];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string AlertText(SInt16 alertID, const std::string (&params)[4]) {
  auto found = State().templates.find(alertID);
  // A template wins even when it is empty. Without one the non-empty parameter texts are joined by
  // blanks: "Disk", "", "full" gives "Disk full".
  if (found != State().templates.end()) return Substitute(found->second, params);
  std::string text;
  for (const std::string& p : params) {
    if (p.empty()) continue;
    if (!text.empty()) text += ' ';
    text += p;
  }
  return text;
}

void Echo(const std::string& line) {
  // One write keeps the line whole; there is no stdio buffer to lose if the process ends abruptly.
  const char* p = line.data();
  size_t left = line.size();
  while (left > 0) {
    // A write may take only part of the line, so the loop goes on with the rest; an error drops
    // what is left.
    ssize_t n = write(2, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
}

SInt16 ShowAlert(AlertKind kind, SInt16 alertID) {
  DialogState& state = State();
  ShownAlert shown{kind, alertID, AlertText(alertID, state.params), {}, kDefaultItem};
  // Copied, so a later ParamText does not alter the record.
  for (int i = 0; i < 4; ++i) shown.params[i] = state.params[i];
  if (!state.answers.empty()) {
    shown.itemHit = state.answers.front();
    state.answers.pop_front();
  }
  if (state.echo) Echo("Alert " + std::to_string(alertID) + ": " + shown.text + "\n");
  state.shown.push_back(shown);
  return shown.itemHit;
}

}  // namespace

// The reference follows the live list: later alerts add to it, and clearing or resetting empties
// it.
const std::vector<ShownAlert>& RecordedAlerts() { return State().shown; }
void ClearRecordedAlerts() { State().shown.clear(); }
void QueueAlertAnswer(SInt16 itemHit) { State().answers.push_back(itemHit); }
void SetAlertText(SInt16 alertID, const std::string& text) { State().templates[alertID] = text; }
void SetAlertEcho(bool on) { State().echo = on; }

std::string CurrentParamText(int n) {
  if (n < 0 || n > 3) return std::string();
  return State().params[n];
}

// Assigning a fresh state restores the member defaults, echo included, while the object stays in
// place.
void ResetDialogs() { State() = DialogState(); }

}  // namespace macshim

void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3) {
  macshim::DialogState& state = macshim::State();
  state.params[0] = macshim::FromPascal(param0);
  state.params[1] = macshim::FromPascal(param1);
  state.params[2] = macshim::FromPascal(param2);
  state.params[3] = macshim::FromPascal(param3);
}

SInt16 Alert(SInt16 alertID, ModalFilterUPP) { return macshim::ShowAlert(macshim::AlertKind::Plain, alertID); }
SInt16 StopAlert(SInt16 alertID, ModalFilterUPP) { return macshim::ShowAlert(macshim::AlertKind::Stop, alertID); }
SInt16 NoteAlert(SInt16 alertID, ModalFilterUPP) { return macshim::ShowAlert(macshim::AlertKind::Note, alertID); }
SInt16 CautionAlert(SInt16 alertID, ModalFilterUPP) {
  return macshim::ShowAlert(macshim::AlertKind::Caution, alertID);
}
