// The file chooser that the common dialogs (common_dialogs.h) put up. The Windows stand-in has no way to
// draw: the Toolbox stand-in, which sits above it, installs the chooser it draws with its own Dialog
// Manager (macshim/navigation/FileChooser.h). Until one is installed every dialog fails to start.
//
// The request says what to show; the listener is the dialog's model: it is told of every change the
// person (or a test's script) makes, owns the state of the extra items below the file list, and decides
// whether a chosen path is taken.
#pragma once
#include <string>
#include <vector>

namespace win {

struct ChooserFilter {
  std::string label;                  // "Text files {*.txt}"
  std::vector<std::string> patterns;  // "*.txt"; "*.*" or "*" takes every file
};

enum class ChooserItemKind { Button, CheckBox, EditText, StaticText };

// An item of the extras area below the file list; its box is in pixels from the area's top left.
struct ChooserItem {
  int id;
  ChooserItemKind kind;
  std::string text;
  int left, top, width, height;
};

struct ChooserRequest {
  bool putFile = false;          // a name field, and the answer need not exist yet
  std::string title;             // empty: "Open" or "Save"
  std::string folder;            // the folder shown first (a Linux path)
  std::string name;              // the name proposed or selected first
  std::vector<ChooserFilter> filters;  // empty: no type pop-up, every file listed
  int filterIndex = 0;           // zero-based
  std::vector<ChooserItem> extras;
  int extrasHeight = 0;          // pixels
};

// How the listener answers an OK.
enum class ChooserVerdict { Take, Stay, Ask };

class ChooserListener {
 public:
  virtual ~ChooserListener() = default;
  // The chooser stands and its extra items exist.
  virtual void Opened() {}
  // The selected name (the file name only, or the typed name) changed.
  virtual void SelectionChanged(const std::string& name) {}
  // Whether a file (not a folder) is listed while the filter (zero-based) is chosen, besides its patterns.
  virtual bool Offers(const std::string& path, int filterIndex) { return true; }
  // The type pop-up changed (zero-based).
  virtual void FilterChanged(int index) {}
  // An enabled extra item was clicked; for an edit text, its text was changed to `text` first.
  virtual void ItemClicked(int id) {}
  virtual void ItemTextChanged(int id, const std::string& text) {}
  // The item's state as it is to be shown: check boxes 0, 1 or 2 (mixed); texts.
  virtual int ItemValue(int id) { return 0; }
  virtual std::string ItemText(int id) { return std::string(); }
  // OK with this path: Take ends the dialog, Stay keeps it open (with `message` shown as an alert when it
  // is not empty), Ask shows `message` as a question; answered OK, the same path comes again with
  // answeredYes.
  virtual ChooserVerdict Confirm(const std::string& path, bool answeredYes, std::string* message) {
    return ChooserVerdict::Take;
  }
  // Whether the dialog was told to end since the last time asked (a posted command): with ok, as by OK.
  // Asked after every step.
  virtual bool EndRequested(bool* ok) { return false; }
};

struct ChooserAnswer {
  bool ok = false;
  std::string path;      // the chosen file (put-file: the folder and the name typed)
  int filterIndex = 0;   // zero-based
};

// Runs the chooser to its end; false when none is installed (the answer then says cancelled).
using FileChooserProc = bool (*)(const ChooserRequest& request, ChooserListener* listener, ChooserAnswer* answer);
void SetFileChooser(FileChooserProc chooser);
bool RunFileChooser(const ChooserRequest& request, ChooserListener* listener, ChooserAnswer* answer);

// Whether a name matches a filter pattern ('*' and '?' as wildcards, case ignored; "*.*" takes every name).
bool MatchesPattern(const std::string& name, const std::string& pattern);

}  // namespace win
