// BuildProject on real files: the project list and its directives, the log, incremental builds,
// damaged stores and failed builds that leave the last outputs alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include "assembler/assembler.h"
#include "assembler/internals.h"
#include "assembler/layer_reset.h"
#include "assembler/platform_glue.h"
#include "assembler/test_harness.h"
#include "host/debugger/debug_log.h"
#include "host/text_kit.h"
#include "macshim/LayerReset.h"
#include "macshim/files/Files.h"
#include "macshim/osutils/OSUtils.h"
#include "support/temporary_folder.h"
#include "textkit/crc32.h"
#include "win/event_wait.h"

namespace fs = std::filesystem;

namespace {

class Build : public ::testing::Test {
 protected:
  void SetUp() override {
    macshim::ResetLayer();
    macshim::SetDefaultFolder(folder_.string());
    assembler::ResetLayer();
    asmtest::TakeBuildLog();
  }
  void TearDown() override { macshim::ResetLayer(); }
  // Sources are written with a modification time in the past, so a build's date is newer.
  void Write(const std::string& name, const std::string& text, int ageSeconds = 100) {
    std::ofstream(folder_ / name, std::ios::binary) << text;
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - std::chrono::seconds(ageSeconds));
  }
  void Age(const std::string& name, int seconds) {
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() - std::chrono::seconds(seconds));
  }
  void Touch(const std::string& name) {
    fs::last_write_time(folder_ / name, fs::file_time_type::clock::now() + std::chrono::seconds(10));
  }
  void Project(const std::string& lines) { Write("demo.\xC2\xB5", lines); }
  std::string Read(const std::string& name) {
    std::ifstream in(folder_ / name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::string> Run(const char* command = "demo") {
    host::ParseCursor = command;
    assembler::BuildProject();
    return asmtest::TakeBuildLog();
  }
  static int Count(const std::vector<std::string>& log, const std::string& fragment) {
    int n = 0;
    for (const auto& line : log) n += line.find(fragment) != std::string::npos;
    return n;
  }
  static std::string Joined(const std::vector<std::string>& log) {
    std::string out;
    for (const auto& line : log) out += line + "\n";
    return out;
  }
  testsupport::TemporaryFolder temporary_;
  fs::path folder_ = temporary_.path();
};

TEST_F(Build, WritesImageMapAndStoreAndLogsItsSteps) {
  Project("one\r\ntwo.mac\r\n");
  Write("one.mac", "A: WORD 1\n");
  Write("two.mac", "B: LWORD B\n");
  auto log = Run("  demo  ");
  ASSERT_EQ(log.size(), 5u) << Joined(log);
  EXPECT_NE(log[0].find("Assembling one.mac"), std::string::npos);
  EXPECT_NE(log[1].find("Assembling two.mac"), std::string::npos);
  EXPECT_NE(log[2].find("Resolving Externals."), std::string::npos);
  EXPECT_NE(log[3].find("Writing output files."), std::string::npos);
  EXPECT_NE(log[4].find("Finished."), std::string::npos);
  EXPECT_EQ(log[4].substr(0, 9).find_first_not_of("0123456789: "), std::string::npos);
  EXPECT_EQ(Read("demo.bin"), std::string("\x01\x00\x02\x00\x00\x00", 6));
  EXPECT_EQ(Read("demo.map"), "A=1:0\rB=1:2\r");
  EXPECT_EQ(Read("demo.prj")[0], 'P');
}

TEST_F(Build, DriverLineTimesAreMinutesSecondsAndSixtieths) {
  macshim::SetVirtualClock(true);
  macshim::SetVirtualTicks(1000);
  assembler::NoteBuildStart();
  macshim::AdvanceVirtualTicks(4530);  // 75.5 seconds
  assembler::LogDriverLine("Finished.");
  macshim::SetVirtualClock(false);
  auto log = asmtest::TakeBuildLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "01:15:30 Finished.");
}

