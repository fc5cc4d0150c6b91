// Movies through MovieCommand: slots and window pairs, the box and its controller, the commands and the time
// record's byte order, playing on the virtual clock into the window's pixels, the controller's clicks, and
// damaged or refused files. Every movie is written here by our own writer (tools/movie_writer).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "guest/GuestPtr.h"
#include "macshim/events/Events.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/quickdraw/Screen.h"
#include "movie_writer.h"
#include "services/host_utilities.h"
#include "services/layer_reset.h"
#include "services/movies.h"
#include "support/temporary_folder.h"
#include "support/toolbox_window.h"

namespace {

using services::MovieSlots;
using services::WindowPortSlots;

// The clip: one second of 64 x 48 MJPEG pictures at 10 a second, with a tone.
const moviewriter::MovieSpec kClip;

struct MovieFiles {
  testsupport::TemporaryFolder folder;
  std::string clip, headerOnly, truncated, flipped;

  MovieFiles() {
    clip = folder.File("clip.mov");
    std::string error;
    if (!moviewriter::WriteMovie(clip, kClip, &error)) ADD_FAILURE() << error;
    const std::vector<uint8_t> header = moviewriter::MovieHeaderOnly(600, 1200);
    headerOnly = Write("header.mov", header);
    const std::vector<uint8_t> bytes = moviewriter::ReadFileBytes(clip);
    truncated = Write("truncated.mov", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    // The movie box's type loses a bit: the file has no movie box any more.
    std::vector<uint8_t> damaged = bytes;
    const uint8_t moov[] = {'m', 'o', 'o', 'v'};
    auto at = std::search(damaged.begin(), damaged.end(), std::begin(moov), std::end(moov));
    if (at != damaged.end()) *at ^= 0x01;
    flipped = Write("flipped.mov", damaged);
  }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    folder.Write(name, std::string(bytes.begin(), bytes.end()));
    return folder.File(name);
  }
};

MovieFiles* files = nullptr;

// Arguments the object code passes by address live in static storage, inside the guest window.
char pathArgument[1024];
Point pointArgument;
Rect rectArgument;
uint8_t timeArgument[12];

struct MoviesTest : test::ToolboxWindowTest {
  static void SetUpTestSuite() {
    setenv("SDL_AUDIODRIVER", "dummy", 0);  // the tone plays to no device, whatever the machine has
    if (!files) files = new MovieFiles;
  }
  void SetUp() override {
    ToolboxWindowTest::SetUp();
    services::ResetLayer();
    macshim::SetVirtualClock(true);
    macshim::SetVirtualTicks(1000);
    StartQuickTime();
  }
  void TearDown() override {
    services::ResetLayer();
    macshim::SetVirtualClock(false);
    ToolboxWindowTest::TearDown();
  }

  static int32_t Open(WindowPtr w, const std::string& path, SInt16 v = 50, SInt16 h = 100) {
    std::snprintf(pathArgument, sizeof pathArgument, "%s", path.c_str());
    pointArgument = Point{v, h};
    return MovieCommand(1, w, 0, GuestAddress(pathArgument), GuestAddress(&pointArgument));
  }
  static int32_t Command(int32_t slot, uint32_t command, uint32_t value = 0) {
    return MovieCommand(7, nullptr, slot, command, value);
  }
  static Rect SlotBox(int32_t slot) {
    rectArgument = Rect{};
    MovieCommand(6, nullptr, slot, GuestAddress(&rectArgument), 0);
    return rectArgument;
  }
  static int64_t BigEndian(const uint8_t* bytes, int count) {
    int64_t value = 0;
    for (int i = 0; i < count; ++i) value = value << 8 | bytes[i];
    return value;
  }
  // The mean difference per colour component between the window's pixels at `box` and a picture.
  double Difference(const Rect& box, const std::vector<uint32_t>& picture) const {
    double total = 0;
    for (int y = 0; y < kClip.height; ++y)
      for (int x = 0; x < kClip.width; ++x) {
        const uint32_t a = macshim::PortPixel(window, SInt16(box.left + x), SInt16(box.top + y));
        const uint32_t b = picture[size_t(y) * kClip.width + x];
        for (int shift : {0, 8, 16}) total += std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF));
      }
    return total / (kClip.width * kClip.height * 3);
  }
};

