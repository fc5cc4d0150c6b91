/*
 * Blocks the calling thread in one poll over the quit-signal pipe, the instance channel's sockets
 * and the event source's descriptors, then hands the sockets and the source their own results. The
 * signal handler records the signal, runs the hook and writes to the pipe, which ends a poll in
 * progress. A pending quit makes later waits return true at once until ClearQuitSignal is called.
 */
#include "win/event_wait.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <vector>

#include "win/instance_channel.h"

namespace win {
namespace {
volatile sig_atomic_t quitSignal = 0;
int signalPipe[2] = {-1, -1};  // the handler writes a byte so that a wait in progress wakes up
const char kWakeByte = 1;       // not on the handler's stack, which some checkers cannot place

void (*volatile quitSignalHook)() = nullptr;
const EventSource* eventSource = nullptr;

void OnQuitSignal(int signal) {
  // The interrupted code may be about to read errno, which the hook or write can change.
  int saved = errno;
  quitSignal = signal;
  if (auto hook = quitSignalHook) hook();
  if (signalPipe[1] >= 0) {
    if (write(signalPipe[1], &kWakeByte, 1) < 0) {
      // The pipe is full: a wake-up is already pending.
    }
  }
  errno = saved;
}
}  // namespace

void InstallQuitSignals(void (*onSignal)()) {
  quitSignalHook = onSignal;
  // Both ends are non-blocking: the handler cannot stall on a full pipe, and the drain loop in
  // WaitForEvents ends once the pipe is empty.
  if (signalPipe[0] < 0 && pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) signalPipe[0] = signalPipe[1] = -1;
  struct sigaction action {};
  action.sa_handler = OnQuitSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool QuitSignalReceived() { return quitSignal != 0; }
int QuitSignalNumber() { return quitSignal; }
void ClearQuitSignal() { quitSignal = 0; }

void SetEventSource(const EventSource* source) { eventSource = source; }

bool WaitForEvents(int timeoutMs) {
  if (quitSignal) return true;
  const EventSource* source = eventSource;
  // What the source already holds is handled before any wait.
  if (source && source->service({})) return true;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
  for (;;) {
    std::vector<pollfd> fds;
    if (signalPipe[0] >= 0) fds.push_back({signalPipe[0], POLLIN, 0});
    AddInstancePollFds(fds);
    const size_t sourceFds = fds.size();
    if (source && source->addPollFds) source->addPollFds(fds);
    int wait = -1;
    if (timeoutMs >= 0) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      wait = int(std::max<int64_t>(left.count(), 0));
    }
    // With timeoutMs 500 and longestPollMs 20, polls last at most 20 ms and the loop repeats until
    // the 500 ms are over.
    if (source && source->longestPollMs >= 0) wait = wait < 0 ? source->longestPollMs : std::min(wait, source->longestPollMs);
    const int ready = poll(fds.data(), nfds_t(fds.size()), wait);
    bool handled = false;
    if (ready > 0) {
      if (signalPipe[0] >= 0 && (fds[0].revents & POLLIN)) {
        char drain[64];
        while (read(signalPipe[0], drain, sizeof drain) > 0) {
        }
      }
      handled = ServiceInstancePollFds(fds);
    }
    // The call stands left of the || so that the source is serviced even when an instance request
    // was already handled.
    if (source) handled = source->service(std::vector<pollfd>(fds.begin() + ptrdiff_t(sourceFds), fds.end())) || handled;
    if (handled || quitSignal) return true;
    if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
  }
}
}  // namespace win