TEST_F(Build, IncrementalBuildsAssembleOnlyWhatChanged) {
  Project("U\nA\nB\n");
  Write("U.mac", "UNIVERSAL\nDEFINE VAL = WORD 1\n");
  Write("A.mac", "SEARCH U\nVAL\n");
  Write("B.mac", "COPY INC.MAC\n");
  Write("INC.MAC", "WORD 2\n");
  auto first = Run();
  ASSERT_EQ(Count(first, "Finished."), 1) << Joined(first);
  EXPECT_EQ(Read("demo.bin"), std::string("\x01\x00\x02\x00", 4));

  auto unchanged = Run();
  EXPECT_EQ(Count(unchanged, "Assembling"), 0) << Joined(unchanged);
  EXPECT_EQ(Count(unchanged, "Finished."), 1);

  Write("INC.MAC", "WORD 3\n", -10);  // newer than the last build: B is assembled again
  auto copy = Run();
  EXPECT_EQ(Count(copy, "Assembling"), 1) << Joined(copy);
  EXPECT_EQ(Count(copy, "Assembling B.mac"), 1);
  EXPECT_EQ(Read("demo.bin"), std::string("\x01\x00\x03\x00", 4));
  Age("INC.MAC", 100);

  Write("U.mac", "UNIVERSAL\nDEFINE VAL = WORD 5\n", -10);  // a searched universal file changed
  auto universal = Run();
  EXPECT_EQ(Count(universal, "Assembling U.mac"), 1) << Joined(universal);
  EXPECT_EQ(Count(universal, "Assembling A.mac"), 1);
  EXPECT_EQ(Count(universal, "Assembling B.mac"), 0);
  EXPECT_EQ(Read("demo.bin"), std::string("\x05\x00\x03\x00", 4));
}

// Dates are whole seconds: a source saved in the second of the build that last read it may have
// changed after it was read, so it is assembled again.
TEST_F(Build, ASourceDatedInTheSecondOfTheLastBuildIsAssembledAgain) {
  const auto saved = fs::file_time_type::clock::now() - std::chrono::seconds(100);
  Project("A\n");
  Write("A.mac", "WORD 1\n");
  fs::last_write_time(folder_ / "A.mac", saved);
  uint32_t date = 0;
  ASSERT_TRUE(assembler::FileModificationDate(reinterpret_cast<const unsigned char*>("\x05" "A.mac"), &date));
  macshim::SetVirtualClock(true);
  macshim::SetVirtualDateTime(date);  // the build runs in the second the source was saved
  Run();
  Write("A.mac", "WORD 2\n");
  fs::last_write_time(folder_ / "A.mac", saved);
  auto again = Run();
  macshim::SetVirtualClock(false);
  EXPECT_EQ(Count(again, "Assembling A.mac"), 1) << Joined(again);
  EXPECT_EQ(Read("demo.bin"), std::string("\x02\x00", 2));
}

TEST_F(Build, NewRemovedAndTouchedFilesKeepTheirIndexes) {
  Project("A\nB\n");
  Write("A.mac", "WORD 1\n");
  Write("B.mac", "X: WORD 2\n");
  Run();
  Write("M.mac", "WORD 3\n");
  Project("A\nM\nB\n");  // a new file in the middle: next free index, place in list order
  auto added = Run();
  EXPECT_EQ(Count(added, "Assembling"), 1) << Joined(added);
  EXPECT_EQ(Read("demo.bin"), std::string("\x01\x00\x03\x00\x02\x00", 6));
  EXPECT_EQ(Read("demo.map"), "X=1:4\r");
  std::string store = Read("demo.prj");
  EXPECT_EQ(uint8_t(store[2]), 3);  // three indexes given out

  Project("A\nB\n");  // removed: its index stays counted and unused
  auto removed = Run();
  EXPECT_EQ(Count(removed, "Assembling"), 0) << Joined(removed);
  EXPECT_EQ(Read("demo.map"), "X=1:2\r");
  Write("N.mac", "WORD 4\n");
  Project("A\nB\nN\n");
  Run();
  store = Read("demo.prj");
  EXPECT_EQ(uint8_t(store[2]), 4);  // the new file takes index 3, never M's index 2

  Touch("A.mac");
  auto touched = Run();
  EXPECT_EQ(Count(touched, "Assembling"), 1) << Joined(touched);
  EXPECT_EQ(Count(touched, "Assembling A.mac"), 1);
}

