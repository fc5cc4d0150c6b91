// The movie reader's limits: the containers and sizes it takes, what it refuses before any decoder runs,
// and decoding to a time from memory as from a file.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <cstdlib>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

#include "movie_writer.h"
#include "quicktime/MovieSound.h"
#include "quicktime/MovieStream.h"
#include "support/temporary_folder.h"

namespace {

using quicktime::MovieStream;

std::vector<uint8_t> Written(const moviewriter::MovieSpec& spec, const std::string& name) {
  testsupport::TemporaryFolder folder;
  std::string error;
  EXPECT_TRUE(moviewriter::WriteMovie(folder.File(name), spec, &error)) << error;
  return moviewriter::ReadFileBytes(folder.File(name));
}

TEST(MovieStream, ReadsTheContainersItTakes) {
  struct Case {
    const char* container;
    const char* codec;
    const char* name;
    int framesPerSecond;
  } cases[] = {
      {"mov", "mjpeg", "a.mov", 10}, {"mp4", "mpeg4", "a.mp4", 10}, {"avi", "mjpeg", "a.avi", 10},
      {"matroska", "mpeg4", "a.mkv", 10}, {"mpeg", "mpeg1video", "a.mpg", 25},  // MPEG-1 keeps to film rates
  };
  for (const Case& c : cases) {
    moviewriter::MovieSpec spec;
    spec.container = c.container;
    spec.codec = c.codec;
    spec.framesPerSecond = spec.frames = c.framesPerSecond;
    // MPEG-4 files and program streams take no plain 16-bit samples.
    spec.tone = std::string(c.container) != "mpeg" && std::string(c.container) != "mp4";
    const std::vector<uint8_t> bytes = Written(spec, c.name);
    std::string error;
    auto stream = MovieStream::OpenBytes(bytes.data(), bytes.size(), &error);
    ASSERT_TRUE(stream) << c.container << ": " << error;
    EXPECT_TRUE(stream->HasPicture());
    EXPECT_EQ(stream->Width(), 64);
    EXPECT_EQ(stream->Height(), 48);
    EXPECT_EQ(stream->HasSound(), spec.tone) << c.container;
    const int64_t second = stream->TimeScale();
    EXPECT_NEAR(double(stream->Duration()), double(second), second * 0.2) << c.container;  // a program stream ends at its last picture's start
    EXPECT_TRUE(stream->DecodeUntil(second / 2, nullptr)) << c.container;
    ASSERT_NE(stream->Picture(), nullptr);
    EXPECT_LE(stream->PictureTime(), second / 2);
    EXPECT_GT(stream->PictureTime(), second / 2 - second / 5) << c.container;
    EXPECT_EQ(stream->Picture()->width, 64);
  }
}

TEST(MovieStream, SeeksBackAndDecodesToTheEnd) {
  const std::vector<uint8_t> bytes = Written(moviewriter::MovieSpec{}, "a.mov");
  std::string error;
  auto stream = MovieStream::OpenBytes(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(stream) << error;
  const int64_t second = stream->TimeScale();
  stream->DecodeUntil(second * 2, nullptr);
  EXPECT_EQ(stream->PictureTime(), second * 9 / 10);
  EXPECT_TRUE(stream->Ended());
  ASSERT_TRUE(stream->Seek(second / 5));
  EXPECT_TRUE(stream->DecodeUntil(second / 5, nullptr));
  EXPECT_EQ(stream->PictureTime(), second / 5);
  EXPECT_FALSE(stream->Ended());
}

TEST(MovieSound, QueuesTheToneAtTheMoviesVolume) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);  // a device that takes sound on any machine
  const std::vector<uint8_t> bytes = Written(moviewriter::MovieSpec{}, "a.mov");
  std::string error;
  auto stream = MovieStream::OpenBytes(bytes.data(), bytes.size(), &error);
  ASSERT_TRUE(stream) << error;
  quicktime::MovieSound sound;
  stream->DecodeUntil(stream->TimeScale() / 2, &sound);
  // At 48 kHz stereo, 16 bits: 192,000 bytes a second; at least the tenth before the device starts.
  EXPECT_GE(sound.QueuedBytes(), 19200u);
  EXPECT_LE(sound.QueuedBytes(), 96000u + 20000u);  // half a second, and the frame that passed it
  sound.Clear();
  EXPECT_EQ(sound.QueuedBytes(), 0u);

  sound.SetVolume(0);  // muted: nothing is queued
  stream->DecodeUntil(stream->TimeScale(), &sound);
  EXPECT_EQ(sound.QueuedBytes(), 0u);
}

TEST(MovieStream, RefusesWhatItDoesNotTake) {
  std::string error;
  // Another container (NUT), a picture wider than 4,096, nothing at all.
  moviewriter::MovieSpec nut;
  nut.container = "nut";
  const std::vector<uint8_t> other = Written(nut, "a.nut");
  EXPECT_FALSE(MovieStream::OpenBytes(other.data(), other.size(), &error));
  EXPECT_NE(error, "");

  moviewriter::MovieSpec wide;
  wide.width = 4112;
  wide.height = 16;
  wide.frames = 1;
  wide.tone = false;
  const std::vector<uint8_t> large = Written(wide, "wide.mov");
  error.clear();
  EXPECT_FALSE(MovieStream::OpenBytes(large.data(), large.size(), &error));
  EXPECT_NE(error.find("4096"), std::string::npos) << error;

  EXPECT_FALSE(MovieStream::OpenBytes(nullptr, 0, &error));
  // A folder or a pipe is no file to read.
  EXPECT_FALSE(MovieStream::OpenFile(open("/", O_RDONLY), &error));
  EXPECT_EQ(error, "not a regular file");
}

}  // namespace
