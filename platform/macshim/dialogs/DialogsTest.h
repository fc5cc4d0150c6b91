// Test control of the Dialog Manager stand-in: the record of alerts, the scripted answers, the alert
// text templates and the echo to standard error.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"

namespace macshim {

enum class AlertKind { Plain, Stop, Note, Caution };

struct ShownAlert {
  AlertKind kind;
  SInt16 alertID;
  std::string text;        // the alert's text with ^0..^3 replaced
  std::string params[4];   // the parameter texts at the time the alert was shown
  SInt16 itemHit;          // what the call answered
  SInt16 stage;            // 1..4
  bool drawn;              // false: the stage draws nothing, and the call answered -1
};

// Every alert called since the last reset, drawn or not, oldest first.
const std::vector<ShownAlert>& RecordedAlerts();
void ClearRecordedAlerts();

// Answers for the next drawn alerts, first in first out; an alert with no queued answer takes its
// default item, or, shown as a dialog, waits for an item to be hit.
void QueueAlertAnswer(SInt16 itemHit);

// The text that alert `alertID` shows, with ^0..^3 standing for the parameter texts, in place of what
// its resources say.
void SetAlertText(SInt16 alertID, const std::string& text);

// Whether alerts are printed to standard error (on by default).
void SetAlertEcho(bool on);

// The current parameter text n (0..3), as ParamText last set it.
std::string CurrentParamText(int n);

// Back to the start-up state: every dialog disposed of, no parameter texts, records, queued answers or
// templates, the alert stage at its start, echo on, alerts answered at once (not as dialogs).
// Registered user item procedures stay.
void ResetDialogs();

}  // namespace macshim
