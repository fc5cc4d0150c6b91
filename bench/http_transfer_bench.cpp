// The object code's HTTP transfer: a 256 MB body from a loopback `python3 -m http.server` into a 256 MB
// buffer, against `curl -o /dev/null` of the same URL in the same run (the best of five each). The goal:
// at least 0.9 of curl's throughput.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "guest/GuestPtr.h"
#include "macshim/memory/Arena.h"
#include "rate.h"
#include "services/http_library.h"
#include "services/http_transfers.h"

// Writes a patterned body file, serves it from a child Python process, and alternates the
// library's transfer with a curl process for up to five rounds. Each side keeps its shortest time.
// The first failure ends the rounds, yet the server, folder and transfer state are still released
// before the verdict. The exit status is 0 only for a correct body and a ratio of at least 0.9.
extern char** environ;

namespace {

constexpr int32_t kBodyBytes = 256 << 20;

// Starts the server on a free port of 127.0.0.1; its port, or 0.
int StartServer(const std::string& folder, pid_t* pid) {
  int out[2];
  if (pipe(out) != 0) return 0;
  // Port 0 lets the system choose a free port, and -u makes Python write its start line at once
  // instead of holding it in a buffer while this process waits on the pipe.
  const char* argv[] = {"/usr/bin/python3", "-u", "-m", "http.server", "--bind", "127.0.0.1", "--directory",
                        folder.c_str(), "0", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const int failed = posix_spawn(pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must drop its copy of the write end; otherwise a child that exits without printing
  // would never give end of file, and the read loop would hang.
  close(out[1]);
  if (failed) return 0;
  std::string line;
  char c;
  while (line.find('\n') == std::string::npos && read(out[0], &c, 1) == 1) line += c;
  close(out[0]);
  // The 6 is the length of " port ", so "port 8123 (" yields 8123; atoi stops at the space.
  const size_t at = line.find(" port ");
  return at == std::string::npos ? 0 : std::atoi(line.c_str() + at + 6);
}

}  // namespace

int main() {
  // mkdtemp fills in the X characters in place, so this must be a writable array.
  char folderName[] = "/tmp/tembrel-http-bench-XXXXXX";
  if (!mkdtemp(folderName)) return 1;
  const std::string folder = folderName;
  {
    std::vector<char> block(1 << 20);
    for (size_t i = 0; i < block.size(); ++i) block[i] = char(i * 131 % 251);
    // The enclosing block closes the stream, flushing the file before the server starts.
    std::ofstream body(folder + "/body.bin", std::ios::binary);
    for (int i = 0; i < (kBodyBytes >> 20); ++i) body.write(block.data(), std::streamsize(block.size()));
  }
  pid_t server = 0;
  const int port = StartServer(folder, &server);
  if (!port) {
    std::filesystem::remove_all(folder);
    std::printf("http transfer: python3 -m http.server did not start\n");
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/body.bin";
  const std::string curlCommand = "curl -s -o /dev/null '" + url + "'";
  StartCurl();
  char* urlText = macshim::ArenaCopyText(url.c_str());
  // Zero-filling touches the buffer's pages here, outside the timed part.
  std::vector<uint8_t> buffer(kBodyBytes);

  bool correct = std::system(curlCommand.c_str()) == 0;  // warms the file cache and checks curl is there
  double ours = 1e9, theirs = 1e9;
  for (int round = 0; round < 5 && correct; ++round) {
    auto start = bench::Clock::now();
    SetCurlOption(10002, GuestAddress(urlText));
    const int32_t stored = PerformCurlTransfer(buffer.data(), kBodyBytes);
    ours = std::min(ours, bench::Seconds(start));
    // Checks the length and the last byte only: position 1,048,575 in the block gives 61, which
    // the zero-filled buffer cannot show by chance in the first round.
    correct = stored == kBodyBytes && buffer[kBodyBytes - 1] == uint8_t((kBodyBytes - 1) % (1 << 20) * 131 % 251);
    start = bench::Clock::now();
    correct = correct && std::system(curlCommand.c_str()) == 0;
    theirs = std::min(theirs, bench::Seconds(start));
  }
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  std::filesystem::remove_all(folder);
  macshim::ArenaFree(urlText);
  StopCurl();
  if (!correct) {
    std::printf("http transfer: the body did not arrive whole (or curl is missing)\n");
    return 1;
  }
  const double mb = kBodyBytes / double(1 << 20);
  // Both sides move the same bytes, so the throughput ratio is the inverse of the times: curl 0.18
  // s against 0.20 s gives 0.90.
  const double ratio = theirs / ours;
  std::printf("http transfer: 256 MB over loopback into a 256 MB buffer\n");
  std::printf("  PerformCurlTransfer %8.0f MB/s\n", mb / ours);
  std::printf("  curl -o /dev/null   %8.0f MB/s (baseline)\n", mb / theirs);
  std::printf("  ratio               %8.2f (goal at least 0.90: %s)\n", ratio, ratio >= 0.9 ? "met" : "NOT MET");
  return ratio >= 0.9 ? 0 : 1;
}
