// The host's window procedure offers every message of a Toolbox window to the movies' controllers before
// it looks at the message itself.
#include <gtest/gtest.h>

#include <cstdio>

#include "guest/GuestPtr.h"
#include "host/startup/winmain.h"
#include "macshim/windows/ShimWindows.h"
#include "macshim/windows/Windows.h"
#include "movie_writer.h"
#include "services/layer_reset.h"
#include "services/movies.h"
#include "support/temporary_folder.h"
#include "vm/layer_reset.h"

namespace {

char path[1024];
Point at{10, 20};

TEST(MovieMessages, TheWindowProcedureOffersAClickToTheControllersFirst) {
  services::ResetLayer();
  macshim::ResetWindowManager();
  vm::ResetLayer();  // the procedure writes the title-bar variable
  testsupport::TemporaryFolder folder;
  moviewriter::MovieSpec spec;
  spec.tone = false;
  std::string error;
  ASSERT_TRUE(moviewriter::WriteMovie(folder.File("clip.mov"), spec, &error)) << error;
  std::snprintf(path, sizeof path, "%s", folder.File("clip.mov").c_str());
  const Rect content{60, 60, 260, 360};
  WindowPtr window = NewCWindow(nullptr, &content, reinterpret_cast<ConstStr255Param>("\x01W"), true, 0,
                                reinterpret_cast<WindowPtr>(-1L), true, 0);
  StartQuickTime();
  ASSERT_EQ(MovieCommand(1, window, 0, GuestAddress(path), GuestAddress(&at)), 1);

  // The controller's play button, in the bar under the movie.
  const int h = at.h + kControllerBarHeight / 2, v = at.v + spec.height + kControllerBarHeight / 2;
  host::MacWindowProc(Shim_GethWnd(window), WM_LBUTTONDOWN, 1, MAKELPARAM(h, v), false);
  EXPECT_EQ(MovieCommand(7, nullptr, 1, 2, 0), 0x10000);  // playing at its preferred rate

  StopQuickTime();
  services::ResetLayer();
  macshim::ResetWindowManager();
}

}  // namespace
