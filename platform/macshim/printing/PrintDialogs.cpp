// The page-setup and print dialogs: the values they offer go to the presenter (the drawn dialog, once
// one is installed) or are answered from the scripted queue; accepted changes go back into the page
// format or the print settings, locked values excepted.
#include <deque>

#include "macshim/printing/PrintingInternal.h"

namespace macshim {
namespace {

PrintDialogPresenter presenter = nullptr;
std::deque<PrintDialogAnswer> answers;
std::vector<ShownPrintDialog> shown;

// The next scripted answer (accepted, nothing changed, when none is queued).
bool Scripted(PrintDialogKind kind, PrintDialogChoices* choices) {
  PrintDialogAnswer answer;
  if (!answers.empty()) {
    answer = answers.front();
    answers.pop_front();
  }
  if (!answer.accepted) return false;
  if (kind == PrintDialogKind::PageSetup) {
    if (answer.orientation) choices->orientation = answer.orientation;
  } else {
    if (answer.copies) choices->copies = answer.copies;
    if (answer.firstPage) choices->firstPage = answer.firstPage;
    if (answer.lastPage) choices->lastPage = answer.lastPage;
  }
  return true;
}

// Shows the dialog; false when it was cancelled. What comes back is put within range and the locked
// values are put back as they were.
bool Show(PrintDialogKind kind, PrintDialogChoices* choices) {
  const PrintDialogChoices offered = *choices;
  const bool accepted = presenter ? presenter(kind, choices) : Scripted(kind, choices);
  PrintDialogChoices& c = *choices;
  if (c.orientationLocked || c.orientation < kPMPortrait || c.orientation > kPMReverseLandscape)
    c.orientation = offered.orientation;
  if (c.copiesLocked || c.copies < 1 || c.copies > 9999) c.copies = offered.copies;
  if (c.firstPageLocked || c.firstPage < 1) c.firstPage = offered.firstPage;
  if (c.lastPageLocked || c.lastPage < 1) c.lastPage = offered.lastPage;
  shown.push_back(ShownPrintDialog{kind, offered, accepted});
  return accepted;
}

}  // namespace

void SetPrintDialogPresenter(PrintDialogPresenter p) { presenter = p; }
void QueuePrintDialogAnswer(const PrintDialogAnswer& answer) { answers.push_back(answer); }
const std::vector<ShownPrintDialog>& RecordedPrintDialogs() { return shown; }

void ResetPrintDialogs() {
  presenter = nullptr;
  answers.clear();
  shown.clear();
}

}  // namespace macshim

using namespace macshim;
using namespace macshim::printing;

OSStatus PMSessionPageSetupDialog(PMPrintSession printSession, PMPageFormat pageFormat, Boolean* accepted) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* format = Find(pageFormat, ObjectKind::PageFormat);
  if (!format) return kPMInvalidPageFormat;
  if (!accepted) return kPMInvalidParameter;
  PrintDialogChoices choices;
  choices.orientation = format->format.orientation;
  choices.orientationLocked = format->format.orientationLocked;
  const bool ok = Show(PrintDialogKind::PageSetup, &choices);
  if (ok) format->format.orientation = choices.orientation;
  *accepted = ok;
  return noErr;
}

OSStatus PMSessionPrintDialog(PMPrintSession printSession, PMPrintSettings printSettings,
                              PMPageFormat constPageFormat, Boolean* accepted) {
  if (!Find(printSession, ObjectKind::Session)) return kPMInvalidPrintSession;
  PrintObject* settings = Find(printSettings, ObjectKind::PrintSettings);
  if (!settings) return kPMInvalidPrintSettings;
  if (constPageFormat && !Find(constPageFormat, ObjectKind::PageFormat)) return kPMInvalidPageFormat;
  if (!accepted) return kPMInvalidParameter;
  PrintSettingsData& s = settings->settings;
  PrintDialogChoices choices;
  choices.copies = s.copies;
  choices.firstPage = s.firstPage;
  choices.lastPage = s.lastPage;
  choices.copiesLocked = s.copiesLocked;
  choices.firstPageLocked = s.firstPageLocked;
  choices.lastPageLocked = s.lastPageLocked;
  const bool ok = Show(PrintDialogKind::Print, &choices);
  if (ok) {
    s.copies = choices.copies;
    s.firstPage = choices.firstPage;
    s.lastPage = choices.lastPage;
  }
  *accepted = ok;
  return noErr;
}