// Files copied from the last build take their linked bytes from its image only while nothing they
// link to has moved: every incremental image and map equal those of a full build of the same sources.
TEST_F(Build, IncrementalLinksEqualFullLinks) {
  Project("A\nB\nC\n");
  Write("A.mac", "G:: WORD 1\nH:: WORD 2\n");
  Write("B.mac", "X: LWORD G, H, X, .\nWORD <H-G>\n");
  Write("C.mac", "Y:: LWORD Y, 7\n");
  auto first = Run();
  ASSERT_EQ(Count(first, "Finished."), 1) << Joined(first);
  auto unchanged = Run();
  EXPECT_EQ(Count(unchanged, "Assembling"), 0) << Joined(unchanged);
  EXPECT_EQ(assembler::FilesTakenFromOldImage, 3u);
  const struct {
    const char* a;
    uint32_t taken;  // B and C, when their symbols' values and bases stay
  } steps[] = {
      {"G:: WORD 7\nH:: WORD 2\n", 2},           // the same size and symbols
      {"WORD 0\nG:: WORD 1\nH:: WORD 2\n", 0},  // larger: B and C move, G and H too
      {"WORD 0\nH:: WORD 2\nG:: WORD 1\n", 1},  // G and H change places: B links again
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.a);
    Write("A.mac", step.a, -10);
    auto incremental = Run();
    EXPECT_EQ(Count(incremental, "Assembling"), 1) << Joined(incremental);
    EXPECT_EQ(assembler::FilesTakenFromOldImage, step.taken);
    // The checksum, made from the CRC-32s the copied files had where they did not change, is the
    // CRC-32 of every byte before it.
    const std::string store = Read("demo.prj");
    ASSERT_GT(store.size(), assembler::kStoreChecksumSize);
    const size_t covered = store.size() - assembler::kStoreChecksumSize;
    uint32_t stored = 0;
    memcpy(&stored, store.data() + covered + 4, 4);
    EXPECT_EQ(stored, textkit::Crc32(store.data(), covered));
    std::string image = Read("demo.bin"), map = Read("demo.map");
    Age("A.mac", 100);
    fs::remove(folder_ / "demo.prj");
    auto full = Run();
    EXPECT_EQ(Count(full, "Assembling"), 3) << Joined(full);
    EXPECT_EQ(Read("demo.bin"), image);
    EXPECT_EQ(Read("demo.map"), map);
  }
  // An image that is not the one the store was linked into is not used.
  std::string image = Read("demo.bin");
  image[0] = char(image[0] ^ 0x55);
  std::ofstream(folder_ / "demo.bin", std::ios::binary) << image;
  Touch("C.mac");
  Run();
  EXPECT_EQ(assembler::FilesTakenFromOldImage, 0u);
  EXPECT_NE(Read("demo.bin"), image);
}

// The store's checksum is put together from its parts' CRC-32s.
TEST(StoreChecksum, PartsCombineIntoTheWholeCrc) {
  std::string bytes(70000, '\0');
  uint32_t x = 12345;
  for (char& c : bytes) c = char((x = x * 1103515245u + 12345u) >> 24);
  for (size_t split : {size_t(0), size_t(1), size_t(7), size_t(64), size_t(4099), size_t(69999), bytes.size()}) {
    SCOPED_TRACE(split);
    const uint32_t first = textkit::Crc32(bytes.data(), split);
    const uint32_t second = textkit::Crc32(bytes.data() + split, bytes.size() - split);
    EXPECT_EQ(assembler::CombineCrc32(first, second, bytes.size() - split), textkit::Crc32(bytes.data(), bytes.size()));
  }
}

// A source named in another case than on disk is found, and so is its date: unchanged, it is not
// assembled again.
TEST_F(Build, ASourceNamedInAnotherCaseKeepsItsDate) {
  Project("one\n");
  Write("ONE.MAC", "WORD 1\n");
  ASSERT_EQ(Count(Run(), "Assembling one.mac"), 1);
  auto again = Run();
  EXPECT_EQ(Count(again, "Assembling"), 0) << Joined(again);
  Touch("ONE.MAC");
  EXPECT_EQ(Count(Run(), "Assembling one.mac"), 1);
}

