// DNS service discovery: browsing for a service type and resolving one instance, listening for a number
// of seconds and writing what is heard into the host message buffer, one line per reply, for the object
// code to read. Names and TXT strings come from any host on the network: they are written with control
// bytes, "<" and ">" shown as \xNN, so that no peer can forge a line or a URL's end.
#pragma once
#include <cstdint>

// The time-out of every wait for a reply, in seconds: 3 at start, then each request's own (0 to 3,600).
extern int32_t DnsWaitSeconds;

void BrowseDnsServices(const char* type, int32_t seconds);
// The type comes first, the instance's name second.
void ResolveDnsService(const char* type, const char* name, int32_t seconds);
// The console's test: browses "_dvxserver._tcp" for DnsWaitSeconds without clearing the buffer; a failed
// start goes to the debug trace.
void TestBrowseDnsServices();

namespace services {
void ResetDnsServiceDiscovery();
}
