// Host services: 10,000 registry values written one by one and listed with one read, against the same
// rows written and read by the sqlite3 command line (the same journal settings, each row its own
// transaction as each registry write is); and 200 hidden runs of a program that prints 2 bytes, against
// the same runs through Python's subprocess.run (Python's own start-up taken off).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands.h"
#include "rate.h"
#include "services/processes.h"
#include "services/registry.h"

namespace {

// A scratch folder, removed at the end.
struct Scratch {
  std::string path;
  std::string File(const std::string& name) const { return path + "/" + name; }
};

constexpr int kValues = 10000;
constexpr int kRuns = 200;

std::string ValueName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "Value%05d", i);
  return name;
}

constexpr int kRounds = 3;

// Seconds for the registry calls to write the values into a fresh store and list them.
double RegistryRound(const Scratch& folder, int round, bool* right) {
  const std::string store = folder.File("registry" + std::to_string(round) + ".db");
  setenv("TEMBREL_REGISTRY", store.c_str(), 1);
  win::ResetRegistry();
  const bench::Clock::time_point start = bench::Clock::now();
  bool written = true;
  for (int i = 0; i < kValues; ++i) {
    const std::string path = "HKCU\\Software\\Bench:" + ValueName(i);
    const std::string data = "data " + std::to_string(i);
    written &= WriteRegistryValue(path.c_str(), int32_t(path.size()), data.c_str(), int32_t(data.size() + 1), REG_SZ) == 0;
  }
  std::vector<char> listing(size_t(kValues) * 12);
  const char* all = "HKCU\\Software\\Bench:";
  const int32_t listed = ReadRegistryValue(all, int32_t(std::strlen(all)), listing.data(), int32_t(listing.size()));
  const double seconds = bench::Seconds(start);
  win::ResetRegistry();
  unsetenv("TEMBREL_REGISTRY");
  *right = written && listed > kValues * 10;
  return seconds;
}

// The best of a few rounds each, taken in turn: the machine's other work weighs on both alike.
void RegistryFigures(const Scratch& folder) {
  std::ofstream script(folder.File("rows.sql"));
  script << "PRAGMA journal_mode=WAL;\nPRAGMA synchronous=NORMAL;\n"
            "CREATE TABLE v(key INTEGER, name TEXT COLLATE NOCASE, type INTEGER, data BLOB, UNIQUE(key, name));\n";
  for (int i = 0; i < kValues; ++i)
    script << "INSERT INTO v VALUES(2, '" << ValueName(i) << "', 1, 'data " << i << "');\n";
  script << "SELECT name FROM v WHERE key = 2 ORDER BY rowid;\n";
  script.close();
  double ours = 1e9, theirs = 1e9;
  bool right = true;
  for (int round = 0; round < kRounds && theirs >= 0; ++round) {
    bool roundRight = false;
    ours = std::min(ours, RegistryRound(folder, round, &roundRight));
    right &= roundRight;
    const std::string cli = folder.File("cli" + std::to_string(round) + ".db");
    const double seconds = bench::TimeCommand("sqlite3 " + cli + " < " + folder.File("rows.sql") + " > /dev/null");
    theirs = seconds < 0 ? -1 : std::min(theirs, seconds);
  }

  std::printf("registry: %d values written one by one, then listed (best of %d)\n", kValues, kRounds);
  std::printf("  registry calls      %10.2f ms%s\n", ours * 1e3, right ? "" : "  (WRITES OR LISTING FAILED)");
  if (theirs < 0) {
    std::printf("  sqlite3 command line  not available\n");
  } else {
    std::printf("  sqlite3 command line %9.2f ms (baseline)\n", theirs * 1e3);
    std::printf("  %s\n", ours <= theirs ? "at least as fast" : "SLOWER THAN THE BASELINE");
  }
}

void ProcessFigures(const Scratch& folder) {
  const std::string runs = folder.File("runs.py"), empty = folder.File("empty.py");
  std::ofstream(runs) << "import subprocess\nfor i in range(" << kRuns
                      << "):\n    subprocess.run(['printf', 'hi'], capture_output=True, timeout=10)\n";
  std::ofstream(empty) << "import subprocess\n";
  char buffer[100];
  bool right = true;
  double ours = 1e9, python = 1e9, startup = 1e9;
  for (int round = 0; round < kRounds && python >= 0 && startup >= 0; ++round) {
    const bench::Clock::time_point start = bench::Clock::now();
    for (int i = 0; i < kRuns; ++i) right &= RunHiddenProcess("printf hi", 10, buffer, sizeof buffer) == 2;
    ours = std::min(ours, bench::Seconds(start));
    const double withRuns = bench::TimeCommand("python3 " + runs), alone = bench::TimeCommand("python3 " + empty);
    python = withRuns < 0 ? -1 : std::min(python, withRuns);
    startup = alone < 0 ? -1 : std::min(startup, alone);
  }

  std::printf("hidden processes: %d runs of a program that prints 2 bytes (best of %d)\n", kRuns, kRounds);
  std::printf("  RunHiddenProcess    %10.2f ms%s\n", ours * 1e3, right ? "" : "  (WRONG RESULTS)");
  if (python < 0 || startup < 0) {
    std::printf("  python3               not available\n");
  } else {
    const double theirs = python - startup;
    std::printf("  subprocess.run      %10.2f ms (baseline, without Python's start-up)\n", theirs * 1e3);
    std::printf("  %s\n", ours < theirs ? "faster" : "NOT FASTER THAN THE BASELINE");
  }
}

}  // namespace

int main() {
  char path[] = "/tmp/tembrel-services-bench-XXXXXX";
  if (!mkdtemp(path)) return 1;
  const Scratch folder{path};
  RegistryFigures(folder);
  ProcessFigures(folder);
  std::filesystem::remove_all(path);
  return 0;
}