// A copy that stays at its base and keeps its records still links again when a file it takes an address
// from has moved.
TEST_F(Build, ACopyLinkingToAFileThatMovedIsLinkedAgain) {
  Project("X\nZ\nY\n");
  Write("X.mac", "LWORD G\n");
  Write("Z.mac", "WORD 1\n");
  Write("Y.mac", "G:: WORD 3\n");
  Run();
  Run();  // the store is now the one kept in memory
  Write("Z.mac", "WORD 1\nWORD 2\n", -10);  // Y moves two bytes on; X stays
  auto log = Run();
  EXPECT_EQ(Count(log, "Assembling"), 1) << Joined(log);
  EXPECT_EQ(assembler::FilesTakenFromOldImage, 0u);
  EXPECT_EQ(Read("demo.bin"), std::string("\x08\x00\x00\x00\x01\x00\x02\x00\x03\x00", 10));
}

// Outputs that would be written with the bytes they hold stay as they are; any that differ are
// replaced, whoever changed them.
TEST_F(Build, OnlyOutputsThatChangedAreWrittenAgain) {
  auto inode = [&](const std::string& name) {
    struct stat st {};
    return stat((folder_ / name).c_str(), &st) == 0 ? st.st_ino : ino_t(0);
  };
  Project("A\nB\n");
  Write("A.mac", "G:: WORD 1\n");
  Write("B.mac", "LWORD G\n");
  ASSERT_EQ(Count(Run(), "Finished."), 1);
  const std::string image = Read("demo.bin"), map = Read("demo.map");
  const ino_t bin = inode("demo.bin"), mapFile = inode("demo.map"), store = inode("demo.prj");

  Touch("A.mac");  // assembled again to the same bytes
  auto same = Run();
  EXPECT_EQ(Count(same, "Assembling A.mac"), 1) << Joined(same);
  EXPECT_EQ(Count(same, "Finished."), 1);
  EXPECT_EQ(inode("demo.bin"), bin);
  EXPECT_EQ(inode("demo.map"), mapFile);
  EXPECT_NE(inode("demo.prj"), store);  // it holds the new date

  std::ofstream(folder_ / "demo.map", std::ios::binary) << "G=9:0\r";  // changed by hand
  Age("A.mac", 100);
  Touch("B.mac");
  Run();
  EXPECT_EQ(Read("demo.map"), map);
  EXPECT_EQ(inode("demo.bin"), bin);

  Write("A.mac", "G:: WORD 2\n", -10);  // a new image: every output is written
  Run();
  EXPECT_NE(Read("demo.bin"), image);
  EXPECT_NE(inode("demo.bin"), bin);
  Age("A.mac", 100);
  Age("B.mac", 100);
  fs::remove(folder_ / "demo.prj");
  const std::string incremental = Read("demo.bin");
  Run();
  EXPECT_EQ(Read("demo.bin"), incremental);
}

TEST_F(Build, DamagedStoresLeadToAFullRebuild) {
  Project("A\nB\n");
  Write("A.mac", "G:: WORD 1\n");
  Write("B.mac", "WORD G\n");
  Run();
  std::string good = Read("demo.prj");
  std::vector<std::string> damaged;
  std::string zeroLength = good;
  zeroLength.replace(4004 + 4, 4, std::string(4, '\0'));
  damaged.push_back(zeroLength);
  damaged.push_back(good.substr(0, good.size() - 3));
  damaged.push_back(good.substr(0, 100));
  std::string count = good;
  count[2] = char(0xE9), count[3] = char(0x03);  // 1001 indexes
  damaged.push_back(count);
  // B's records: its FileRecord (30 bytes for "B.mac"), "N", the symbol G (26 bytes), then "R".
  std::string wildReference = good;
  uint32_t lengthOfA = uint8_t(good[4008]) | uint8_t(good[4009]) << 8;
  size_t reference = 4004 + lengthOfA + 30 + 2 + 26;
  ASSERT_EQ(good[reference], 'R');
  wildReference.replace(reference + 2, 4, "\xF0\xFF\xFF\x7F");
  damaged.push_back(wildReference);
  // Damage that keeps the structure: a symbol's name and a constant's value changed.
  std::string renamed = good;
  size_t name = renamed.find("\x01G", 4004);
  ASSERT_NE(name, std::string::npos);
  renamed[name + 1] = 'H';
  damaged.push_back(renamed);
  std::string patched = good;
  size_t constant = patched.find(std::string("0\0\x01\0\0\0", 6), 4004);
  ASSERT_NE(constant, std::string::npos);
  patched[constant + 2] = 7;
  damaged.push_back(patched);
  for (size_t i = 0; i < damaged.size(); i++) {
    SCOPED_TRACE("damaged store " + std::to_string(i));
    Write("demo.prj", damaged[i]);
    auto log = Run();
    EXPECT_EQ(Count(log, "is damaged"), 1) << Joined(log);
    EXPECT_EQ(Count(log, "Assembling"), 2);
    EXPECT_EQ(Count(log, "Finished."), 1);
    EXPECT_EQ(Read("demo.bin"), std::string("\x01\x00\x00\x00", 4));
  }
}

