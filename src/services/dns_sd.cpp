// DNS service discovery over the DNS-SD client library: a browse or a resolve, then a reply loop that
// listens until DnsWaitSeconds pass without a reply. Every line goes to the host message buffer.
#include "services/dns_sd.h"

#include <arpa/inet.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "services/dns_sd_library.h"
#include "services/host_utilities.h"

int32_t DnsWaitSeconds = 3;

namespace services {

const DnsServiceLibrary kSystemDnsServiceLibrary = {DNSServiceBrowse, DNSServiceResolve, DNSServiceRefSockFD,
                                                    DNSServiceProcessResult, DNSServiceRefDeallocate};

namespace {
const DnsServiceLibrary* library = &kSystemDnsServiceLibrary;
constexpr int32_t kLongestWaitSeconds = 3600;
}  // namespace

void UseDnsServiceLibrary(const DnsServiceLibrary* replacement) {
  library = replacement ? replacement : &kSystemDnsServiceLibrary;
}

void ResetDnsServiceDiscovery() {
  DnsWaitSeconds = 3;
  library = &kSystemDnsServiceLibrary;
}

}  // namespace services

namespace {

// Text from the network as it may stand in a line: control bytes, DEL, "<" and ">" become \xNN.
std::string PeerText(const char* text, size_t length) {
  std::string shown;
  shown.reserve(length);
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F || c == '<' || c == '>') {
      static const char digits[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += digits[c >> 4];
      shown += digits[c & 15];
    } else {
      shown += char(c);
    }
  }
  return shown;
}

std::string PeerText(const char* text) { return text ? PeerText(text, std::strlen(text)) : std::string(); }

void SetWaitSeconds(int32_t seconds) { DnsWaitSeconds = std::clamp(seconds, 0, services::kLongestWaitSeconds); }

// Waits on the request's socket and lets the library dispatch each reply, until a wait times out, fails
// with anything but an interruption, or the library reports an error.
void RunReplyLoop(DNSServiceRef request) {
  const int socket = services::library->socketOf(request);
  for (;;) {
    pollfd watched = {socket, POLLIN, 0};
    errno = 0;
    const int ready = poll(&watched, 1, DnsWaitSeconds * 1000);
    if (ready > 0) {
      if (services::library->processResult(request) != kDNSServiceErr_NoError) return;
      continue;
    }
    const int error = errno;
    AppendHostMessage("select() returned %d errno %d %s\n", ready, error, std::strerror(error));
    if (ready < 0 && error == EINTR) continue;
    return;
  }
}

// The compatibility library warns on standard error at each first use unless told not to.
void QuietCompatibilityWarning() { setenv("AVAHI_COMPAT_NOWARN", "1", 0); }

DNSServiceErrorType StartBrowse(const char* type, DNSServiceRef* request) {
  QuietCompatibilityWarning();
  return services::library->browse(request, 0, kDNSServiceInterfaceIndexAny, type, "", DnsBrowseReply, nullptr);
}

void ListenAndRelease(DNSServiceRef request) {
  RunReplyLoop(request);
  services::library->deallocate(request);
}

}  // namespace

void DNSSD_API DnsBrowseReply(DNSServiceRef, DNSServiceFlags flags, uint32_t interfaceIndex,
                              DNSServiceErrorType error, const char* name, const char* type, const char* domain,
                              void*) {
  if (error != kDNSServiceErr_NoError) {
    AppendHostMessage("MyBrowseCallBack returned %d\n", error);
    return;
  }
  AppendHostMessage("%-7s%-5s %d <URL>%s.%s%s</URL>\n", (flags & kDNSServiceFlagsAdd) ? "ADD" : "REMOVE",
                    (flags & kDNSServiceFlagsMoreComing) ? "MORE" : "    ", int(interfaceIndex),
                    PeerText(name).c_str(), PeerText(type).c_str(), PeerText(domain).c_str());
}

void DNSSD_API DnsResolveReply(DNSServiceRef, DNSServiceFlags, uint32_t, DNSServiceErrorType error,
                               const char* fullName, const char* hostName, uint16_t networkPort,
                               uint16_t txtLength, const unsigned char* txtRecord, void*) {
  if (error != kDNSServiceErr_NoError) {
    AppendHostMessage("MyResolveCallBack returned %d\n", error);
    return;
  }
  AppendHostMessage("RESOLVE: %s is at %s:%d\n", PeerText(fullName).c_str(), PeerText(hostName).c_str(),
                    int(ntohs(networkPort)));
  // Each string: a length byte, then that many characters, cut at the record's end.
  const char* txt = reinterpret_cast<const char*>(txtRecord);
  for (size_t at = 0; txt && at < txtLength;) {
    const size_t length = std::min<size_t>(static_cast<unsigned char>(txt[at]), txtLength - at - 1);
    AppendHostMessage("%s\n", PeerText(txt + at + 1, length).c_str());
    at += 1 + length;
  }
}

void BrowseDnsServices(const char* type, int32_t seconds) {
  SetWaitSeconds(seconds);
  ClearHostMessage();
  DNSServiceRef request = nullptr;
  if (DNSServiceErrorType error = StartBrowse(type, &request); error != kDNSServiceErr_NoError) {
    AppendHostMessage("DNSServiceDiscovery returned %d\n", error);
    return;
  }
  ListenAndRelease(request);
}

void ResolveDnsService(const char* type, const char* name, int32_t seconds) {
  SetWaitSeconds(seconds);
  ClearHostMessage();
  QuietCompatibilityWarning();
  DNSServiceRef request = nullptr;
  if (DNSServiceErrorType error = services::library->resolve(&request, 0, kDNSServiceInterfaceIndexAny, name, type,
                                                             "local", DnsResolveReply, nullptr);
      error != kDNSServiceErr_NoError) {
    AppendHostMessage("DNSServiceResolve returned %d\n", error);
    return;
  }
  ListenAndRelease(request);
}

void TestBrowseDnsServices() {
  DNSServiceRef request = nullptr;
  if (DNSServiceErrorType error = StartBrowse("_dvxserver._tcp", &request); error != kDNSServiceErr_NoError) {
    DebugTrace("DNSServiceDiscovery returned %d\n", error);
    return;
  }
  ListenAndRelease(request);
}
