// Timing both sides of a comparison the same way: CPU time (user and system) of this process for work
// run here, and of the command and everything it starts for a baseline tool, so a machine busy with
// other work slows neither side's figure more than the other's; and the machine's load, printed with
// every figure.
#pragma once
#include <sys/resource.h>
#include <sys/time.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

inline double CpuSeconds() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// CPU seconds of `work` run in this process.
template <class F>
double CpuSecondsOf(F&& work) {
  const double start = CpuSeconds();
  work();
  return CpuSeconds() - start;
}

// CPU seconds of the children waited for so far.
inline double ChildCpuSeconds() {
  rusage usage;
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// CPU seconds of a shell command and all it starts, or a negative number when it fails.
inline double CommandCpuSeconds(const std::string& command) {
  const double start = ChildCpuSeconds();
  const int status = std::system(command.c_str());
  return status == 0 ? ChildCpuSeconds() - start : -1;
}

// The best (least) of two figures, where a negative one is a failed run.
inline double Best(double best, double figure) { return figure < 0 ? best : std::min(best, figure); }

// "load 1.23 0.98 0.75": the machine's load averages over 1, 5 and 15 minutes.
inline std::string Load() {
  double one = -1, five = -1, fifteen = -1;
  if (FILE* f = std::fopen("/proc/loadavg", "r")) {
    if (std::fscanf(f, "%lf %lf %lf", &one, &five, &fifteen) != 3) one = five = fifteen = -1;
    std::fclose(f);
  }
  char text[64];
  std::snprintf(text, sizeof text, "load %.2f %.2f %.2f", one, five, fifteen);
  return text;
}

}  // namespace bench
