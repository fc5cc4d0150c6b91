// Lets a second start of the program find the first one's frame window, as FindWindowA does across
// processes on Windows. A window class named with ShareWindowClass is claimed by the first process
// that looks for it: that process holds a lock file for as long as it lives and, once it creates a
// top-level window of the class, listens on a local socket beside the lock. A later process that
// looks for the class gets a handle standing for that window; the calls it makes on the handle
// (IsIconic, IsWindowVisible, ShowWindow, SetForegroundWindow, SendMessageA with WM_COPYDATA) travel
// over the socket and run in the first process, on its one thread, inside WaitForEvents.
//
// The lock and socket live, while the instance does, in a per-user runtime folder of mode 0700: $XDG_RUNTIME_DIR/tembrel, or
// else $TMPDIR/tembrel-<uid> (TMPDIR defaults to /tmp). Their names come from the class name and a
// hash of the program folder, so separate installations keep separate instances. The receiver
// accepts only peers of its own user and bounds every message by its length.
#pragma once
#include <poll.h>
#include <sys/types.h>

#include <string>
#include <vector>

#include "win/win_types.h"

namespace win {
void ShareWindowClass(const char* className);
bool IsSharedWindowClass(const char* className);

// The window manager's hooks.
HWND FindSharedWindow(const char* className);
void SharedWindowCreated(HWND hwnd, const char* className);
void SharedWindowDestroyed(HWND hwnd);
LRESULT RemoteWindowCall(HWND remote, UINT kind, WPARAM wParam, LPARAM lParam);

// Request kinds on the wire; a remote SendMessageA carries only WM_COPYDATA.
enum RemoteCallKind : UINT {
  kRemoteIsIconic = 1,
  kRemoteIsVisible = 2,
  kRemoteShowWindow = 3,
  kRemoteSetForeground = 4,
  kRemoteCopyData = 5,
};
// The largest WM_COPYDATA payload a peer may send.
constexpr DWORD kMaxForwardedBytes = 65536;

// The event wait's hooks: descriptors to watch and the work to do when they are ready.
void AddInstancePollFds(std::vector<pollfd>& fds);
bool ServiceInstancePollFds(const std::vector<pollfd>& fds);

// False once the running instance behind a remote window let its answers wait longer than their
// time together (2 s): its requests were not handled and later calls on it return 0 at once.
bool RemoteInstanceAnswered(HWND remote);

// The folder holding the lock and socket ("" when no safe folder could be made).
std::string InstanceRuntimeFolder();
// Tests: pretend this process runs as another user, to check that peers are refused.
void SetExpectedPeerUid(uid_t uid);
void ResetInstanceChannel();
}  // namespace win
