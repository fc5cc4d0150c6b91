/*
 * Keeps one shared log of stub calls: a set of names decides whether a call is traced, and a flag
 * decides whether it is also stored with its arguments.
 */
#include "services/pending_calls.h"

#include <set>
#include <string>

#include "win/trace.h"

namespace services {
namespace {
bool recording = false;
std::vector<PendingCall> calls;
std::set<std::string> traced;
}  // namespace

void NotePendingCall(const char* routine, std::initializer_list<int64_t> arguments) {
  if (traced.insert(routine).second) Trace(TraceChannel::services, "%s is not built yet: it does nothing and answers failure", routine);
  if (recording) calls.push_back(PendingCall{routine, std::vector<int64_t>(arguments)});
}

void RecordPendingCalls(bool on) { recording = on; }
const std::vector<PendingCall>& PendingCalls() { return calls; }
// Leaves the flag and the traced names alone, so a routine already traced stays silent.
void ClearPendingCalls() { calls.clear(); }

void ResetPendingCalls() {
  recording = false;
  calls.clear();
  traced.clear();
}

}  // namespace services
