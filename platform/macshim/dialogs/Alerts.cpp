// Alerts without a screen: the text goes to standard error and into a record, the answer comes from a
// scripted queue or is the default item. Nothing here ever waits.
#include <cstring>
#include <deque>
#include <map>
#include <unistd.h>

#include "macshim/dialogs/Dialogs.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/memory/Memory.h"
#include "macshim/resources/Resources.h"

namespace macshim {
namespace {

constexpr SInt16 kDefaultItem = 1;

struct DialogState {
  std::string params[4];
  std::vector<ShownAlert> shown;
  std::deque<SInt16> answers;
  std::map<SInt16, std::string> templates;
  bool echo = true;
};

DialogState& State() {
  static DialogState state;
  return state;
}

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

// What the application's resources say about an alert: the static texts of its item list and the
// default item of its first stage. Resource data is outside input: every length is checked against the
// handle's size, and a damaged template or list is used only as far as it is whole.
struct AlertResources {
  bool found = false;
  std::string text;
  SInt16 defaultItem = kDefaultItem;
};

constexpr UInt8 kStaticTextItem = 8;
constexpr UInt8 kItemDisabled = 128;

AlertResources ReadAlertResources(SInt16 alertID, const std::string (&params)[4]) {
  AlertResources alert;
  Handle templ = GetResource(FourCharCode("ALRT"), alertID);
  // Rectangle, item list id, stages.
  if (!templ || !*templ || GetHandleSize(templ) < 12) return alert;
  alert.found = true;
  SInt16 itemsID;
  UInt16 stages;
  std::memcpy(&itemsID, *templ + 8, 2);
  std::memcpy(&stages, *templ + 10, 2);
  // Stage 1 is the low nibble; its bold-item bit makes item 2 the default.
  alert.defaultItem = (stages & 0x8) ? 2 : 1;

  Handle items = GetResource(FourCharCode("DITL"), itemsID);
  if (!items || !*items) return alert;
  const Size size = GetHandleSize(items);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(items->get());
  if (size < 2) return alert;
  SInt16 lastIndex;
  std::memcpy(&lastIndex, bytes, 2);
  Size at = 2;
  for (int i = 0; i <= lastIndex; ++i) {
    // Placeholder (4), rectangle (8), type (1), data length (1), data, padded to an even length.
    if (at + 14 > size) break;
    const UInt8 type = bytes[at + 12];
    const UInt8 length = bytes[at + 13];
    if (at + 14 + length > size) break;
    if ((type & ~kItemDisabled) == kStaticTextItem) {
      std::string text(reinterpret_cast<const char*>(bytes + at + 14), length);
      if (!alert.text.empty()) alert.text += ' ';
      alert.text += Substitute(text, params);
    }
    at += 14 + length + (length & 1);
  }
  return alert;
}

std::string JoinedParams(const std::string (&params)[4]) {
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
    ssize_t n = write(2, p, left);
    if (n <= 0) break;
    p += n;
    left -= size_t(n);
  }
}

SInt16 ShowAlert(AlertKind kind, SInt16 alertID) {
  DialogState& state = State();
  AlertResources resources = ReadAlertResources(alertID, state.params);
  ShownAlert shown{kind, alertID, {}, {}, resources.defaultItem};
  auto found = state.templates.find(alertID);
  if (found != state.templates.end())
    shown.text = Substitute(found->second, state.params);
  else if (resources.found && !resources.text.empty())
    shown.text = resources.text;
  else
    shown.text = JoinedParams(state.params);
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

const std::vector<ShownAlert>& RecordedAlerts() { return State().shown; }
void ClearRecordedAlerts() { State().shown.clear(); }
void QueueAlertAnswer(SInt16 itemHit) { State().answers.push_back(itemHit); }
void SetAlertText(SInt16 alertID, const std::string& text) { State().templates[alertID] = text; }
void SetAlertEcho(bool on) { State().echo = on; }

std::string CurrentParamText(int n) {
  if (n < 0 || n > 3) return std::string();
  return State().params[n];
}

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
