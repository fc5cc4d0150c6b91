// The file chooser used with the mouse and keys, headless through the Event Manager's input script: the
// arrow keys and Return, a double click that opens a folder and one that takes a file, typing a name,
// Escape; and what it lists.
#include <gtest/gtest.h>

#include <filesystem>

#include "macshim/LayerReset.h"
#include "macshim/dialogs/DialogsTest.h"
#include "macshim/events/Events.h"
#include "macshim/menus/Menus.h"
#include "macshim/navigation/FileChooser.h"
#include "support/temporary_folder.h"
#include "win/file_chooser.h"

namespace {

class RecordingListener : public win::ChooserListener {
 public:
  void SelectionChanged(const std::string& name) override { selections.push_back(name); }
  std::vector<std::string> selections;
};

class FileChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetLayer();
    macshim::SetAlertEcho(false);
    for (const char* name : {"b.txt", "A.txt", "c.dat", ".hidden"}) folder.Write(name, "x");
    std::filesystem::create_directories(folder.path() / "sub");
    folder.Write("sub/inner.txt", "x");
    request.folder = folder.path().string();
  }
  void TearDown() override { macshim::ResetLayer(); }

  // Plays the input script in the chooser; the path it answers, or "" for a cancel.
  std::string Run(const std::string& input) {
    std::string error;
    EXPECT_TRUE(macshim::SetInputScript(input, &error)) << error;
    win::ChooserAnswer answer;
    EXPECT_TRUE(macshim::RunFileChooser(request, &listener, &answer));
    return answer.ok ? answer.path : std::string();
  }
  // A row of the list (folders first, then files, without regard to case) as "h v" in global coordinates.
  std::string Row(int row) const {
    const macshim::ChooserGeometry g = macshim::PlanChooser(request);
    return std::to_string(g.list.left + 20) + " " + std::to_string(g.list.top + row * g.rowHeight + 5);
  }

  // The middle of a rectangle, as "h v".
  static std::string Middle(const Rect& r) {
    return std::to_string((r.left + r.right) / 2) + " " + std::to_string((r.top + r.bottom) / 2);
  }

  testsupport::TemporaryFolder folder;
  win::ChooserRequest request;
  RecordingListener listener;
};

TEST_F(FileChooser, ArrowKeysSelectAndReturnTakes) {
  EXPECT_EQ(Run("1 key down\n1 key down\n1 key down\n1 key up\n1 key return\n"), folder.File("A.txt"));
  EXPECT_EQ(listener.selections, (std::vector<std::string>{"sub", "A.txt", "b.txt", "A.txt"}));
}

TEST_F(FileChooser, ADoubleClickOpensAFolderAndTakesAFile) {
  const std::string twice = "1 down " + Row(0) + "\n1 up\n1 down " + Row(0) + "\n1 up\n";
  EXPECT_EQ(Run(twice + twice), folder.File("sub/inner.txt"));
}

TEST_F(FileChooser, EscapeOrTheScriptsEndCancels) {
  EXPECT_EQ(Run("1 key down\n1 key escape\n1 key return\n"), "");
  EXPECT_EQ(Run("1 down " + Row(1) + "\n1 up\n"), "") << "no more input can come";
  EXPECT_EQ(listener.selections.back(), "A.txt");
}

TEST_F(FileChooser, ATypedNameIsTheAnswerOfAPutFileChooser) {
  request.putFile = true;
  request.name = "proposed.txt";
  EXPECT_EQ(Run("1 key n\n1 key e\n1 key w\n1 key return\n"), folder.File("new")) << "the proposal is replaced";
}

TEST_F(FileChooser, TheFilterListsItsFilesAndTheScriptCanChangeIt) {
  request.filters = {{"Text", {"*.TXT"}}, {"Data", {"*.dat"}}};
  // c.dat is not listed under Text: Return after three steps down stays on b.txt.
  EXPECT_EQ(Run("1 key down\n1 key down\n1 key down\n1 key down\n1 key return\n"), folder.File("b.txt"));
  macshim::QueueChooserScript({{macshim::ChooserStep::Filter, "", 1}});
  win::ChooserAnswer answer;
  std::string error;
  ASSERT_TRUE(macshim::SetInputScript("1 key down\n1 key down\n1 key return\n", &error));
  ASSERT_TRUE(macshim::RunFileChooser(request, &listener, &answer));
  EXPECT_EQ(answer.path, folder.File("c.dat"));
  EXPECT_EQ(answer.filterIndex, 1);
}

TEST_F(FileChooser, ThePopUpsGoUpAFolderAndChangeTheFilter) {
  constexpr SInt32 kSecondItem = (1900 << 16) | 2;  // the chooser's pop-up menu, its second item
  request.folder = folder.File("sub");
  request.filters = {{"Text", {"*.txt"}}, {"Data", {"*.dat"}}};
  const macshim::ChooserGeometry g = macshim::PlanChooser(request);
  macshim::QueueMenuChoice(kSecondItem);  // the folder above
  macshim::QueueMenuChoice(kSecondItem);  // Data
  // Steps due together are played together, and the mouse is where the last of them left it: the second
  // click waits half a second, so that the first is tracked where it was made even on a loaded machine.
  EXPECT_EQ(Run("1 down " + Middle(g.folderPopUp) + "\n1 up\n30 down " + Middle(g.typePopUp) +
                "\n1 up\n30 key down\n1 key down\n1 key return\n"),
            folder.File("c.dat"));
}

}  // namespace
