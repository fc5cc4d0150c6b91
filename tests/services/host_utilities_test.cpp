/*
 * Checks small host services by what a caller can see: a bounded message buffer with printf-style
 * appends, a query that copies a network adapter's hardware or IP address into a byte buffer, a
 * probe for whether a guest address can be read, and a process exit that runs registered hooks.
 * Output buffers are filled with marker bytes first, so that stray or absent writes show. What
 * depends on the machine is worked out separately from the system's own interfaces.
 */
#include <gtest/gtest.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "guest/GuestPtr.h"
#include "macshim/memory/Memory.h"
#include "services/host_utilities.h"
#include "win/debug_output.h"
#include "win/kernel.h"

namespace {

TEST(HostMessageBuffer, AppendsWhileItFits) {
  services::ResetHostUtilities();
  ClearHostMessage();
  // The answer is the total length so far, not the length added: 16 characters, then 12 more make
  // 28.
  EXPECT_EQ(AppendHostMessage("Count %d, %d, %d, %d", 1, 2, 3, 4), 16);
  EXPECT_EQ(AppendHostMessage(" and %d, %d, %d", 5, 6, 7), 28);
  EXPECT_EQ(GetHostMessageSize(), 28);
  EXPECT_STREQ(GetHostMessageText(), "Count 1, 2, 3, 4 and 5, 6, 7");

  ClearHostMessage();
  EXPECT_EQ(GetHostMessageSize(), 0);
  EXPECT_EQ(GetHostMessageText()[0], 'C');  // clearing only resets the length

  std::string filler(9950, 'x');
  EXPECT_EQ(AppendHostMessage("%s", filler.c_str()), 9950);
  std::string hundred(100, 'y');
  EXPECT_EQ(AppendHostMessage("%s", hundred.c_str()), -1);
  EXPECT_EQ(GetHostMessageSize(), 9950);
  EXPECT_EQ(GetHostMessageText()[9950], 0);  // the refused text leaves no part of itself after the end
  std::string fits(46, 'z');
  EXPECT_EQ(AppendHostMessage("%s", fits.c_str()), 9996);  // exactly 4 bytes left free
  EXPECT_EQ(GetHostMessageText()[9996], 0);
  // At 9,996 one more character is refused, while an empty text leaves the total as it is and so
  // still succeeds.
  EXPECT_EQ(AppendHostMessage("%s", "a"), -1);
  EXPECT_EQ(AppendHostMessage("%s", ""), 9996);
}

TEST(NetworkAdapter, MatchesTheFirstInterfaceOrTracesTheFailure) {
  // The expected adapter, read independently from the system's interface files.
  std::string expected;
  ifaddrs* list = nullptr;
  ASSERT_EQ(getifaddrs(&list), 0);
  for (ifaddrs* e = list; e; e = e->ifa_next)
    if (e->ifa_addr && e->ifa_addr->sa_family == AF_PACKET && !(e->ifa_flags & IFF_LOOPBACK)) {
      std::ifstream in(std::string("/sys/class/net/") + e->ifa_name + "/address");
      std::getline(in, expected);
      if (!expected.empty() && expected != "00:00:00:00:00:00") break;
      // A rejected address is cleared, so that expected stays empty when no interface qualifies;
      // that selects the failure branch below.
      expected.clear();
    }
  freeifaddrs(list);

  uint8_t mac[16];
  std::memset(mac, 0xEE, sizeof mac);
  win::ClearRecordedDebugOutput();
  win::RecordDebugOutput(true);
  EXPECT_EQ(GetNetworkAdapterInfo(0, mac), 0);
  win::RecordDebugOutput(false);
  if (expected.empty()) {
    EXPECT_EQ(mac[0], 0xEE);  // untouched
    ASSERT_FALSE(win::RecordedDebugOutput().empty());
    EXPECT_EQ(win::RecordedDebugOutput().back(), "GetAdaptersInfo failed with error: 232\r\n");
    return;
  }
  char text[32] = "";
  // mac[0] is the byte count and the address follows from index 1. The limit of 4 holds a colon,
  // two hex digits and the NUL; six bytes make 17 characters.
  for (int i = 1; i <= mac[0]; ++i) std::snprintf(text + std::strlen(text), 4, i > 1 ? ":%02x" : "%02x", mac[i]);
  EXPECT_EQ(mac[0], 6);
  EXPECT_EQ(text, expected);
  EXPECT_EQ(mac[7], 0xEE);

  char ip[20];
  std::memset(ip, '#', sizeof ip);
  EXPECT_EQ(GetNetworkAdapterInfo(1, reinterpret_cast<uint8_t*>(ip)), 0);
  // The first '#' left from the fill marks the end of the reply.
  std::string shown(ip, std::strcspn(ip, "#"));
  EXPECT_GE(shown.size(), 7u);  // dotted quad, no terminating NUL
  EXPECT_EQ(std::count(shown.begin(), shown.end(), '.'), 3);
  std::memset(mac, 0xEE, sizeof mac);
  // The answer is 0 here too, so only the untouched buffer shows that nothing was stored.
  EXPECT_EQ(GetNetworkAdapterInfo(5, mac), 0);
  EXPECT_EQ(mac[0], 0xEE);
}

TEST(IsBadReadByte, ProbesWithoutFaulting) {
  static const char readable = 'r';
  EXPECT_EQ(IsBadReadByte(GuestAddress(&readable)), 0);
  EXPECT_EQ(IsBadReadByte(0), 1);
  EXPECT_EQ(IsBadReadByte(0x80000000u), 1);
  EXPECT_EQ(IsBadReadByte(0xFFFFFFFFu), 1);
  // MAP_32BIT keeps the page where a 32-bit guest address can name it; PROT_NONE makes it mapped
  // yet unreadable.
  void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(page, MAP_FAILED);
  EXPECT_EQ(IsBadReadByte(GuestAddress(page)), 1);
  munmap(page, 4096);
  for (int i = 0; i < 100000; ++i) IsBadReadByte(GuestAddress(&readable));  // the pipe never fills
  EXPECT_EQ(IsBadReadByte(GuestAddress(&readable)), 0);
}

// In the arena the map of live blocks answers: a freed block (poisoned under the sanitizer) is not read.
TEST(IsBadReadByte, AnswersFromTheArenaForItsBlocks) {
  Ptr live = NewPtr(32);
  Ptr freed = NewPtr(32);
  ASSERT_TRUE(live && freed);
  const uint32_t freedAddress = GuestAddress(freed);
  DisposePtr(freed);
  EXPECT_EQ(IsBadReadByte(GuestAddress(live)), 0);
  EXPECT_EQ(IsBadReadByte(GuestAddress(live) + 31), 0);
  EXPECT_EQ(IsBadReadByte(GuestAddress(live) + 32), 1) << "past the block's bytes";
  EXPECT_EQ(IsBadReadByte(freedAddress), 1);
  EXPECT_EQ(IsBadReadByte(0x7FFF8000u), 1) << "never the object code's: the sanitizer's shadow there";
  DisposePtr(live);
}

TEST(ExitHostProcessDeathTest, EndsWithCodeZeroAfterTheExitHooks) {
  // The statement runs in a child process, so the exit does not end the test run; the text on
  // standard error shows that the hook ran.
  EXPECT_EXIT(
      {
        win::AddProcessExitHook([] { std::fputs("settings saved\n", stderr); });
        ExitHostProcess();
      },
      ::testing::ExitedWithCode(0), "settings saved");
}

}  // namespace
