// How often a piece of work runs per second: the measuring loop the drawing benchmarks share.
#pragma once
#include <chrono>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Calls `run` (with a counter) until about half a second has passed; returns calls per second.
template <class F>
double Rate(F run) {
  int calls = 0;
  const Clock::time_point start = Clock::now();
  double elapsed = 0;
  do {
    for (int i = 0; i < 16; ++i) run(i);
    calls += 16;
    elapsed = Seconds(start);
  } while (elapsed < 0.5);
  return calls / elapsed;
}

}  // namespace bench
