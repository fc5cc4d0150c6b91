// Both ends of the single-instance hand-over's text: the sender's absolute path and the receiver's
// path taken out of what arrived.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/single_instance.h"
#include "host/startup.h"
#include "host/winmain.h"
#include "win/winapi.h"

// A relative path is joined to the sender's directory and the rest of the line is kept as it was.
// For a quoted path the directory goes inside the opening quote, and a directory ending in a slash
// gets no second one, so "/d/" and "rel/x.dvx" give "/d/rel/x.dvx". Absolute paths, an empty line
// and empty quotes come back unchanged.
TEST(StartupForwarding, SenderMakesThePathAbsolute) {
  struct Case {
    const char* line;
    const char* directory;
    const char* expected;
  } cases[] = {
      {"\"a b.dvx\" -x", "/home/u", "\"/home/u/a b.dvx\" -x"},
      {"rel/x.dvx", "/d/", "/d/rel/x.dvx"},
      {"/abs/x.dvx -x", "/home/u", "/abs/x.dvx -x"},
      {"\"/abs/x.dvx\"", "/home/u", "\"/abs/x.dvx\""},
      {"", "/home/u", ""},
      {"\"\" -x", "/home/u", "\"\" -x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(host::AbsoluteForwardedCommandLine(c.line, c.directory), c.expected) << c.line;
  }
}

TEST(StartupForwarding, ReceiverTakesThePathWithinTheLength) {
  struct Case {
    std::string data;
    bool found;
    std::string path;
  } cases[] = {
      {std::string("\"/a b.dvx\" -x\0", 14), true, "/a b.dvx"},
      {"/plain path -x", true, "/plain path -x"},  // no NUL at all: the length bounds it
      {"\"/unterminated", true, "/unterminated"},
      {std::string("\0junk", 5), false, ""},
      {"", false, ""},
      {std::string(300, 'p'), true, std::string(255, 'p')},
  };
  for (const auto& c : cases) {
    // Left uninitialised, so the cases that find nothing also show that ForwardedPath writes an
    // empty string before it returns false. With 256 bytes, the 300-character case keeps 255 and
    // the NUL.
    char out[256];
    EXPECT_EQ(host::ForwardedPath(c.data.data(), DWORD(c.data.size()), out, sizeof out), c.found) << c.data;
    EXPECT_EQ(out, c.path) << c.data;
  }
}

TEST(StartupForwarding, FrameKeepsTheLongFormOfAForwardedPath) {
  host::ResetStartup();
  char pattern[] = "/tmp/tembrel-fwd-XXXXXX";
  std::string folder = mkdtemp(pattern);
  std::FILE* f = std::fopen((folder + "/a b.dvx").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  // The "/./" is absent from the expected result, which shows that an existing path is resolved
  // and not just copied.
  std::string line = "\"" + folder + "/./a b.dvx\" -x";
  // This length leaves out the terminating NUL, while the later missing-path message counts it;
  // the receiver accepts both.
  COPYDATASTRUCT data{host::kSingleInstanceTag, DWORD(line.size()), line.data()};
  EXPECT_EQ(host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data)), 0);
  EXPECT_EQ(host::PendingForwardedPath(), folder + "/a b.dvx");

  // A path that does not exist goes on as it came; another tag is not the hand-over.
  std::string missing = folder + "/missing.dvx";
  COPYDATASTRUCT absent{host::kSingleInstanceTag, DWORD(missing.size() + 1), missing.data()};
  host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&absent));
  EXPECT_EQ(host::PendingForwardedPath(), missing);
  // The data names an existing file, so only the tag can keep the pending path from changing.
  COPYDATASTRUCT other{7, DWORD(line.size()), line.data()};
  host::FrameWindowProc(nullptr, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&other));
  EXPECT_EQ(host::PendingForwardedPath(), missing);
  std::filesystem::remove_all(folder);
  host::ResetStartup();
}
