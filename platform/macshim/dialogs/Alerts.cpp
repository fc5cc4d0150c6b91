// Alerts and the parameter texts. Each alert goes through its stages, beeps its stage's sound count
// and is recorded with its text for tests; a stage that draws nothing answers -1 at once. A drawn alert
// answers from the scripted queue, or else, shown as a dialog (a desktop window is open, or a test asks),
// through ModalDialog, or else at once with its default item. Its text also goes to standard error.
//
// An alert's text is the static text of its item list (ALRT and DITL resources from the open resource
// files, ^0..^3 replaced by the parameter texts). Without those resources the text is the parameter
// texts themselves; shown as a dialog, such an alert has that text and an OK button.
#include <cstring>
#include <deque>
#include <map>
#include <unistd.h>

#include "macshim/dialogs/DialogsInternal.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/resources/Resources.h"
#include "macshim/sound/Sound.h"

namespace macshim::dialogs {
namespace {

constexpr SInt16 kNoStageYet = -1;
constexpr SInt16 kLastStage = 3;  // stages count from 0 here: 0..3 are the first to the fourth
constexpr SInt16 kBeepDuration = 30;
constexpr UInt16 kStageSounds = 0x3;
constexpr UInt16 kStageDrawn = 0x4;
constexpr UInt16 kStageBoldSecond = 0x8;

struct AlertState {
  std::string params[4];
  std::vector<ShownAlert> shown;
  std::deque<SInt16> answers;
  std::map<SInt16, std::string> templates;
  bool echo = true;
  bool asDialogs = false;
  SInt16 lastAlert = 0;
  SInt16 stage = kNoStageYet;
};

AlertState& State() {
  static AlertState state;
  return state;
}

std::string FromPascal(ConstStr255Param text) {
  if (!text) return std::string();
  return std::string(reinterpret_cast<const char*>(text) + 1, text[0]);
}

// What the application's resources say about an alert. Resource data is outside input: every length
// is checked against the handle's size, and a damaged template or list is used only as far as it is
// whole.
struct AlertResources {
  bool found = false;
  AlertTemplate templ{};
  std::string text;  // the static texts, ^0..^3 replaced, joined by blanks
};

AlertResources ReadAlertResources(SInt16 alertID) {
  AlertResources alert;
  Handle templ = GetResource(FourCharCode("ALRT"), alertID);
  if (!templ || !*templ || GetHandleSize(templ) < Size(sizeof(AlertTemplate))) return alert;
  alert.found = true;
  std::memcpy(&alert.templ, templ->get(), sizeof(AlertTemplate));
  Handle items = GetResource(FourCharCode("DITL"), alert.templ.itemsID);
  if (!items || !*items) return alert;
  const Size size = GetHandleSize(items);
  const UInt8* bytes = reinterpret_cast<const UInt8*>(items->get());
  if (size < 2) return alert;
  SInt16 lastIndex;
  std::memcpy(&lastIndex, bytes, 2);
  Size at = 2;
  for (int i = 0; i <= lastIndex; ++i) {
    if (at + Size(sizeof(ItemEntry)) > size) break;
    const UInt8 type = bytes[at + 12];
    const UInt8 length = bytes[at + 13];
    if (at + Size(sizeof(ItemEntry)) + length > size) break;
    if ((type & kKindMask) == statText) {
      std::string text(reinterpret_cast<const char*>(bytes + at + sizeof(ItemEntry)), length);
      if (!alert.text.empty()) alert.text += ' ';
      alert.text += Substitute(text);
    }
    at += Size(sizeof(ItemEntry)) + length + (length & 1);
  }
  return alert;
}

// ^0 ^1 ... for the parameter texts that are not empty, as a pattern for a static text.
std::string ParameterPattern() {
  std::string pattern;
  for (int n = 0; n < 4; ++n) {
    if (State().params[n].empty()) continue;
    if (!pattern.empty()) pattern += ' ';
    pattern += '^';
    pattern += char('0' + n);
  }
  return pattern;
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

// The stage this call of the alert is at: the same alert again goes one further, another starts over.
SInt16 NextStage(SInt16 alertID) {
  AlertState& state = State();
  if (state.stage != kNoStageYet && alertID == state.lastAlert)
    state.stage = std::min<SInt16>(SInt16(state.stage + 1), kLastStage);
  else
    state.stage = 0;
  state.lastAlert = alertID;
  return state.stage;
}

// ---- Alerts as dialogs ----------------------------------------------------------------------------------------

// The alert's own item list (a copy), or one of a static text and an OK button when it has none.
Handle AlertItems(const AlertResources& resources, SInt16 alertID, Rect* bounds) {
  if (resources.found) {
    Handle items = GetResource(FourCharCode("DITL"), resources.templ.itemsID);
    if (items && HandToHand(&items) == noErr) {
      *bounds = resources.templ.boundsRect;
      return items;
    }
  }
  constexpr SInt16 kWidth = 400, kHeight = 120;
  const Rect screen = ScreenRect();
  const SInt16 left = SInt16((screen.left + screen.right - kWidth) / 2);
  const SInt16 top = SInt16((screen.top + screen.bottom - kHeight) / 3);
  *bounds = Rect{top, left, SInt16(top + kHeight), SInt16(left + kWidth)};
  Handle items = NewItemList();
  if (!items) return nullptr;
  auto found = State().templates.find(alertID);
  const std::string text = found != State().templates.end() ? found->second : ParameterPattern();
  AppendItem(items, Rect{86, 300, 106, 380}, kButtonDialogItem, "OK");
  AppendItem(items, Rect{10, 72, 76, 380}, statText | itemDisable, text);
  return items;
}

SInt16 IconOf(AlertKind kind) {
  switch (kind) {
    case AlertKind::Stop: return kStopIcon;
    case AlertKind::Note: return kNoteIcon;
    case AlertKind::Caution: return kCautionIcon;
    case AlertKind::Plain: break;
  }
  return kNoAlertIcon;
}

SInt16 RunAlertDialog(AlertKind kind, SInt16 alertID, const AlertResources& resources, SInt16 defaultItem) {
  Rect bounds;
  Handle items = AlertItems(resources, alertID, &bounds);
  DialogPtr dialog = items ? NewDialog(nullptr, &bounds, nullptr, true, dBoxProc,
                                       reinterpret_cast<WindowPtr>(~uintptr_t(0)), false, 0, items)
                           : nullptr;
  if (!dialog) {
    DisposeHandle(items);
    return defaultItem;
  }
  DialogState* state = Find(dialog);
  if (ItemCount(*state) == 0) {
    DisposeDialog(dialog);
    return defaultItem;
  }
  state->alert = true;
  state->alertIcon = IconOf(kind);
  state->record->aDefItem = defaultItem;
  DialogItemIndex hit = defaultItem;
  ModalDialog(nullptr, &hit);
  DisposeDialog(dialog);
  return hit;
}

SInt16 ShowAlert(AlertKind kind, SInt16 alertID) {
  AlertState& state = State();
  const AlertResources resources = ReadAlertResources(alertID);
  const SInt16 stage = NextStage(alertID);
  const UInt16 stageBits = resources.found ? UInt16((resources.templ.stages >> (4 * stage)) & 0xF) : kStageDrawn;
  for (UInt16 beep = 0; beep < (stageBits & kStageSounds); ++beep) SysBeep(kBeepDuration);
  const SInt16 defaultItem = (stageBits & kStageBoldSecond) ? 2 : 1;
  ShownAlert shown{kind, alertID, {}, {}, defaultItem, SInt16(stage + 1), (stageBits & kStageDrawn) != 0};
  auto found = state.templates.find(alertID);
  if (found != state.templates.end())
    shown.text = Substitute(found->second);
  else if (resources.found && !resources.text.empty())
    shown.text = resources.text;
  else
    shown.text = Substitute(ParameterPattern());
  for (int i = 0; i < 4; ++i) shown.params[i] = state.params[i];
  if (!shown.drawn) {
    shown.itemHit = -1;
  } else {
    if (state.echo) Echo("Alert " + std::to_string(alertID) + ": " + shown.text + "\n");
    if (!state.answers.empty()) {
      shown.itemHit = state.answers.front();
      state.answers.pop_front();
    } else if (state.asDialogs) {
      shown.itemHit = RunAlertDialog(kind, alertID, resources, defaultItem);
    }
  }
  state.shown.push_back(shown);
  return shown.itemHit;
}

}  // namespace

std::string Substitute(const std::string& pattern) {
  std::string out;
  for (size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '^' && i + 1 < pattern.size() && pattern[i + 1] >= '0' && pattern[i + 1] <= '3') {
      out += State().params[pattern[i + 1] - '0'];
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

std::string ParameterText(int n) { return n >= 0 && n <= 3 ? State().params[n] : std::string(); }

void ResetAlerts() { State() = AlertState(); }

}  // namespace macshim::dialogs

namespace macshim {

const std::vector<ShownAlert>& RecordedAlerts() { return dialogs::State().shown; }
void ClearRecordedAlerts() { dialogs::State().shown.clear(); }
void QueueAlertAnswer(SInt16 itemHit) { dialogs::State().answers.push_back(itemHit); }
void SetAlertText(SInt16 alertID, const std::string& text) { dialogs::State().templates[alertID] = text; }
void SetAlertEcho(bool on) { dialogs::State().echo = on; }
void SetAlertsAsDialogs(bool on) { dialogs::State().asDialogs = on; }
std::string CurrentParamText(int n) { return dialogs::ParameterText(n); }

}  // namespace macshim

using macshim::AlertKind;

void ParamText(ConstStr255Param param0, ConstStr255Param param1, ConstStr255Param param2,
               ConstStr255Param param3) {
  std::string* params = macshim::dialogs::State().params;
  params[0] = macshim::dialogs::FromPascal(param0);
  params[1] = macshim::dialogs::FromPascal(param1);
  params[2] = macshim::dialogs::FromPascal(param2);
  params[3] = macshim::dialogs::FromPascal(param3);
}

SInt16 Alert(SInt16 alertID, ModalFilterUPP) { return macshim::dialogs::ShowAlert(AlertKind::Plain, alertID); }
SInt16 StopAlert(SInt16 alertID, ModalFilterUPP) { return macshim::dialogs::ShowAlert(AlertKind::Stop, alertID); }
SInt16 NoteAlert(SInt16 alertID, ModalFilterUPP) { return macshim::dialogs::ShowAlert(AlertKind::Note, alertID); }
SInt16 CautionAlert(SInt16 alertID, ModalFilterUPP) {
  return macshim::dialogs::ShowAlert(AlertKind::Caution, alertID);
}
