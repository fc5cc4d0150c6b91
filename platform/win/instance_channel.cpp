/*
 * Lets a later start of the program reach the window of the running one over a Unix socket. The
 * process that holds a file lock is the instance: FindSharedWindow takes the lock or connects to
 * its holder, and SharedWindowCreated opens the listening socket once the window exists. The event
 * wait then polls the sockets, and each request read is run on the window and answered. In the
 * other process RemoteWindowCall sends a request and waits for the reply. The tables here have no
 * lock of their own, so calls must come from one thread.
 */
#include "win/instance_channel.h"

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "win/debug_output.h"
#include "win/kernel.h"
#include "win/window_manager.h"

namespace win {
namespace {

constexpr uint32_t kMagic = 0x4C424D54;  // "TMBL"
constexpr uint16_t kVersion = 1;
constexpr int kConnectWaitMs = 2000;  // the first start may not have made its window yet
// All the answers of the running instance together: one that runs object code which never waits
// for events answers nothing, and the second start must not hang on it.
constexpr int kReplyWaitMs = 2000;
constexpr size_t kMaxClients = 8;

// Travels as raw bytes, so both ends need this exact layout: 4 + 2 + 2 + 4 + 4 + 4 = 20 bytes,
// followed by cbData bytes of payload.
struct WireHeader {
  uint32_t magic;
  uint16_t version;
  uint16_t kind;
  uint32_t argument;
  uint32_t dwData;
  uint32_t cbData;
};
static_assert(sizeof(WireHeader) == 20);

struct WireReply {
  uint32_t magic;
  int32_t result;
};

// A plain record that can be copied: its descriptors are closed by Release, not by a destructor.
// lockFd stays open as long as the claim lasts, since closing it gives up the lock; listenFd is -1
// until a window exists.
struct Claim {
  std::string folder;
  std::string key;
  int lockFd = -1;
  int listenFd = -1;
  HWND window = nullptr;
};

std::set<std::string> sharedClasses;
std::map<std::string, Claim> claims;  // by class name, lower case
std::vector<int> clients;             // accepted connections, oldest first
std::map<int, long long> replyDeadlines;  // by connection to a running instance
std::set<int> silentInstances;            // connections whose instance let a reply wait run out
bool expectedUidSet = false;
uid_t expectedUid = 0;
// Set while requests run. A window procedure may wait for events itself, and that inner wait must
// not start on another request.
bool servicing = false;

void Trace(const std::string& text) { OutputDebugStringA((text + "\r\n").c_str()); }

std::string Lower(const char* s) {
  std::string out(s);
  for (char& c : out) c = char((c >= 'A' && c <= 'Z') ? c + 32 : c);
  return out;
}

uid_t ExpectedUid() { return expectedUidSet ? expectedUid : geteuid(); }

// The program folder, with links resolved, names the instance: separate installations stay apart.
std::string InstanceKey(const char* className) {
  char module[PATH_MAX];
  DWORD n = GetModuleFileNameA(nullptr, module, sizeof module);
  std::string folder(module, n);
  size_t slash = folder.find_last_of('/');
  folder = slash == std::string::npos ? "." : folder.substr(0, slash);
  char resolved[PATH_MAX];
  if (realpath(folder.c_str(), resolved)) folder = resolved;
  // The hash turns a folder path of any length into 16 hex digits, which keeps the socket's path
  // short. Both starts must compute it alike to meet at the same files; the multiplication wraps
  // at 64 bits.
  uint64_t hash = 0xcbf29ce484222325ULL;  // FNV-1a
  for (unsigned char c : folder) {
    hash ^= c;
    hash *= 0x100000001b3ULL;
  }
  char text[32];
  std::snprintf(text, sizeof text, "-%016llx", static_cast<unsigned long long>(hash));
  return std::string(className) + text;
}

bool SocketAddress(const std::string& path, sockaddr_un& address) {
  std::memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  // The terminating NUL must fit too, so a path exactly as long as sun_path is refused.
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

void CloseClient(int fd) {
  for (size_t i = 0; i < clients.size(); ++i) {
    if (clients[i] == fd) {
      clients.erase(clients.begin() + long(i));
      break;
    }
  }
  close(fd);
}

std::string LockPath(const Claim& claim) { return claim.folder + "/" + claim.key + ".lock"; }

// Closed descriptors are set to -1, so a second call does nothing. The socket's name is removed
// only if this process was listening on it.
void Release(Claim& claim) {
  if (claim.listenFd >= 0) {
    close(claim.listenFd);
    claim.listenFd = -1;
    unlink((claim.folder + "/" + claim.key + ".sock").c_str());  // ours: we hold the lock
  }
  // The lock file goes while it is still locked: a start that opened it before cannot lock it
  // afterwards, since TakeLock checks that the locked file is still the one of that name.
  if (claim.lockFd >= 0) {
    unlink(LockPath(claim).c_str());
    close(claim.lockFd);
  }
  claim.lockFd = -1;
  claim.window = nullptr;
}

// At the process's exit the channel's files are removed, so that none are left in the runtime folder.
void ReleaseAllClaims() {
  while (!clients.empty()) CloseClient(clients.front());
  for (auto& [name, claim] : claims) Release(claim);
  claims.clear();
}

// On failure the claim still tells the caller why: an empty folder means there is no runtime
// folder, while a filled folder and key give the place of the running instance's socket.
bool TakeLock(const char* className, Claim& claim) {
  claim.folder = InstanceRuntimeFolder();
  if (claim.folder.empty()) return false;
  claim.key = InstanceKey(className);
  const std::string lockPath = LockPath(claim);
  for (int attempt = 0; attempt < 8; ++attempt) {
    claim.lockFd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (claim.lockFd < 0) return false;
    // The lock is asked for without waiting; a refusal usually means that a running instance holds
    // it, and trying again at once would not help.
    if (flock(claim.lockFd, LOCK_EX | LOCK_NB) != 0) break;
    // The file may have been removed by the instance that ended just now: then lock the new one.
    struct stat locked, named;
    if (fstat(claim.lockFd, &locked) == 0 && stat(lockPath.c_str(), &named) == 0 && locked.st_ino == named.st_ino &&
        locked.st_dev == named.st_dev) {
      // The exit hook is added once per process, when the first lock is taken, and covers the
      // claims made later as well.
      static bool hooked = false;
      if (!hooked) AddProcessExitHook(ReleaseAllClaims);
      hooked = true;
      return true;
    }
    close(claim.lockFd);
  }
  if (claim.lockFd >= 0) close(claim.lockFd);
  claim.lockFd = -1;
  return false;
}

long long NowMs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec * 1000LL + ts.tv_nsec / 1000000;
}

// The time left is worked out again after a signal, so interruptions do not lengthen the wait. A
// hang-up also counts as readable; the recv that follows finds it out.
bool WaitReadable(int fd, int timeoutMs) {
  long long deadline = NowMs() + timeoutMs;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    int left = int(deadline - NowMs());
    if (left < 0) return false;
    int r = poll(&p, 1, left);
    if (r > 0) return true;
    if (r == 0 || errno != EINTR) return false;
  }
}

// Runs one request of another start on our window and answers it.
void Execute(int fd, const WireHeader& header, const char* payload) {
  LRESULT result = 0;
  Claim* claim = nullptr;
  for (auto& [name, c] : claims) {
    if (c.window && IsWindow(c.window)) claim = &c;
  }
  HWND target = claim ? claim->window : nullptr;
  // Without a live window the result stays 0 and a reply still goes out, so the other start need
  // not wait for its time limit.
  if (target) {
    switch (header.kind) {
      case kRemoteIsIconic:
        result = IsIconic(target);
        break;
      case kRemoteIsVisible:
        result = IsWindowVisible(target);
        break;
      case kRemoteShowWindow:
        // The argument is unsigned, so this one comparison bounds it on both sides; a larger value
        // is answered with 0.
        if (header.argument <= SW_SHOWDEFAULT) result = ShowWindow(target, int(header.argument));
        break;
      case kRemoteSetForeground:
        result = SetForegroundWindow(target);
        break;
      case kRemoteCopyData: {
        // The data goes on with a NUL after it, but the receiver is told only its true length.
        std::vector<char> data(header.cbData + 1, 0);
        std::memcpy(data.data(), payload, header.cbData);
        COPYDATASTRUCT cds{header.dwData, header.cbData, data.data()};
        // The window procedure runs before this returns, and the buffer is gone afterwards, so a
        // receiver that wants to keep the data must copy it.
        result = SendMessageA(target, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds));
        break;
      }
    }
  }
  WireReply reply{kMagic, int32_t(result)};
  // A peer that does not read cannot block the instance, and one that has gone raises no SIGPIPE.
  // If the whole reply cannot be sent, the connection is dropped.
  if (send(fd, &reply, sizeof reply, MSG_NOSIGNAL | MSG_DONTWAIT) != ssize_t(sizeof reply)) CloseClient(fd);
}

