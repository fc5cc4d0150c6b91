// Movie playing: a generated 10-second 640 x 480 clip (MPEG-4 pictures at 25 a second, with a tone) played
// through MovieStuff into a window on the virtual clock, every picture decoded, scaled and drawn into the
// window's port; against FFmpeg's own program decoding and converting the same file on one thread in the
// same run (target: at least 0.8 of its pictures per second).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "commands.h"
#include "guest/GuestPtr.h"
#include "macshim/osutils/OSUtils.h"
#include "macshim/windows/Windows.h"
#include "movie_writer.h"
#include "quicktime/QuickTime.h"
#include "rate.h"
#include "services/movies.h"

namespace {

char path[1024];
Point at{8, 8};

}  // namespace

int main() {
  setenv("SDL_AUDIODRIVER", "dummy", 0);  // the tone is queued as it would be for a device, whatever the machine has
  moviewriter::MovieSpec spec;
  spec.width = 640;
  spec.height = 480;
  spec.framesPerSecond = 25;
  spec.frames = 250;
  spec.codec = "mpeg4";
  std::string error;
  const std::string clip =
      (std::filesystem::temp_directory_path() / ("tembrel-movie-bench-" + std::to_string(getpid()) + ".mov")).string();
  if (!moviewriter::WriteMovie(clip, spec, &error)) {
    std::fprintf(stderr, "movie_bench: %s\n", error.c_str());
    return 1;
  }

  const double ffmpegSeconds = bench::TimeCommand("ffmpeg -v error -threads 1 -i '" + clip +
                                                  "' -vf scale=640:480 -pix_fmt bgra -f null - 2>/dev/null");

  static unsigned char title[] = "\x05Movie";
  const Rect content{20, 20, 520, 680};
  WindowPtr window = NewCWindow(nullptr, &content, title, true, documentProc, reinterpret_cast<WindowPtr>(-1L), false, 0);
  macshim::SetVirtualClock(true);
  StartQuickTime();
  std::snprintf(path, sizeof path, "%s", clip.c_str());
  const auto start = bench::Clock::now();
  const int32_t slot = MovieCommand(1, window, 0, GuestAddress(path), GuestAddress(&at));
  if (slot == 0) {
    std::fprintf(stderr, "movie_bench: the clip did not open\n");
    std::filesystem::remove(clip);
    return 1;
  }
  MovieCommand(7, nullptr, slot, 8, 0);  // start
  while (!MovieCommand(7, nullptr, slot, 10, 0)) {
    macshim::AdvanceVirtualTicks(1);
    quicktime::IdleMovies();
  }
  const double ours = bench::Seconds(start);

  std::printf("movie 640x480, %d pictures\n", spec.frames);
  std::printf("  MovieStuff into a window      %8.1f pictures/s\n", spec.frames / ours);
  if (ffmpegSeconds > 0) {
    std::printf("  ffmpeg -threads 1, to bgra    %8.1f pictures/s\n", spec.frames / ffmpegSeconds);
    std::printf("  ratio %.2f (target >= 0.8)\n", ffmpegSeconds / ours);
  } else {
    std::printf("  ffmpeg not found: no baseline (scripts/setup bench installs it)\n");
  }
  StopQuickTime();
  std::filesystem::remove(clip);
  return 0;
}