TEST_F(MoviesTest, OpensAtThePointWithTheControllerBarBelow) {
  const int32_t slot = Open(window, files->clip);
  ASSERT_EQ(slot, 1);
  Rect box;
  QuickTimeMovieBounds(MovieSlots[0].movie, &box);
  EXPECT_EQ(box.top, 50);
  EXPECT_EQ(box.left, 100);
  EXPECT_EQ(box.bottom, 50 + kClip.height);
  EXPECT_EQ(box.right, 100 + kClip.width);
  const Rect withBar = SlotBox(slot);
  EXPECT_EQ(withBar.top, 50);
  EXPECT_EQ(withBar.left, 100);
  EXPECT_EQ(withBar.bottom, 50 + kClip.height + kControllerBarHeight);
  EXPECT_EQ(withBar.right, 100 + kClip.width);
  EXPECT_EQ(MovieSlots[0].port, GetWindowPort(window));

  // One second, in the movie's own time scale (its picture stream's).
  const uint8_t* record = HostPointer<uint8_t>(uint32_t(Command(slot, 12)));
  const int64_t scale = BigEndian(record + 8, 4);
  EXPECT_GT(scale, 0);
  EXPECT_EQ(Command(slot, 1), scale);
  EXPECT_EQ(Command(slot, 2), 0);           // stopped
  EXPECT_EQ(Command(slot, 3), 0x10000);     // preferred rate 1.0
  EXPECT_EQ(Command(slot, 4), 0x100);       // volume 1.0
  EXPECT_EQ(Command(slot, 15, 0xFF80), 0);  // the low 16 bits: -0.5
  EXPECT_EQ(Command(slot, 4), -0x80);
  EXPECT_EQ(Command(slot, 16, 0x20000), 0);
  EXPECT_EQ(Command(slot, 3), 0x20000);
}

TEST_F(MoviesTest, AMovieHeaderWithoutMediaHasItsDurationAndAnEmptyBox) {
  const int32_t slot = Open(window, files->headerOnly, 20, 30);
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(Command(slot, 1), 1200);
  const uint8_t* record = HostPointer<uint8_t>(uint32_t(Command(slot, 12)));
  EXPECT_EQ(BigEndian(record + 8, 4), 600);
  const Rect box = SlotBox(slot);
  EXPECT_EQ(box.top, 20);
  EXPECT_EQ(box.left, 30);
  EXPECT_EQ(box.bottom, 20 + kControllerBarHeight);
  EXPECT_EQ(box.right, 30);
}

TEST_F(MoviesTest, TheTimeRecordKeepsItsAddressAndTheObjectCodesByteOrder) {
  const int32_t slot = Open(window, files->clip);
  ASSERT_EQ(slot, 1);
  const TimeRecord before = services::MovieTimeRecord;
  EXPECT_EQ(Command(slot, 11), 16);
  EXPECT_EQ(std::memcmp(&before, &services::MovieTimeRecord, sizeof before), 0);  // nothing read or written
  EXPECT_EQ(Command(0, 11), 0);                                                    // no slot, no answer

  // Half a second in, set through command 13 in the object code's order.
  const int64_t scale = Command(slot, 1);
  const int64_t half = scale / 2;
  for (int i = 0; i < 8; ++i) timeArgument[i] = uint8_t(half >> (56 - 8 * i));
  for (int i = 0; i < 4; ++i) timeArgument[8 + i] = uint8_t(scale >> (24 - 8 * i));
  EXPECT_EQ(Command(slot, 13, GuestAddress(timeArgument)), 0);

  const int32_t first = Command(slot, 12);
  ASSERT_EQ(uint32_t(first), GuestAddress(&services::MovieTimeRecord));
  const uint8_t* record = HostPointer<uint8_t>(uint32_t(first));
  EXPECT_EQ(BigEndian(record, 8), half);
  EXPECT_EQ(BigEndian(record + 8, 4), scale);
  TimeRecord native;
  QuickTimeGetMovieTimeRecord(MovieSlots[0].movie, &native);
  EXPECT_EQ(native.value, half);
  EXPECT_EQ(services::MovieTimeRecord.base, native.base);  // the base stays in the host's order

  EXPECT_EQ(Command(slot, 12), first);
  std::memcpy(timeArgument, record, 12);
  EXPECT_EQ(Command(slot, 13, GuestAddress(timeArgument)), 0);
  QuickTimeGetMovieTimeRecord(MovieSlots[0].movie, &native);
  EXPECT_EQ(native.value, half);

  // Another scale is converted: 250 ms in milliseconds.
  std::memset(timeArgument, 0, sizeof timeArgument);
  timeArgument[7] = 250;
  timeArgument[10] = 1000 >> 8, timeArgument[11] = 1000 & 0xFF;
  Command(slot, 13, GuestAddress(timeArgument));
  QuickTimeGetMovieTimeRecord(MovieSlots[0].movie, &native);
  EXPECT_EQ(native.value, scale / 4);
}