void Accept(int listenFd) {
  for (;;) {
    // The listening socket is non-blocking, so the loop takes every connection that is waiting and
    // ends when accept4 finds none.
    int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd < 0) return;
    ucred peer{};
    socklen_t length = sizeof peer;
    // The kernel supplies the peer's user id, so another user's connection is closed before a byte
    // of it is read.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0 || peer.uid != ExpectedUid()) {
      Trace("single instance: refused a connection from user " + std::to_string(peer.uid));
      close(fd);
      continue;
    }
    // With eight connections open, a ninth closes the oldest.
    if (clients.size() >= kMaxClients) CloseClient(clients.front());
    clients.push_back(fd);
  }
}

// Reads one request; false when the connection was closed.
bool Receive(int fd) {
  // Sized for the largest valid request. The buffer is shared between calls, and the servicing
  // flag keeps a nested wait from overwriting a payload that Execute is using.
  static std::vector<char> buffer(sizeof(WireHeader) + kMaxForwardedBytes);
  // A SOCK_SEQPACKET socket keeps message borders, so one recv takes one whole request. MSG_TRUNC
  // makes n the true length even when the message exceeds the buffer, which lets the check below
  // notice it.
  ssize_t n = recv(fd, buffer.data(), buffer.size(), MSG_TRUNC | MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return true;
  if (n <= 0) {
    CloseClient(fd);
    return false;
  }
  WireHeader header;
  std::memcpy(&header, buffer.data(), std::min(size_t(n), sizeof header));
  // The length tests come first because a short message leaves the header partly unset and would
  // make the subtraction wrap. A payload of 5 bytes gives n = 25, and 25 - 20 must equal cbData.
  bool good = size_t(n) <= buffer.size() && size_t(n) >= sizeof header && header.magic == kMagic &&
              header.version == kVersion && header.cbData <= kMaxForwardedBytes &&
              size_t(n) - sizeof header == header.cbData;
  if (!good) {
    Trace("single instance: dropped a malformed request of " + std::to_string(n) + " bytes");
    CloseClient(fd);
    return false;
  }
  Execute(fd, header, buffer.data() + sizeof header);
  return true;
}

}  // namespace

