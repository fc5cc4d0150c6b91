/*
 * Keeps one list of lines for the whole process; lines are added only while tracing is on, and
 * ending hands the list over.
 */
#include "macshim/quickdraw/DrawTrace.h"

namespace macshim {
namespace {
bool gOn = false;
std::vector<std::string> gCalls;
}  // namespace

void BeginDrawTrace() {
  gCalls.clear();
  gOn = true;
}
std::vector<std::string> EndDrawTrace() {
  gOn = false;
  std::vector<std::string> out;
  out.swap(gCalls);
  return out;
}
bool DrawTraceOn() { return gOn; }
void TraceDrawCall(const std::string& line) {
  if (gOn) gCalls.push_back(line);
}

}  // namespace macshim
