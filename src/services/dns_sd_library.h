// The five calls of the DNS-SD client library that discovery uses, behind a table so that tests can
// script the replies; the reply formatters, which turn one reply into lines of the host message buffer.
#pragma once
#include <dns_sd.h>

namespace services {

struct DnsServiceLibrary {
  DNSServiceErrorType (*browse)(DNSServiceRef* request, DNSServiceFlags flags, uint32_t interfaceIndex,
                                const char* type, const char* domain, DNSServiceBrowseReply reply, void* context);
  DNSServiceErrorType (*resolve)(DNSServiceRef* request, DNSServiceFlags flags, uint32_t interfaceIndex,
                                 const char* name, const char* type, const char* domain,
                                 DNSServiceResolveReply reply, void* context);
  int (*socketOf)(DNSServiceRef request);
  DNSServiceErrorType (*processResult)(DNSServiceRef request);
  void (*deallocate)(DNSServiceRef request);
};

// The installed library's calls.
extern const DnsServiceLibrary kSystemDnsServiceLibrary;
// The table discovery calls through; nullptr puts the installed library back.
void UseDnsServiceLibrary(const DnsServiceLibrary* library);

}  // namespace services

// The reply functions handed to the library: each appends its lines to the host message buffer.
void DNSSD_API DnsBrowseReply(DNSServiceRef request, DNSServiceFlags flags, uint32_t interfaceIndex,
                              DNSServiceErrorType error, const char* name, const char* type, const char* domain,
                              void* context);
void DNSSD_API DnsResolveReply(DNSServiceRef request, DNSServiceFlags flags, uint32_t interfaceIndex,
                               DNSServiceErrorType error, const char* fullName, const char* hostName,
                               uint16_t networkPort, uint16_t txtLength, const unsigned char* txtRecord,
                               void* context);