void ShareWindowClass(const char* className) {
  if (className && *className) sharedClasses.insert(Lower(className));
}

bool IsSharedWindowClass(const char* className) {
  return className && sharedClasses.count(Lower(className)) != 0;
}

std::string InstanceRuntimeFolder() {
  std::string folder;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    folder = std::string(runtime) + "/tembrel";
  } else {
    const char* temp = std::getenv("TMPDIR");
    folder = std::string(temp && temp[0] == '/' ? temp : "/tmp") + "/tembrel-" + std::to_string(geteuid());
  }
  // The result is not looked at, since the folder usually exists already. The lstat below decides:
  // a symbolic link, another owner or a mode other than 0700 is refused.
  mkdir(folder.c_str(), 0700);
  struct stat info;
  if (lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != geteuid() ||
      (info.st_mode & 0777) != 0700) {
    Trace("single instance: no safe runtime folder at " + folder + "; running on its own");
    return "";
  }
  return folder;
}

HWND FindSharedWindow(const char* className) {
  std::string name = Lower(className);
  if (claims.count(name)) return nullptr;  // this process is the instance
  Claim claim;
  // The claim is kept before there is a window. Another start in that interval finds the lock
  // taken but no socket, which is why the loop below keeps trying.
  if (TakeLock(className, claim)) {
    claims[name] = claim;
    return nullptr;
  }
  if (claim.folder.empty()) return nullptr;
  sockaddr_un address;
  if (!SocketAddress(claim.folder + "/" + claim.key + ".sock", address)) return nullptr;
  long long deadline = NowMs() + kConnectWaitMs;
  do {
    // Each attempt gets a fresh socket, with a pause of 20 ms after a failure, until
    // kConnectWaitMs is over. A connected one is handed to NewRemoteWindow and stays open.
    int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
    if (fd < 0) return nullptr;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return NewRemoteWindow(fd);
    close(fd);
    timespec pause{0, 20 * 1000000};
    nanosleep(&pause, nullptr);
  } while (NowMs() < deadline);
  Trace("single instance: the running instance does not answer; running on its own");
  return nullptr;
}

void SharedWindowCreated(HWND hwnd, const char* className) {
  std::string name = Lower(className);
  auto it = claims.find(name);
  // No claim exists when the window was made without a successful FindSharedWindow before it, so
  // the lock is tried here.
  if (it == claims.end()) {
    Claim claim;
    if (!TakeLock(className, claim)) return;  // another process is the instance
    it = claims.emplace(name, claim).first;
  }
  Claim& claim = it->second;
  // While one window of the class is being served, further windows of that class do not replace
  // it.
  if (claim.listenFd >= 0) return;
  claim.window = hwnd;
  std::string path = claim.folder + "/" + claim.key + ".sock";
  sockaddr_un address;
  if (!SocketAddress(path, address)) {
    Trace("single instance: socket path too long: " + path);
    return;
  }
  unlink(path.c_str());  // a socket left by a process that died; the lock makes this safe
  int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 8) != 0) {
    Trace("single instance: cannot listen on " + path + ": " + std::strerror(errno));
    close(fd);
    return;
  }
  // Stored only once listening works; until then Release leaves the socket's name alone and the
  // poll functions pass over the claim.
  claim.listenFd = fd;
}