TEST_F(Build, FailedBuildsLeaveTheLastOutputsAlone) {
  Project("A\nB\nC\n");
  Write("A.mac", "WORD 1\n");
  Write("B.mac", "WORD 2\n");
  Write("C.mac", "WORD 3\n");
  Run();
  std::string bin = Read("demo.bin"), map = Read("demo.map"), prj = Read("demo.prj");
  Write("B.mac", "COPY BIG.MAC\n", -10);
  Write("BIG.MAC", std::string(700000, ';'));
  auto fatal = Run();
  EXPECT_EQ(Count(fatal, "Assembling C.mac"), 0) << Joined(fatal);
  EXPECT_EQ(Count(fatal, "Finished."), 0);
  EXPECT_EQ(Count(fatal, "no file written"), 1);
  EXPECT_EQ(Read("demo.bin"), bin);
  EXPECT_EQ(Read("demo.map"), map);
  EXPECT_EQ(Read("demo.prj"), prj);

  // The map cannot be written (its new name is taken by a folder): the image and store stay too.
  Write("B.mac", "WORD 4\n", -15);
  fs::create_directories(folder_ / "demo.map~new" / "taken");
  auto unwritable = Run();
  EXPECT_EQ(Count(unwritable, "Could not write output file"), 1) << Joined(unwritable);
  EXPECT_EQ(Count(unwritable, "no file written"), 1);
  EXPECT_EQ(Read("demo.bin"), bin);
  EXPECT_EQ(Read("demo.map"), map);
  EXPECT_EQ(Read("demo.prj"), prj);
  EXPECT_FALSE(fs::exists(folder_ / "demo.bin~new"));
  EXPECT_FALSE(fs::exists(folder_ / "demo.prj~new"));
  fs::remove_all(folder_ / "demo.map~new");

  Write("B.mac", "WORD UNDEFINED\n", -20);
  auto undefined = Run();
  EXPECT_EQ(Count(undefined, "Undefined symbol: UNDEFINED"), 1) << Joined(undefined);
  EXPECT_EQ(Count(undefined, "Build failed: 1 error; no file written."), 1);
  EXPECT_EQ(Read("demo.bin"), bin);
}

// A build that stopped while replacing its outputs may leave their new and old versions behind: the
// next build writes and replaces over them and leaves none.
TEST_F(Build, TemporaryOutputsLeftByAStoppedBuildGiveWay) {
  Project("A\n");
  Write("A.mac", "WORD 1\n");
  Run();
  for (const char* left : {"demo.prj~new", "demo.prj~old", "demo.bin~old", "demo.map~new"}) Write(left, "left");
  Write("A.mac", "WORD 2\n", -10);
  auto log = Run();
  EXPECT_EQ(Count(log, "Finished."), 1) << Joined(log);
  EXPECT_EQ(Read("demo.bin"), std::string("\x02\x00", 2));
  for (const char* left : {"demo.prj~new", "demo.prj~old", "demo.bin~old", "demo.map~new"})
    EXPECT_FALSE(fs::exists(folder_ / left)) << left;
}

