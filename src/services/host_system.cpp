// The network adapter query and the readability probe.
#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "guest/GuestPtr.h"
#include <string>

#include "macshim/memory/Arena.h"
#include "services/host_utilities.h"

namespace {

constexpr int kErrorNoData = 232;  // the adapter query's "no adapter" answer

struct Adapter {
  uint8_t hardware[8];
  int hardwareLength = 0;
  std::string ipText = "0.0.0.0";
};

// 0 on success, else the error number of the query.
int FirstAdapter(Adapter* adapter) {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return errno;
  std::string name;
  for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
    if (!entry->ifa_addr || (entry->ifa_flags & IFF_LOOPBACK) || entry->ifa_addr->sa_family != AF_PACKET) continue;
    auto* link = reinterpret_cast<sockaddr_ll*>(entry->ifa_addr);
    if (link->sll_halen == 0) continue;
    name = entry->ifa_name;
    adapter->hardwareLength = link->sll_halen > 8 ? 8 : link->sll_halen;
    std::memcpy(adapter->hardware, link->sll_addr, size_t(adapter->hardwareLength));
    break;
  }
  for (ifaddrs* entry = list; entry && !name.empty(); entry = entry->ifa_next) {
    if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || name != entry->ifa_name) continue;
    char text[INET_ADDRSTRLEN];
    if (inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(entry->ifa_addr)->sin_addr, text, sizeof text))
      adapter->ipText = text;
    break;
  }
  freeifaddrs(list);
  return name.empty() ? kErrorNoData : 0;
}

}  // namespace

int32_t GetNetworkAdapterInfo(int32_t kind, uint8_t* destination) {
  Adapter adapter;
  int error = FirstAdapter(&adapter);
  if (error == ENOMEM) {
    Trace(TraceChannel::network, "Error allocating memory needed to call GetAdaptersinfo\n");
    return 1;
  }
  if (error != 0) {
    Trace(TraceChannel::network, "GetAdaptersInfo failed with error: %d\n", error);
    return 0;
  }
  if (!destination) return 0;
  if (kind == 0) {
    destination[0] = uint8_t(adapter.hardwareLength);
    std::memcpy(destination + 1, adapter.hardware, size_t(adapter.hardwareLength));
  } else if (kind == 1) {
    std::memcpy(destination, adapter.ipText.data(), adapter.ipText.size() > 15 ? 15 : adapter.ipText.size());
  }
  return 0;
}

int32_t IsBadReadByte(uint32_t address) {
  // The object code's window ends at 0x80000000 (and, under the address sanitizer, its usable part at
  // 0x7FFF8000, where the sanitizer's shadow begins); page zero is never mapped.
#if defined(__SANITIZE_ADDRESS__)
  constexpr uint32_t kReadableEnd = 0x7FFF8000;
#else
  constexpr uint32_t kReadableEnd = kGuestWindowEnd;
#endif
  if (address < 0x1000 || address >= kReadableEnd) return 1;
  // In the arena only live blocks hold anything: the arena's own map answers, without touching freed
  // memory (which the sanitizer build poisons).
  if (macshim::ArenaContains(HostPointer<const void>(address)))
    return macshim::ArenaInLiveBlock(HostPointer<const void>(address), 1) ? 0 : 1;
  // Elsewhere (the program's static data) the kernel copies the byte into a pipe on our behalf and
  // reports EFAULT when it cannot read it, so the probe never faults itself.
  static int probe[2] = {-1, -1};
  if (probe[0] < 0 && pipe2(probe, O_CLOEXEC | O_NONBLOCK) != 0) return 1;
  const void* p = HostPointer<const void>(address);
  ssize_t n;
  do {
    n = write(probe[1], p, 1);
  } while (n < 0 && errno == EINTR);
  if (n == 1) {
    char sink;
    while (read(probe[0], &sink, 1) < 0 && errno == EINTR) {
    }
    return 0;
  }
  return 1;
}
