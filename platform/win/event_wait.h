// The one place where the program waits for outside input: a request from another start of the
// program (see instance_channel.h) or a quit signal. Whatever arrives is handled here, on the
// calling thread, so window procedures run where the program expects them to.
#pragma once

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
}  // namespace win
