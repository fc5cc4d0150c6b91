// The common file dialogs over the Toolbox's chooser: the request checked, the hook's messages in their
// order with the child dialog's controls, CDM_GETSPEC, a posted cancel, the choice written back, and the
// extended errors.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "macshim/dialogs/DialogsTest.h"
#include "macshim/navigation/FileChooser.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "win/common_dialogs.h"
#include "win/file_chooser.h"
#include "win/window_manager.h"

namespace {

using macshim::ChooserStep;

// One entry per message the hook receives, in order of arrival. `code` stays 0 for messages other
// than WM_NOTIFY and WM_COMMAND.
struct HookCall {
  UINT message;
  int code;  // WM_COMMAND: the id and notification as id * 0x10000 + code; WM_NOTIFY: the code
  std::string spec;
  UINT box;  // the check box's state when the hook ran
};
// The hook is a plain function with no context of its own, so it reports through these globals;
// SetUp clears both.
std::vector<HookCall> calls;
bool cancelOnClick = false;

constexpr int kBox = 300, kButton = 301, kField = 302;

// `dialog` is the child made from the template, and its parent is the file dialog that answers
// CDM_GETSPEC and takes posted commands. Each call is recorded before the hook changes anything,
// so an entry shows the state on arrival. Returning 0 lets the dialog carry on, which for
// CDN_FILEOK means accepting the choice.
UINT_PTR RecordingHook(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Zeroed so that `spec` is an empty string if the message writes nothing.
  char spec[260] = {};
  SendMessageA(GetParent(dialog), CDM_GETSPEC, sizeof spec, reinterpret_cast<LPARAM>(spec));
  HookCall call{message, 0, spec, IsDlgButtonChecked(dialog, kBox)};
  // The expected values go through the same cast to int, so the two sides compare equal whatever
  // the sign of the code.
  if (message == WM_NOTIFY) call.code = int(reinterpret_cast<const NMHDR*>(lParam)->code);
  if (message == WM_COMMAND) call.code = LOWORD(wParam) * 0x10000 + HIWORD(wParam);
  calls.push_back(call);
  if (message == WM_INITDIALOG) {
    EXPECT_EQ(reinterpret_cast<OPENFILENAMEA*>(lParam)->lStructSize, 76u);
    char text[16];
    // The result counts characters without the NUL: 2 for the template's "60".
    EXPECT_EQ(GetDlgItemTextA(dialog, kField, text, sizeof text), 2u);
    EXPECT_STREQ(text, "60");
    SetDlgItemTextA(dialog, kField, "15");
    // Starts the box in its third state, so that the scripted click has to wrap round to
    // unchecked.
    CheckDlgButton(dialog, kBox, BST_INDETERMINATE);
  }
  // Posted rather than sent, so the command is handled only after this hook has returned.
  if (message == WM_COMMAND && LOWORD(wParam) == kButton && cancelOnClick)
    PostMessageA(GetParent(dialog), WM_COMMAND, IDCANCEL, 0);
  return 0;
}

// The ampersand in "&Box" marks the keyboard shortcut; the chooser is given the label without it.
const DialogItemTemplateData kItems[] = {
    {kBox, "BUTTON", "&Box", BS_AUTO3STATE, 10, 2, 80, 10},
    {kButton, "BUTTON", "Push", BS_PUSHBUTTON, 100, 2, 40, 14},
    {kField, "EDIT", "60", ES_AUTOHSCROLL, 150, 2, 20, 12},
};
// The closing 3 is the number of entries in kItems and has to change with it.
const DialogTemplateData kTemplate{200, 30, "MS Sans Serif", 8, kItems, 3};

class CommonDialogs : public ::testing::Test {
 protected:
  // BadRequestsGiveTheirExtendedErrors also calls this between its cases, so it must rebuild the
  // whole request and not rely on fields left from before.
  void SetUp() override {
    test::ResetLayers();
    macshim::SetAlertEcho(false);
    calls.clear();
    cancelOnClick = false;
    folder.Write("one.txt", "1");
    folder.Write("two.dat", "2");
    std::strcpy(path, folder.File("start").c_str());
    request = OPENFILENAMEA{};
    request.lStructSize = sizeof request;
    request.lpstrFile = path;
    request.nMaxFile = sizeof path;
    // Pairs of label and pattern, each ended by a NUL. The literal's own terminator after the last
    // \0 makes the double NUL that ends the list.
    request.lpstrFilter = "Text\0*.txt\0Data\0*.dat\0";
    request.nFilterIndex = 1;
    request.Flags = OFN_EXPLORER | OFN_ENABLEHOOK | OFN_ENABLETEMPLATEHANDLE;
    // With OFN_ENABLETEMPLATEHANDLE this field carries the template itself instead of a module
    // handle.
    request.hInstance = reinterpret_cast<HINSTANCE>(const_cast<DialogTemplateData*>(&kTemplate));
    request.lpfnHook = &RecordingHook;
  }
  void TearDown() override {
    test::ResetLayers();
  }

