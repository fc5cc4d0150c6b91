// Speech, special folders, the environment, the Windows folder, system questions, the CD-ROM drive, font
// files and the highlight colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "macshim/LayerReset.h"
#include "macshim/fonts/Fonts.h"
#include "macshim/speech/Speech.h"
#include "services/system_information.h"
#include "support/event_input.h"
#include "support/temporary_folder.h"
#include "win/fonts.h"

namespace {

// Sets an environment variable for one test, restoring it after.
class ScopedVariable {
 public:
  // The name pointer is kept, not copied, so it must outlive the object; the callers here pass
  // string literals.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    // The old value is copied before setenv, which may invalidate the pointer getenv returned.
    // had_ keeps a variable that was set but empty apart from one that was not set at all.
    if (const char* old = std::getenv(name)) old_ = old, had_ = true;
    setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    // An unset variable is unset again rather than left empty, since getenv tells the two apart.
    // Objects on the same variable nest: they are destroyed in reverse order, so each puts back
    // what it found.
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  std::string old_;
  bool had_ = false;
};

// Length of a recording, computed from a 44-byte WAV header: the sample rate at byte 24 and the
// size of the data at byte 40. Dividing by 2.0 takes one channel of 16-bit samples for granted, so
// 44100 data bytes at 22050 Hz give 1.0 second. A missing or short file, or a rate of zero, gives
// 0, which fails the caller's lower bound.
double WaveSeconds(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  if (bytes.size() < 44) return 0;
  uint32_t rate, dataBytes;
  std::memcpy(&rate, &bytes[24], 4);
  std::memcpy(&dataBytes, &bytes[40], 4);
  return rate ? dataBytes / 2.0 / rate : 0;
}

TEST(SystemVoice, SpeaksUntilDoneAndRefusesAnEmptyText) {
  macshim::ResetSpeech();
  testsupport::TemporaryFolder folder;
  macshim::SetSpeechOutputFile(folder.File("speech.wav"));
  test::VirtualEventClock clock{1000};
  EXPECT_EQ(SpeakWithSystemVoice("hello"), 0);
  EXPECT_GT(WaveSeconds(folder.File("speech.wav")), 0.5);
  EXPECT_EQ(SpeechBusy(), 0) << "the call returns once the text is spoken";
  EXPECT_EQ(SpeakWithSystemVoice(""), -1);
  EXPECT_EQ(SpeakWithSystemVoice(nullptr), -1);
  // A lone E9 byte is no valid UTF-8, so this call fails if the text is passed on unconverted.
  EXPECT_EQ(SpeakWithSystemVoice("caf\xE9"), 0) << "Windows-1252 text";
  macshim::ResetSpeech();
}

TEST(SpecialFolders, MapToTheUsersFolders) {
  testsupport::TemporaryFolder folder;
  const std::string home = folder.File("home");
  // The relative cache folder is there to be ignored, as the XDG rules ask: 0x20 below expects
  // .cache under the home folder. Of the two configuration folders, 0x23 expects the first.
  ScopedVariable h("HOME", home), config("XDG_CONFIG_HOME", home + "/cfg"), data("XDG_DATA_HOME", home + "/data"),
      cache("XDG_CACHE_HOME", "relative/ignored"), dirs("XDG_CONFIG_DIRS", "/etc/site:/etc/xdg");
  std::filesystem::create_directories(home + "/cfg");
  // No desktop entry is written, so 0x00 and 0x10 must fall back to Desktop under the home folder.
  // The temporary stream closes at the end of this statement, which puts the text on disk before
  // the first lookup.
  std::ofstream(home + "/cfg/user-dirs.dirs") << "# written by xdg-user-dirs-update\n"
                                                 "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n"
                                                 "XDG_MUSIC_DIR=\"/srv/music\"\n";
  // An empty path stands for a number that yields no folder. 0x8005 is 0x05 with a high flag bit
  // set, and must give the same folder.
  const struct {
    int32_t csidl;
    std::string path;
  } cases[] = {
      {0x00, home + "/Desktop"},   {0x10, home + "/Desktop"},   {0x05, home + "/Papers"},
      {0x8005, home + "/Papers"},  {0x0D, "/srv/music"},         {0x27, home},
      {0x1A, home + "/cfg"},       {0x1C, home + "/data"},      {0x20, home + "/.cache"},
      {0x14, home + "/data/fonts"}, {0x23, "/etc/site"},        {0x28, home},
      {0x24, home + "/cfg/Tembrel"}, {0x25, ""},                {0x99, ""},
  };
  for (const auto& c : cases) {
    char path[260];
    // The filler shows whether a lookup that returns 0 left the buffer alone.
    std::memset(path, '#', sizeof path);
    const int32_t length = GetSpecialFolderPath(c.csidl, path);
    EXPECT_EQ(length, int32_t(c.path.size())) << c.csidl;
    if (length) EXPECT_STREQ(path, c.path.c_str()) << c.csidl;
    else EXPECT_EQ(path[0], '#') << c.csidl;
  }
  ScopedVariable longHome("HOME", "/" + std::string(300, 'h'));
  char path[260];
  EXPECT_EQ(GetSpecialFolderPath(0x28, path), 0) << "a path that does not fit 260 bytes";
}

TEST(WindowsFolder, IsTheConfigurationFolderAndReportsTheSizeItNeeds) {
  ScopedVariable config("XDG_CONFIG_HOME", "/tmp/cfg");
  char buffer[64];
  // The result is the length without the NUL: 8 characters of /tmp/cfg and 8 of /Tembrel.
  EXPECT_EQ(GetWindowsFolderPath(buffer, sizeof buffer), 16);
  EXPECT_STREQ(buffer, "/tmp/cfg/Tembrel");
  std::memset(buffer, '#', sizeof buffer);
  // Sixteen bytes hold the characters but not the NUL, so nothing is written and the needed size
  // comes back. A result larger than the capacity therefore means failure.
  EXPECT_EQ(GetWindowsFolderPath(buffer, 16), 17) << "the size with its NUL";
  EXPECT_EQ(buffer[0], '#');
}

TEST(EnvironmentText, WholeLinesWithinTheCapacity) {
  ScopedVariable marker("TEMBREL_ENVIRONMENT_MARK", "xyz");
  static char buffer[1 << 16];
  std::memset(buffer, '#', sizeof buffer);
  const int32_t all = GetEnvironmentText(buffer, sizeof buffer);
  ASSERT_GT(all, 0);
  const std::string text(buffer, size_t(all));
  EXPECT_NE(text.find("TEMBREL_ENVIRONMENT_MARK=xyz\r"), std::string::npos);
  EXPECT_EQ(text.back(), '\r');
  EXPECT_EQ(text.find('\0'), std::string::npos);

  std::memset(buffer, '#', sizeof buffer);
  const int32_t some = GetEnvironmentText(buffer, 64);
  EXPECT_LE(some, 64);
  // The short answer must be a prefix of the full one, which holds as long as the environment does
  // not change between the two calls.
  EXPECT_EQ(std::string(buffer, size_t(some)), text.substr(0, size_t(some)));
  // A first line longer than 64 bytes leaves no whole line to return; then the result is 0 and the
  // filler still stands at the start.
  EXPECT_EQ(buffer[some == 0 ? 0 : some - 1], some == 0 ? '#' : '\r');
  EXPECT_EQ(std::string(buffer + 64, 8), "########");
  EXPECT_EQ(GetEnvironmentText(buffer, 0), 0);
}

TEST(WindowsGestalt, AnswersItsSelectors) {
  // A selector ends at its first space and its case matters. Unknown selectors also return 0, but
  // they overwrite the -1 in the destination with 0, so the number has to be checked as well as
  // the result.
  const struct {
    std::string selector;
    int32_t result;
    int32_t number;  // written to the destination
  } cases[] = {
      {"winnumber", 0, 1},        {"WIN_Platform", 0, 2},     {"WIN_Version", 0, 6},
      {"WIN_Version ", 0, 6},     {"WIN_Version and more", 0, 6}, {"WIN_MinorVersion", 0, 1},
      {"WIN_Versionx", 0, 0},     {"win_version", 0, 0},      {"", 0, 0},
  };
  for (const auto& c : cases) {
    int32_t destination = -1;
    EXPECT_EQ(GetWindowsGestalt(c.selector.c_str(), int32_t(c.selector.size()), &destination), c.result) << c.selector;
    EXPECT_EQ(destination, c.number) << c.selector;
  }
  char text[8] = "#######";
  EXPECT_EQ(GetWindowsGestalt("wintext", 7, text), 3);
  // Three characters and a NUL are written, and the fifth byte keeps its filler. The explicit
  // length 5 is needed because the expected text contains a NUL.
  EXPECT_EQ(std::string(text, 5), std::string("abc\0#", 5));
  // The selector's length is what counts: only "winnumber" of "winnumberX".
  int32_t destination = -1;
  EXPECT_EQ(GetWindowsGestalt("winnumberX", 9, &destination), 0);
  EXPECT_EQ(destination, 1);

  // 9 characters and 251 spaces make 260. Without the length limit this would match winnumber and
  // write 1.
  const std::string tooLong = "winnumber" + std::string(251, ' ');
  destination = -1;
  EXPECT_EQ(GetWindowsGestalt(tooLong.c_str(), int32_t(tooLong.size()), &destination), 0);
  EXPECT_EQ(destination, -1) << "a selector of 260 characters writes nothing";
}

TEST(CdRomDrive, OnlyAMappedOpticalMountCounts) {
  // The mount point is the fifth field, with a space written as \040. The shared:N field is
  // optional and absent from the dvd line, so the file system type has to be located by the lone
  // dash, not by counting fields.
  const std::string mountInfo =
      "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
      "40 22 11:0 / /media/my\\040disc ro,relatime shared:20 - iso9660 /dev/sr0 ro\n"
      "41 22 11:1 / /media/dvd ro - udf /dev/sr1 ro\n"
      "42 22 0:50 / /mnt/usb rw - vfat /dev/sdb1 rw\n";
  EXPECT_TRUE(services::IsOpticalMount("/media/my disc", mountInfo));
  EXPECT_TRUE(services::IsOpticalMount("/media/dvd", mountInfo));
  EXPECT_FALSE(services::IsOpticalMount("/mnt/usb", mountInfo));
  // A parent folder of mount points is not itself a mount; the whole path has to match.
  EXPECT_FALSE(services::IsOpticalMount("/media", mountInfo));
  EXPECT_FALSE(services::IsOpticalMount("/media/dvd", "garbage without fields\n\n"));
  // No drive map here: no letter.
  EXPECT_EQ(FindCDROMDriveLetter(), 0);
}

TEST(FontResources, PrivateFontsJoinTheFontManagersTable) {
  macshim::ResetLayer();
  win::ResetFontResources();
  Str255 name;
  // A Pascal string: the length byte comes first and no NUL follows.
  name[0] = 11;
  std::memcpy(name + 1, "DejaVu Sans", 11);
  SInt16 number = -1;
  GetFNum(name, &number);
  // The later checks prove something only if the font starts out unknown, which GetFNum reports as
  // 0.
  ASSERT_EQ(number, 0) << "not in the table to begin with";

  // With the ~ prefix the font is in the table as soon as the call returns, unlike the plain path
  // further down.
  EXPECT_GT(ChangeFontResource("~DejaVuSans.ttf"), 0);
  GetFNum(name, &number);
  EXPECT_GE(number, macshim::kFirstAddedFontNumber);
  ASSERT_NE(macshim::FindFont(number), nullptr);
  EXPECT_NE(macshim::FindFont(number)->face.find("DejaVuSans.ttf"), std::string::npos);

  EXPECT_NE(ChangeFontResource("-DejaVuSans.ttf"), 0);
  GetFNum(name, &number);
  EXPECT_EQ(number, 0) << "removed";
  EXPECT_EQ(ChangeFontResource("-DejaVuSans.ttf"), 0) << "nothing left to remove";
  EXPECT_EQ(ChangeFontResource("~no-such-font.ttf"), 0);

  // A plain path waits for the next rebuild of the font list.
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
  EXPECT_GT(ChangeFontResource(path.c_str()), 0);
  GetFNum(name, &number);
  EXPECT_EQ(number, 0) << "the table as it was";
  // This is the rebuild that takes in the waiting font; the same lookup gave 0 just before it.
  macshim::TakeInAddedFonts();
  GetFNum(name, &number);
  EXPECT_GE(number, macshim::kFirstAddedFontNumber);
  // Fonts and layer state outlive a test, so both are reset here as at the start, or a later test
  // would find the added font.
  win::ResetFontResources();
  macshim::ResetLayer();
}

TEST(HighlightColors, AreTheSystemColoursTimes256) {
  RGBColor highlight{}, text{};
  services::GetHighlightColors(&highlight, &text);
  // Each 8-bit component becomes the high byte of a 16-bit one: 51 gives 0x3300, and 255 gives
  // 0xFF00, not 0xFFFF.
  EXPECT_EQ(highlight.red, 51 * 256);
  EXPECT_EQ(highlight.green, 153 * 256);
  EXPECT_EQ(highlight.blue, 255 * 256);
  EXPECT_EQ(text.red, 0xFF00);
  EXPECT_EQ(text.green, 0xFF00);
  EXPECT_EQ(text.blue, 0xFF00);
}

}  // namespace