void SharedWindowDestroyed(HWND hwnd) {
  for (auto it = claims.begin(); it != claims.end(); ++it) {
    if (it->second.window != hwnd) continue;
    while (!clients.empty()) CloseClient(clients.front());
    // Gives up the lock too, so the next start can become the instance although this process may
    // still be running.
    Release(it->second);
    claims.erase(it);
    return;
  }
}

// Returns 0 for every failure, which can also be a real answer; RemoteInstanceAnswered tells
// whether a wait for a reply ran out.
LRESULT RemoteWindowCall(HWND remote, UINT kind, WPARAM wParam, LPARAM lParam) {
  int fd = RemoteWindowConnection(remote);
  if (fd < 0) return 0;
  std::vector<char> message(sizeof(WireHeader));
  WireHeader header{kMagic, kVersion, uint16_t(kind), uint32_t(wParam), 0, 0};
  if (kind == kRemoteCopyData) {
    auto* cds = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    // Refused on this side because the receiver would drop the connection over an oversized
    // request.
    if (!cds || cds->cbData > kMaxForwardedBytes || (cds->cbData && !cds->lpData)) return 0;
    header.argument = 0;
    header.dwData = uint32_t(cds->dwData);
    header.cbData = cds->cbData;
    message.insert(message.end(), static_cast<const char*>(cds->lpData),
                   static_cast<const char*>(cds->lpData) + cds->cbData);
  }
  // Copied in after the payload was appended, when the sizes are final; header and data must leave
  // in a single send to arrive as one message.
  std::memcpy(message.data(), &header, sizeof header);
  if (silentInstances.count(fd)) return 0;
  // emplace keeps an existing deadline, so all calls on a connection share one allowance: if the
  // first reply takes 1500 ms, 500 ms are left for the rest.
  const long long deadline = replyDeadlines.emplace(fd, NowMs() + kReplyWaitMs).first->second;
  if (send(fd, message.data(), message.size(), MSG_NOSIGNAL) != ssize_t(message.size())) return 0;
  if (!WaitReadable(fd, int(std::max(0LL, deadline - NowMs())))) {
    // From now on calls on this connection return 0 at once. This also keeps a late reply from
    // being taken for the answer to a later request.
    silentInstances.insert(fd);
    return 0;
  }
  WireReply reply{};
  if (recv(fd, &reply, sizeof reply, 0) != ssize_t(sizeof reply) || reply.magic != kMagic) return 0;
  return reply.result;
}

void AddInstancePollFds(std::vector<pollfd>& fds) {
  if (servicing) return;  // a window procedure waiting inside a forwarded request
  for (auto& [name, claim] : claims) {
    if (claim.listenFd >= 0) fds.push_back({claim.listenFd, POLLIN, 0});
  }
  for (int fd : clients) fds.push_back({fd, POLLIN, 0});
}

bool ServiceInstancePollFds(const std::vector<pollfd>& fds) {
  if (servicing) return false;
  servicing = true;
  bool handled = false;
  std::set<int> listeners;
  for (auto& [name, claim] : claims) {
    if (claim.listenFd >= 0) listeners.insert(claim.listenFd);
  }
  // Clients are looked up anew for each entry, because an earlier one may have closed them: Accept
  // drops the oldest at the limit, and a request can destroy the window.
  for (const pollfd& p : fds) {
    if (!(p.revents & (POLLIN | POLLHUP | POLLERR))) continue;
    if (listeners.count(p.fd)) {
      Accept(p.fd);
      handled = true;
    } else if (std::find(clients.begin(), clients.end(), p.fd) != clients.end()) {
      Receive(p.fd);
      handled = true;
    }
  }
  servicing = false;
  return handled;
}

void SetExpectedPeerUid(uid_t uid) {
  expectedUidSet = true;
  expectedUid = uid;
}

bool RemoteInstanceAnswered(HWND remote) {
  return !silentInstances.count(RemoteWindowConnection(remote));
}

void ResetInstanceChannel() {
  ReleaseAllClaims();
  replyDeadlines.clear();
  silentInstances.clear();
  sharedClasses.clear();
  // With the flag off, ExpectedUid goes back to the process's own effective user, whatever
  // expectedUid still holds.
  expectedUidSet = false;
}

}  // namespace win