// A NUL byte inside a source is an error at its line, and the lines after it are still read.
TEST_F(Build, NulBytesInASourceAreAnError) {
  Project("A\n");
  Write("A.mac", std::string("WORD 1\nWO\0\0RD 2\nWORD 3\nWORD UNDEFINED\n", 38));
  auto log = Run();
  EXPECT_EQ(Count(log, "FILE \"A.mac\"; LINE 2 # NUL byte in source line"), 1) << Joined(log);
  EXPECT_EQ(Count(log, "Undefined symbol: UNDEFINED"), 1) << Joined(log);
  EXPECT_EQ(Count(log, "Build failed: 2 errors"), 1);
}

// A quit signal stops a build at its next line; nothing is written.
TEST_F(Build, AQuitSignalStopsTheBuild) {
  Project("A\n");
  Write("A.mac", "WORD 1\nWORD 2\n");
  win::InstallQuitSignals();
  std::raise(SIGINT);
  auto log = Run();
  win::ClearQuitSignal();
  EXPECT_EQ(Count(log, "# Build stopped: the program was asked to quit"), 1) << Joined(log);
  EXPECT_EQ(Count(log, "no file written"), 1);
  EXPECT_FALSE(fs::exists(folder_ / "demo.bin"));
}

TEST_F(Build, RefusedProjects) {
  auto missing = Run("nothing");
  ASSERT_EQ(missing.size(), 2u);
  EXPECT_NE(missing[0].find("# No project.\xB5 file!"), std::string::npos);
  for (const char* name : {"demo.x", "..", "a/b", ""}) {
    auto log = Run(name);
    EXPECT_EQ(Count(log, "Bad project name!"), 1) << name;
  }
  EXPECT_FALSE(fs::exists(folder_ / "nothing.prj"));
}

// The project list's own errors name the list and its line (a CR LF is one line end), also when
// they come between two sources; a terminal sees the list's name in UTF-8.
TEST_F(Build, ProjectListErrorsNameTheList) {
  Project("A\r\n#BAR\r\nB\r\n");
  Write("A.mac", "WORD 1\n");
  Write("B.mac", "WORD 2\n");
  auto log = Run();
  EXPECT_EQ(Count(log, "FILE \"demo.\xB5\"; LINE 2 # Bad Directive!"), 1) << Joined(log);

  host::ConsoleEcho = 1;
  ::testing::internal::CaptureStdout();
  Run("nothing");
  const std::string shown = ::testing::internal::GetCapturedStdout();
  host::ConsoleEcho = 0;
  EXPECT_NE(shown.find("# No project.\xC2\xB5 file!\n"), std::string::npos) << shown;
}

TEST_F(Build, ProjectDirectives) {
  Project("#FOO\n#NOLIST\n#ALIAS INC PLACE.MAC\n#ALIAS INC2, PLACE.MAC\n#UNIVERSALPREFIX Q = 7\n"
          "U\n#LISTSYMBOLS\nA\n#NOSYMBOLS\n#LIST\nB\n");
  Write("PLACE.MAC", "WORD 4\n");
  Write("U.mac", "UNIVERSAL\nDEFINE M = WORD Q\n");
  Write("A.mac", "SEARCH U\nL: M\nCOPY INC2\n");
  Write("B.mac", "WORD 5\n");
  auto log = Run();
  EXPECT_EQ(Count(log, "# Bad Directive!"), 1) << Joined(log);
  EXPECT_EQ(Count(log, "# Bad alias (missing comma)"), 1);
  EXPECT_EQ(Count(log, "--- Symbol Table Dump ---"), 1);
  EXPECT_EQ(Count(log, "L 00000000:0B"), 1);
  EXPECT_EQ(Count(log, "1: WORD 5"), 1);  // listed: only B comes after #LIST
  EXPECT_EQ(Read("demo.bin"), "");         // the build had errors: nothing written
  Project("#ALWAYSTOUCH\n#UNIVERSALPREFIX Q = 7\n#ALIAS INC2, PLACE.MAC\nU\nA\nB\n");
  Run();
  EXPECT_EQ(Read("demo.bin"), std::string("\x07\x00\x04\x00\x05\x00", 6));
  Project("#UNIVERSALPREFIX Q = 7\n#ALIAS INC2, PLACE.MAC\nU\nA\nB\n");  // the touch mode of the last build does not carry over
  auto next = Run();
  EXPECT_EQ(Count(next, "Assembling"), 0) << Joined(next);
}

}  // namespace
