// The one place where the program waits for outside input: a request from another start of the
// program (see instance_channel.h), a quit signal, or the input of an event source (a display back
// end). Whatever arrives is handled here, on the calling thread, so window procedures run where the
// program expects them to.
#pragma once
#include <poll.h>

#include <vector>

namespace win {
// Waits at most timeoutMs milliseconds (negative: without limit) and handles what arrived; true when
// something was handled or a quit signal is pending.
bool WaitForEvents(int timeoutMs);
// SIGINT and SIGTERM become a pending quit request instead of ending the process; onSignal, when
// given, is called in the signal handler (it must be safe there), for work that must stop at once.
void InstallQuitSignals(void (*onSignal)() = nullptr);
bool QuitSignalReceived();
int QuitSignalNumber();  // of the pending quit request, 0 when there is none
void ClearQuitSignal();

// Another source of outside input, such as a display back end: the descriptors it has to watch, the
// work to do whenever the wait wakes or begins (with the descriptors' results, empty at the beginning),
// true when that work delivered something, and the longest it lets one poll last (-1: no limit), for a
// source that must look for input that no descriptor announces.
struct EventSource {
  void (*addPollFds)(std::vector<pollfd>& fds);
  bool (*service)(const std::vector<pollfd>& fds);
  int longestPollMs;
};
// One source at a time; nil removes it.
void SetEventSource(const EventSource* source);
}  // namespace win