TEST_F(MoviesTest, PlaysOnTheClockIntoTheWindowAndIsDoneAfterItsEnd) {
  const int32_t slot = Open(window, files->clip);
  ASSERT_EQ(slot, 1);
  const Rect box{50, 100, SInt16(50 + kClip.height), SInt16(100 + kClip.width)};
  EventRecord event;
  EventAvail(everyEvent, &event);  // the first picture is drawn while the program waits
  EXPECT_LT(Difference(box, moviewriter::GeneratedPicture(kClip, 0)), 8);

  Command(slot, 8);
  EXPECT_EQ(Command(slot, 2), 0x10000);
  macshim::AdvanceVirtualTicks(30);
  EventAvail(everyEvent, &event);
  // Half a second in: picture 5, not its neighbours.
  EXPECT_LT(Difference(box, moviewriter::GeneratedPicture(kClip, 5)), 8);
  EXPECT_GT(Difference(box, moviewriter::GeneratedPicture(kClip, 4)), 20);
  EXPECT_GT(Difference(box, moviewriter::GeneratedPicture(kClip, 6)), 20);
  EXPECT_EQ(Command(slot, 10), 0);

  // A wait lets the clock run through the end.
  WaitNextEvent(mDownMask, &event, 60, nullptr);
  EXPECT_EQ(Command(slot, 10), 1);
  EXPECT_EQ(Command(slot, 2), 0);
  EXPECT_LT(Difference(box, moviewriter::GeneratedPicture(kClip, kClip.frames - 1)), 8);

  Command(slot, 6);  // back to the beginning
  EXPECT_EQ(Command(slot, 10), 0);
  EventAvail(everyEvent, &event);
  EXPECT_LT(Difference(box, moviewriter::GeneratedPicture(kClip, 0)), 8);
  Command(slot, 7);
  EXPECT_EQ(Command(slot, 10), 1);
}

TEST_F(MoviesTest, TheControllerAnswersClicksOnItsButtonAndSlider) {
  const int32_t slot = Open(window, files->clip);
  ASSERT_EQ(slot, 1);
  HWND hwnd = MacWindowToHwnd(window);
  auto click = [&](SInt16 v, SInt16 h) {
    RouteMovieEvent(hwnd, WM_LBUTTONDOWN, 1, MAKELPARAM(h, v));
    RouteMovieEvent(hwnd, WM_LBUTTONUP, 0, MAKELPARAM(h, v));
  };
  const SInt16 barMiddle = 50 + kClip.height + kControllerBarHeight / 2;
  click(barMiddle, 100 + 8);
  EXPECT_EQ(Command(slot, 2), 0x10000);
  click(barMiddle, 100 + 8);
  EXPECT_EQ(Command(slot, 2), 0);

  click(barMiddle, 100 + kClip.width - 4);  // the slider's far end
  EXPECT_EQ(Command(slot, 10), 1);
  const int32_t duration = Command(slot, 1);
  click(barMiddle, 100 + 16 + (kClip.width - 16) / 2);  // about its middle
  TimeRecord time;
  QuickTimeGetMovieTimeRecord(MovieSlots[0].movie, &time);
  EXPECT_GT(time.value, duration / 4);
  EXPECT_LT(time.value, duration * 3 / 4);

  click(50 + 10, 100 + 10);  // the movie itself: not the controller's
  EXPECT_EQ(Command(slot, 2), 0);
  EXPECT_GT(DarkPixels(Rect{SInt16(barMiddle - 8), 100, SInt16(barMiddle + 8), SInt16(100 + kClip.width)}), 0);
}

