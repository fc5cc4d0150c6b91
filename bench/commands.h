// Running the baseline tools the benchmarks compare against: a command's output, or its time.
#pragma once
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

// Runs a shell command and returns its standard output.
inline std::string Run(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return out;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Seconds the command takes, or a negative number when it fails.
inline double TimeCommand(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = std::system(command.c_str());
  return status == 0 ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
}

}  // namespace bench
