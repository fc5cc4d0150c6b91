// The file chooser behind Navigation Services and the Windows common dialogs: a modal dialog of the
// Dialog Manager with a folder pop-up (to go up), the folder's entries in a list of the List Manager
// (folders end with "/"), a type pop-up, a name field for put-file dialogs, the caller's extra items
// below, and OK and Cancel.
//
// With a desktop window it is drawn there and used with the mouse and keys: a click selects, a double
// click opens a folder or takes a file, Return is OK and Escape (or Command-.) Cancel. Headless it
// answers a script (QueueChooserScript), one step after another, so that a caller's hooks run in tests;
// a chooser with no script and no input that could come is cancelled. A script also drives a chooser
// on the desktop, before the person takes over.
//
// Paths are Linux paths; names are shown in Mac Roman.
#pragma once
#include <map>
#include <string>
#include <vector>

#include "macshim/MacTypes.h"
#include "win/file_chooser.h"

namespace macshim {

struct ChooserStep {
  enum Kind { Select, Click, Filter, Type, TypeItem, OK, Cancel } kind;
  std::string text{};  // Select: a name in the folder shown, or a path; Type, TypeItem: the text
  int number = 0;    // Click, TypeItem: the item's id; Filter: the zero-based index
};

// Steps for the next chooser; each call makes the script of one more chooser, run in order.
void QueueChooserScript(const std::vector<ChooserStep>& steps);
// Choosers run since the last reset, and the request of the last.
int ChoosersRun();
const win::ChooserRequest& LastChooserRequest();
// The values the last chooser's check boxes showed when it ended, by the items' ids.
const std::map<int, int>& LastChooserItemValues();

// Runs a chooser to its end (the procedure the Windows stand-in's dialogs call).
bool RunFileChooser(const win::ChooserRequest& request, win::ChooserListener* listener, win::ChooserAnswer* answer);

// Where the chooser for a request stands, in global coordinates: its list (rows of rowHeight pixels,
// folders first, then files, each sorted without regard to case), its OK button and its pop-ups. For tests.
struct ChooserGeometry {
  Rect list;
  SInt16 rowHeight;
  Rect okButton;
  Rect folderPopUp, typePopUp;  // the type pop-up: empty without filters
};
ChooserGeometry PlanChooser(const win::ChooserRequest& request);

void ResetFileChooser();

}  // namespace macshim
