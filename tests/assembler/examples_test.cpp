// The sample application and the benchmark workloads: built with BuildProject from examples/,
// loaded as an image with their symbol maps, and run on the machine.
#include <gtest/gtest.h>
#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include "assembler/assembler.h"
#include "assembler/generator/instruction_macros.h"
#include "assembler/test_harness.h"
#include "host/text_kit.h"
#include "macshim/files/Files.h"
#include "support/code_builder.h"
#include "support/files.h"
#include "support/layers.h"
#include "support/temporary_folder.h"
#include "vm/interpreter.h"
#include "vm/machine_state.h"

namespace fs = std::filesystem;

namespace {

// The fixtures path loses its last two parts, so a fixtures folder at root/tests/fixtures leads to
// root/examples.
const fs::path kExamples = fs::path(TEMBREL_FIXTURES).parent_path().parent_path() / "examples";

using testsupport::ReadFileBytes;

// Each test builds in its own temporary folder, so the build's .bin and .map files land there and
// not among the examples. BuildFrom has to succeed before Call or InImage is used, since it fills
// both the image area and the symbol table.
class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
    test::ResetLayers();
    macshim::SetDefaultFolder(folder_.string());
    asmtest::TakeBuildLog();
  }
  void TearDown() override { test::ResetLayers(); }
  // Copies a folder of examples and builds its project; false (with the log) when it failed.
  bool BuildFrom(const fs::path& from, const char* project, std::string* log) {
    // The iterator does not descend, so building the sample leaves the workloads subfolder out.
    for (const auto& entry : fs::directory_iterator(from))
      if (entry.is_regular_file()) fs::copy_file(entry.path(), folder_ / entry.path().filename());
    // The macro file comes from the top examples folder for the workloads too. For the sample the
    // loop has already copied it, and without overwrite_existing this second copy would throw.
    fs::copy_file(kExamples / "VMOPS.MAC", folder_ / "VMOPS.MAC", fs::copy_options::overwrite_existing);
    host::ParseCursor = project;
    assembler::BuildProject();
    for (const auto& line : asmtest::TakeBuildLog()) *log += line + "\n";
    // Success is judged by the text of the log alone; the output files are read only after this
    // marker is found.
    if (log->find("Finished.") == std::string::npos) return false;
    std::string image = ReadFileBytes(folder_ / (std::string(project) + ".bin"));
    memcpy(test::ImageArea(), image.data(), image.size());
    vm::ObjectCodeStart = vm::HostAddress(test::ImageArea());
    vm::ObjectCodeEnd = vm::ObjectCodeStart + uint32_t(image.size());
    std::string map = ReadFileBytes(folder_ / (std::string(project) + ".map"));
    // Entries end in a carriage return and read NAME=1:HEX. The three characters of "=1:" are
    // skipped and the rest is read as hexadecimal, so "C=1:A" stores 10 under C.
    std::istringstream lines(map);
    std::string line;
    while (std::getline(lines, line, '\r')) {
      size_t eq = line.find("=1:");
      if (eq != std::string::npos) symbols_[line.substr(0, eq)] = uint32_t(std::stoul(line.substr(eq + 3), nullptr, 16));
    }
    return true;
  }
  // Runs the routine at the symbol until it returns to address 0.
  uint32_t Call(const std::string& symbol, uint32_t r0 = 0, uint32_t r1 = 0) {
    EXPECT_TRUE(symbols_.count(symbol)) << symbol;
    // The stack pointer is set afresh for each call, near the end of the data area, while the
    // workloads' arrays start at its beginning. It must be set before Push32, which stores the
    // return address through it.
    vm::SP = vm::HostAddress(test::DataArea()) + test::kDataAreaSize - 4096;
    vm::RegisterFile[0] = r0;
    vm::RegisterFile[1] = r1;
    vm::Push32(0);
    vm::PC = vm::ObjectCodeStart + symbols_[symbol];
    vm::RunEmulator();
    return vm::RegisterFile[0];
  }
  uint8_t* InImage(const std::string& symbol) { return test::ImageArea() + symbols_.at(symbol); }

  testsupport::TemporaryFolder temporary_;
  // Members are initialized in order of declaration, so temporary_ has to stay above folder_.
  fs::path folder_ = temporary_.path();
  std::map<std::string, uint32_t> symbols_;
};

TEST_F(Examples, InstructionMacroFileIsTheGeneratorsOutput) {
  // Regenerate with TEMBREL_UPDATE_GENERATED=1 after the opcode table changes.
  std::string generated = assembler::InstructionMacroText();
  // The stream is a temporary that is flushed and closed at the end of this statement, so the
  // comparison below already reads the new file.
  if (getenv("TEMBREL_UPDATE_GENERATED")) std::ofstream(kExamples / "VMOPS.MAC", std::ios::binary) << generated;
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing both whole texts.
  EXPECT_TRUE(ReadFileBytes(kExamples / "VMOPS.MAC") == generated) << "examples/VMOPS.MAC is out of date";
}

TEST_F(Examples, SampleApplicationBuildsAndRuns) {
  std::string log;
  ASSERT_TRUE(BuildFrom(kExamples, "sample", &log)) << log;
  EXPECT_EQ(symbols_["START"], 0u);
  Call("MAIN");
  uint32_t fib, primes;
  memcpy(&fib, InImage("FIBRESULT"), 4);
  memcpy(&primes, InImage("PRIMERESULT"), 4);
  // 6765 is the 20th Fibonacci number, and 168 is the count of primes below 1000.
  EXPECT_EQ(fib, 6765u);
  EXPECT_EQ(primes, 168u);
  const char* greeting = "Hello from the sample application";
  // The message is a length byte, here 33, followed by its characters.
  EXPECT_EQ(InImage("MESSAGE")[0], strlen(greeting));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(InImage("MESSAGE") + 1), strlen(greeting)), greeting);
}

TEST_F(Examples, WorkloadsBuildAndComputeWhatNativeCodeComputes) {
  std::string log;
  ASSERT_TRUE(BuildFrom(kExamples / "workloads", "workloads", &log)) << log;
  uint32_t seed = 7;
  // Unsigned arithmetic wraps modulo 2^32, which the routine must match. It gets the step count in
  // R0 and the seed in R1.
  for (int i = 0; i < 1000; i++) seed = seed * 1103515245u + 12345u;
  EXPECT_EQ(Call("LCG", 1000, 7), seed);
  EXPECT_EQ(Call("FIBONACCI", 24), 46368u);
  uint8_t* bytes = test::DataArea();
  uint32_t sum = 0;
  // The assignment yields the stored byte, so the sum adds truncated values: i = 7 gives 270,
  // stored and added as 14.
  for (int i = 0; i < 5000; i++) sum += (bytes[i] = uint8_t(i * 37 + 11));
  EXPECT_EQ(Call("BYTESUM", vm::HostAddress(bytes), 5000), sum);
  // BYTESUM's data still fills the first 5000 bytes, so the array is cleared before the sieve uses
  // it.
  memset(bytes, 0, 10000);
  EXPECT_EQ(Call("SIEVE", vm::HostAddress(bytes), 10000), 1229u);
  EXPECT_EQ(Call("STRINGS", 50), 50u);
}

}  // namespace
