// DNS-SD replies come from any host on the network. The input is one reply: byte 0 chooses browse (even)
// or resolve (odd); then a 32-bit error (0 unless its high bit is set), flags and interface index, a 16-bit port, and the rest split at
// the first three NUL bytes into the names (browse: name, type, domain; resolve: full name, host name and
// the TXT record as raw bytes). Each input runs once into a part-filled buffer and once after many
// replies, and the buffer never passes its 9,996 bytes nor loses the NUL after its text.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "services/dns_sd_library.h"
#include "services/host_utilities.h"

namespace {

uint32_t Take32(const uint8_t*& data, size_t& size) {
  uint32_t value = 0;
  for (int i = 0; i < 4 && size > 0; ++i, ++data, --size) value = (value << 8) | *data;
  return value;
}

void CheckBuffer() {
  const int32_t length = GetHostMessageSize();
  if (length < 0 || length > services::kHostMessageCapacity - 4) std::abort();
  if (length > 0 && GetHostMessageText()[length] != 0) std::abort();  // clearing keeps the old first byte
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool resolve = data[0] & 1;
  ++data, --size;
  const uint32_t errorField = Take32(data, size);  // the high bit set: the field is the (negative) error
  const auto error = DNSServiceErrorType(errorField & 0x80000000u ? int32_t(errorField) : 0);
  const DNSServiceFlags flags = Take32(data, size);
  const uint32_t interfaceIndex = Take32(data, size);
  const uint16_t port = uint16_t(Take32(data, size));
  std::vector<std::string> fields;
  const char* text = reinterpret_cast<const char*>(data);
  size_t at = 0;
  while (fields.size() < 2) {
    const void* nul = std::memchr(text + at, 0, size - at);
    const size_t end = nul ? size_t(static_cast<const char*>(nul) - text) : size;
    fields.emplace_back(text + at, end - at);
    at = nul ? end + 1 : size;
  }
  const std::string rest(text + at, size - at);  // the domain, or the TXT record
  // The TXT record as the library hands it over: a buffer of exactly its length.
  std::vector<unsigned char> txt(rest.begin(), rest.end());

  for (int round = 0; round < 2; ++round) {
    ClearHostMessage();
    const int replies = round == 0 ? 1 : 64;
    for (int i = 0; i < replies; ++i) {
      if (resolve) {
        DnsResolveReply(nullptr, flags, interfaceIndex, error, fields[0].c_str(), fields[1].c_str(), port,
                        uint16_t(std::min<size_t>(txt.size(), 65535)), txt.empty() ? nullptr : txt.data(), nullptr);
      } else {
        DnsBrowseReply(nullptr, flags, interfaceIndex, error, fields[0].c_str(), fields[1].c_str(), rest.c_str(),
                       nullptr);
      }
      CheckBuffer();
    }
  }
  return 0;
}
