// DNS service discovery: browsing for a service type and resolving one instance, listening for a number
// of seconds and writing what is heard into the host message buffer. Not built yet: a call writes
// nothing and returns at once.
#pragma once
#include <cstdint>

void BrowseDnsServices(const char* type, int32_t seconds);
// The type comes first, the instance's name second.
void ResolveDnsService(const char* type, const char* name, int32_t seconds);