  testsupport::TemporaryFolder folder;
  static inline char path[260];  // static: the request's fields hold addresses of the guest window
  OPENFILENAMEA request;
};

TEST_F(CommonDialogs, TheHookSeesEveryStepWithTheControlsAndTheSpec) {
  // The first selection gives a full path and the second a bare name, which is taken in the
  // current folder. The script counts filters from 0 while nFilterIndex counts from 1, so step
  // value 1 comes back as 2.
  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("one.txt")},
                               {ChooserStep::Click, "", kBox},
                               {ChooserStep::Filter, "", 1},
                               {ChooserStep::Select, "two.dat"},
                               {ChooserStep::Click, "", kButton},
                               {ChooserStep::OK}});
  ASSERT_TRUE(GetOpenFileNameA(&request));
  // The first two messages come before the script runs; after that each of the six steps causes
  // one message, which makes eight.
  const std::vector<std::pair<UINT, int>> expected = {
      {WM_INITDIALOG, 0},
      {WM_NOTIFY, int(CDN_INITDONE)},
      {WM_NOTIFY, int(CDN_SELCHANGE)},
      {WM_COMMAND, kBox * 0x10000 + BN_CLICKED},
      {WM_NOTIFY, int(CDN_TYPECHANGE)},
      {WM_NOTIFY, int(CDN_SELCHANGE)},
      {WM_COMMAND, kButton * 0x10000 + BN_CLICKED},
      {WM_NOTIFY, int(CDN_FILEOK)},
  };
  ASSERT_EQ(calls.size(), expected.size());
  for (size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].message, expected[i].first) << i;
    EXPECT_EQ(calls[i].code, expected[i].second) << i;
  }
  // The selection is already updated when the hook hears of it, so CDM_GETSPEC gives the new name.
  EXPECT_EQ(calls[2].spec, "one.txt");
  EXPECT_EQ(calls[3].box, BST_UNCHECKED) << "an automatic three-state box goes on from indeterminate";
  EXPECT_EQ(calls[7].spec, "two.dat");
  EXPECT_EQ(std::string(path), folder.File("two.dat"));
  EXPECT_EQ(request.nFilterIndex, 2u);
  // Both offsets are indexes into `path`. With a folder of 6 characters the slash is at 6 and the
  // name starts at 7; the extension offset points just past the dot.
  EXPECT_EQ(request.nFileOffset, folder.path().string().size() + 1);
  EXPECT_EQ(std::string(path + request.nFileExtension), "dat");
  const auto& extras = macshim::LastChooserRequest().extras;
  ASSERT_EQ(extras.size(), 3u);
  EXPECT_EQ(extras[0].text, "Box");
  EXPECT_EQ(extras[0].kind, win::ChooserItemKind::CheckBox);
  EXPECT_EQ(extras[2].kind, win::ChooserItemKind::EditText);
  // The starting path is split for the chooser into the folder and the suggested name.
  EXPECT_EQ(macshim::LastChooserRequest().folder, folder.path().string());
  EXPECT_EQ(macshim::LastChooserRequest().name, "start");
  EXPECT_EQ(win::WindowCount(), 0) << "the dialog's windows are gone";
}

TEST_F(CommonDialogs, APostedCancelEndsTheDialogAfterTheHookReturns) {
  cancelOnClick = true;
  macshim::QueueChooserScript({{ChooserStep::Select, "one.txt"}, {ChooserStep::Click, "", kButton},
                               {ChooserStep::OK}});
  EXPECT_FALSE(GetOpenFileNameA(&request));
  // FALSE with an extended error of 0 is how a cancel is told from a failure. The caller's path
  // stays as it was.
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_EQ(calls.back().message, UINT(WM_COMMAND)) << "no FILEOK: the OK step never ran";
  EXPECT_EQ(std::string(path), folder.File("start"));
}