TEST_F(MoviesTest, SlotsAndWindowPairsRunOutAtThirtyTwo) {
  for (int i = 1; i <= services::kMovieSlotCount; ++i) ASSERT_EQ(Open(window, files->headerOnly), i);
  EXPECT_EQ(Open(window, files->headerOnly), 0);
  MovieCommand(2, nullptr, 7, 0, 0);
  EXPECT_EQ(Open(window, files->headerOnly), 7);  // the first free slot
  services::ResetMovies();
  StartQuickTime();

  std::vector<WindowPtr> windows{window};
  static unsigned char title[] = "\x01W";
  while (windows.size() < 33) {
    const Rect content{40, 40, 140, 140};
    windows.push_back(NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0));
  }
  for (int i = 0; i < 32; ++i) ASSERT_EQ(Open(windows[size_t(i)], files->headerOnly), i + 1) << i;
  EXPECT_EQ(Open(windows[32], files->headerOnly), 0);
  EXPECT_EQ(GetWindowPortSlot(windows[32]), 0);

  // A disposed window's pair is freed for the next window that asks.
  MovieCommand(2, nullptr, 5, 0, 0);
  DisposeWindow(windows[4]);
  EXPECT_EQ(GetWindowPortSlot(windows[32]), 5);
}

TEST_F(MoviesTest, ReleasingAWindowWaitsForItsMoviesToGo) {
  const int32_t slot = Open(window, files->clip);
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(MovieCommand(3, window, 0, 0, 0), 0);
  EXPECT_EQ(WindowPortSlots[0].window, window);  // refused: the movie still draws in its port
  EXPECT_EQ(MovieCommand(4, nullptr, slot, 0, 0), 0);
  EventRecord event;
  EventAvail(everyEvent, &event);

  rectArgument = Rect{10, 10, 10 + 24 + kControllerBarHeight, 10 + 32};
  EXPECT_EQ(MovieCommand(5, nullptr, slot, 0, GuestAddress(&rectArgument)), 0);
  Rect box;
  QuickTimeMovieBounds(MovieSlots[0].movie, &box);
  EXPECT_EQ(box.bottom, 10 + 24);
  EXPECT_EQ(box.right, 10 + 32);

  EXPECT_EQ(MovieCommand(2, nullptr, slot, 0, 0), 0);
  EXPECT_EQ(MovieSlots[0].movie, nullptr);
  EXPECT_EQ(MovieSlots[0].controller, nullptr);
  EXPECT_EQ(MovieCommand(3, window, 0, 0, 0), 0);
  EXPECT_EQ(WindowPortSlots[0].window, nullptr);
  EXPECT_EQ(QuickTimeGetWindowPort(MacWindowToHwnd(window)), nullptr);
  // Everything answers 0 and does nothing now.
  EXPECT_EQ(MovieCommand(2, nullptr, slot, 0, 0), 0);
  EXPECT_EQ(MovieCommand(4, nullptr, slot, 0, 0), 0);
  EXPECT_EQ(MovieCommand(3, window, 0, 0, 0), 0);
}

TEST_F(MoviesTest, BadFilesAndNumbersAnswerZero) {
  const std::string folder = files->folder.path().string();
  const std::string notAMovie = files->Write("picture.png", std::vector<uint8_t>{0x89, 'P', 'N', 'G', 13, 10, 26, 10});
  for (const std::string& path : {files->truncated, files->flipped, notAMovie, folder + "/missing.mov", folder}) {
    EXPECT_EQ(Open(window, path), 0) << path;
    EXPECT_EQ(MovieSlots[0].movie, nullptr);
  }
  EXPECT_EQ(MovieCommand(1, window, 0, 0, GuestAddress(&pointArgument)), 0);  // no path
  for (int32_t slot : {0, -1, 33}) {
    EXPECT_EQ(MovieCommand(2, nullptr, slot, 0, 0), 0);
    EXPECT_EQ(Command(slot, 1), 0);
  }
  EXPECT_EQ(Command(1, 1), 0);  // a free slot
  EXPECT_EQ(MovieCommand(8, window, 1, 0, 0), 0);
  ASSERT_EQ(Open(window, files->clip), 1);
  EXPECT_EQ(Command(1, 17), 0);
  EXPECT_EQ(Command(1, 0), 0);
}

}  // namespace