TEST_F(CommonDialogs, APostedOKIsTakenLikeTheButton) {
  // The plus turns the lambda into a plain function pointer, which works only while it captures
  // nothing; kButton is a constant and needs no capture.
  request.lpfnHook = +[](HWND dialog, UINT message, WPARAM wParam, LPARAM) -> UINT_PTR {
    if (message == WM_COMMAND && LOWORD(wParam) == kButton) PostMessageA(GetParent(dialog), WM_COMMAND, IDOK, 0);
    return 0;
  };
  std::strcpy(path, (folder.path().string() + "/").c_str());  // the folder, no name
  // There is no OK step: both clicks post IDOK. The first finds no name and is ignored, the second
  // comes after the selection and ends the dialog.
  macshim::QueueChooserScript({{ChooserStep::Click, "", kButton}, {ChooserStep::Select, "one.txt"},
                               {ChooserStep::Click, "", kButton}});
  ASSERT_TRUE(GetOpenFileNameA(&request)) << "the first OK had no name and left the dialog open";
  EXPECT_EQ(std::string(path), folder.File("one.txt"));
}

TEST_F(CommonDialogs, AHookThatRefusesFileOKKeepsTheDialogOpen) {
  request.lpfnHook = +[](HWND, UINT message, WPARAM, LPARAM lParam) -> UINT_PTR {
    // A nonzero answer to CDN_FILEOK vetoes the choice; other messages get 0.
    return message == WM_NOTIFY && reinterpret_cast<const NMHDR*>(lParam)->code == CDN_FILEOK;
  };
  macshim::QueueChooserScript({{ChooserStep::Select, "one.txt"}, {ChooserStep::OK}});
  EXPECT_FALSE(GetOpenFileNameA(&request)) << "the script's end cancels";
}

TEST_F(CommonDialogs, BadRequestsGiveTheirExtendedErrors) {
  const struct {
    const char* name;
    void (*spoil)(OPENFILENAMEA*);
    DWORD error;
  } cases[] = {
      {"size", [](OPENFILENAMEA* r) { r->lStructSize = 88; }, CDERR_STRUCTSIZE},
      {"no buffer", [](OPENFILENAMEA* r) { r->nMaxFile = 0; }, FNERR_INVALIDFILENAME},
      {"no hook", [](OPENFILENAMEA* r) { r->lpfnHook = nullptr; }, CDERR_NOHOOK},
      {"no template", [](OPENFILENAMEA* r) { r->hInstance = nullptr; }, CDERR_NOTEMPLATE},
      {"a template by name", [](OPENFILENAMEA* r) { r->Flags = (r->Flags & ~OFN_ENABLETEMPLATEHANDLE) | OFN_ENABLETEMPLATE; },
       CDERR_NOTEMPLATE},
  };
  for (const auto& c : cases) {
    // Undoes the previous case's damage, so each request has exactly one thing wrong with it.
    SetUp();
    c.spoil(&request);
    EXPECT_FALSE(GetOpenFileNameA(&request)) << c.name;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
  }
  SetUp();
  request.nMaxFile = 8;  // too small for the choice
  macshim::QueueChooserScript({{ChooserStep::Select, folder.File("one.txt")}, {ChooserStep::OK}});
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
  // When the buffer is too small, its first two bytes receive the size needed, counting the NUL.
  // They are copied out with memcpy because `path` is a char array.
  uint16_t needed;
  std::memcpy(&needed, path, 2);
  EXPECT_EQ(needed, folder.File("one.txt").size() + 1);

  SetUp();
  // Comes after SetUp so that the request is sound and the absent chooser is the only reason to
  // fail.
  win::SetFileChooser(nullptr);
  EXPECT_FALSE(GetOpenFileNameA(&request));
  EXPECT_EQ(CommDlgExtendedError(), CDERR_INITIALIZATION) << "no chooser installed";
}

TEST(FilterPatterns, WildcardsAndCase) {
  const struct {
    // Patterns must match the whole name: "*.dvx" refuses "a.dvx.bak". A question mark stands for
    // exactly one character, and "*.*" accepts even a name without a dot, as on Windows.
    const char* name;
    const char* pattern;
    bool matches;
  } cases[] = {{"a.DVX", "*.dvx", true}, {"a.dvx.bak", "*.dvx", false}, {"page.html", "*.htm*", true},
               {"page.htm", "*.htm*", true}, {"x", "*.*", true}, {"ab", "a?", true}, {"abc", "a?", false},
               {"", "*", true}};
  for (const auto& c : cases) EXPECT_EQ(win::MatchesPattern(c.name, c.pattern), c.matches) << c.name << " " << c.pattern;
}

}  // namespace
