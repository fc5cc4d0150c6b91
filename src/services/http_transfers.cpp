// The object code's HTTP transfer over libcurl: one easy handle, configured option by option, then run
// into the object code's buffer and cleaned up, so that each transfer starts afresh.
#include "services/http_transfers.h"

#include <curl/curl.h>

#include <cstring>
#include <string>

#include "guest/GuestPtr.h"
#include "services/host_utilities.h"
#include "services/network_settings.h"

namespace {

// The one transfer of the host.
struct CurlTransfer {
  CURL* handle = nullptr;
  bool headerOnly = false;
  uint8_t* buffer = nullptr;
  int32_t capacity = 0;
  int32_t stored = 0;
  bool overflow = false;
};
CurlTransfer transfer;

// What an option's 32-bit value is. Function, list, file, share and blob options are left out, as are
// those that would read from standard input, write to standard error, or widen the allowed protocols.
enum class OptionValue : uint8_t { number, text, wideNumber, peerCheck };
struct AllowedOption {
  CURLoption option;
  OptionValue value;
};
constexpr AllowedOption kAllowedOptions[] = {
    {CURLOPT_URL, OptionValue::text},
    {CURLOPT_PROXY, OptionValue::text},
    {CURLOPT_USERPWD, OptionValue::text},
    {CURLOPT_PROXYUSERPWD, OptionValue::text},
    {CURLOPT_USERNAME, OptionValue::text},
    {CURLOPT_PASSWORD, OptionValue::text},
    {CURLOPT_PROXYUSERNAME, OptionValue::text},
    {CURLOPT_PROXYPASSWORD, OptionValue::text},
    {CURLOPT_XOAUTH2_BEARER, OptionValue::text},
    {CURLOPT_NOPROXY, OptionValue::text},
    {CURLOPT_RANGE, OptionValue::text},
    {CURLOPT_REFERER, OptionValue::text},
    {CURLOPT_USERAGENT, OptionValue::text},
    {CURLOPT_COOKIE, OptionValue::text},
    {CURLOPT_COOKIEFILE, OptionValue::text},
    {CURLOPT_COOKIEJAR, OptionValue::text},
    {CURLOPT_COOKIELIST, OptionValue::text},
    {CURLOPT_CUSTOMREQUEST, OptionValue::text},
    {CURLOPT_POSTFIELDS, OptionValue::text},  // copied: see SetCurlOption
    {CURLOPT_COPYPOSTFIELDS, OptionValue::text},
    {CURLOPT_ACCEPT_ENCODING, OptionValue::text},
    {CURLOPT_NOBODY, OptionValue::number},
    {CURLOPT_POST, OptionValue::number},
    {CURLOPT_HTTPGET, OptionValue::number},
    {CURLOPT_HEADER, OptionValue::number},
    {CURLOPT_FAILONERROR, OptionValue::number},
    {CURLOPT_FOLLOWLOCATION, OptionValue::number},
    {CURLOPT_MAXREDIRS, OptionValue::number},
    {CURLOPT_AUTOREFERER, OptionValue::number},
    {CURLOPT_POSTREDIR, OptionValue::number},
    {CURLOPT_UNRESTRICTED_AUTH, OptionValue::number},
    {CURLOPT_TIMEOUT, OptionValue::number},
    {CURLOPT_TIMEOUT_MS, OptionValue::number},
    {CURLOPT_CONNECTTIMEOUT, OptionValue::number},
    {CURLOPT_CONNECTTIMEOUT_MS, OptionValue::number},
    {CURLOPT_LOW_SPEED_LIMIT, OptionValue::number},
    {CURLOPT_LOW_SPEED_TIME, OptionValue::number},
    {CURLOPT_HTTPAUTH, OptionValue::number},
    {CURLOPT_PROXYAUTH, OptionValue::number},
    {CURLOPT_PROXYPORT, OptionValue::number},
    {CURLOPT_PROXYTYPE, OptionValue::number},
    {CURLOPT_HTTP_VERSION, OptionValue::number},
    {CURLOPT_IPRESOLVE, OptionValue::number},
    {CURLOPT_PORT, OptionValue::number},
    {CURLOPT_TCP_KEEPALIVE, OptionValue::number},
    {CURLOPT_MAXFILESIZE, OptionValue::number},
    {CURLOPT_COOKIESESSION, OptionValue::number},
    {CURLOPT_HTTP_CONTENT_DECODING, OptionValue::number},
    {CURLOPT_FRESH_CONNECT, OptionValue::number},
    {CURLOPT_FORBID_REUSE, OptionValue::number},
    {CURLOPT_RESUME_FROM, OptionValue::number},
    {CURLOPT_TIMECONDITION, OptionValue::number},
    {CURLOPT_TIMEVALUE, OptionValue::number},
    {CURLOPT_IGNORE_CONTENT_LENGTH, OptionValue::number},
    {CURLOPT_SSL_VERIFYPEER, OptionValue::peerCheck},
    {CURLOPT_SSL_VERIFYHOST, OptionValue::peerCheck},
    {CURLOPT_MAXFILESIZE_LARGE, OptionValue::wideNumber},
    {CURLOPT_RESUME_FROM_LARGE, OptionValue::wideNumber},
    {CURLOPT_MAX_SEND_SPEED_LARGE, OptionValue::wideNumber},
    {CURLOPT_MAX_RECV_SPEED_LARGE, OptionValue::wideNumber},
    {CURLOPT_TIMEVALUE_LARGE, OptionValue::wideNumber},
};

const AllowedOption* FindAllowedOption(int32_t option) {
  for (const AllowedOption& allowed : kAllowedOptions)
    if (allowed.option == option) return &allowed;
  return nullptr;
}

// Drops what it is given: the body of a header-only transfer.
size_t DropBlock(char*, size_t size, size_t count, void*) { return size * count; }

// Appends a block while it fits; the first block that does not fit marks the overflow and stops the
// transfer (a short count makes libcurl give up).
size_t StoreBlock(char* data, size_t size, size_t count, void* context) {
  CurlTransfer& t = *static_cast<CurlTransfer*>(context);
  const size_t length = size * count;
  if (t.overflow) return 0;
  if (length > size_t(t.capacity - t.stored)) {
    t.overflow = true;
    return 0;
  }
  std::memcpy(t.buffer + t.stored, data, length);
  t.stored += int32_t(length);
  return length;
}

constexpr long kConnectSeconds = 30;
constexpr long kLowSpeedBytesPerSecond = 1;
constexpr long kLowSpeedSeconds = 60;
// Larger reads than libcurl's 16 KB default: fewer system calls and writer calls on fast links.
constexpr long kReceiveBufferBytes = 512 * 1024;

// A fresh handle with the host's defaults: http and https only, also after a redirect; TLS peers verified
// (against the system's authorities, and the settings' own CA file); a connect time-out and a stall abort.
CURL* NewTransferHandle() {
  CURL* handle = curl_easy_init();
  if (!handle) {
    Trace(TraceChannel::http, "HTTP transfer: no transfer handle could be made");
    return nullptr;
  }
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytesPerSecond);
  curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  const std::string caFile = services::NetworkSettingText("NETWORK", "CAFile");
  if (!caFile.empty()) curl_easy_setopt(handle, CURLOPT_CAINFO, caFile.c_str());
  return handle;
}

// Runs the transfer on the handle into the buffer and cleans the handle up; the result rule of both
// callers. The outcome is traced: libcurl's code and the HTTP status, never an option's value.
int32_t RunTransfer(CURL* handle, bool headerOnly, uint8_t* buffer, int32_t capacity) {
  transfer.buffer = buffer;
  transfer.capacity = capacity > 0 ? capacity : 0;
  transfer.stored = 0;
  transfer.overflow = false;
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, headerOnly ? DropBlock : StoreBlock);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  if (headerOnly) {
    curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, StoreBlock);
    curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  }
  const CURLcode code = curl_easy_perform(handle);
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  Trace(TraceChannel::http, "HTTP transfer: %d (%s), HTTP status %ld, %d bytes stored%s", int(code),
        curl_easy_strerror(code), status, transfer.stored, transfer.overflow ? ", the rest did not fit" : "");
  curl_easy_cleanup(handle);
  return transfer.overflow ? -transfer.stored : transfer.stored;
}

}  // namespace

namespace services {
void ResetHttpTransfers() {
  if (transfer.handle) curl_easy_cleanup(transfer.handle);
  transfer = CurlTransfer{};
}
}  // namespace services

void SetCurlOption(int32_t option, uint32_t value) {
  const AllowedOption* allowed = FindAllowedOption(option);
  if (!allowed) {
    Trace(TraceChannel::http, "HTTP option %d refused: not a text or number option the host passes on", option);
    return;
  }
  if (allowed->value == OptionValue::peerCheck && value == 0 &&
      services::NetworkSettingNumber("NETWORK", "AllowInsecureTLS", 0) != 1) {
    Trace(TraceChannel::http, "HTTP option %d refused: TLS peers stay verified ([NETWORK] AllowInsecureTLS)", option);
    return;
  }
  if (!transfer.handle && !(transfer.handle = NewTransferHandle())) return;
  CURLcode code = CURLE_OK;
  switch (allowed->value) {
    case OptionValue::text: {
      const char* text = HostPointer<const char>(value);
      // libcurl keeps the address of plain post fields, which the object code may reuse before the transfer.
      const CURLoption copied = option == CURLOPT_POSTFIELDS ? CURLOPT_COPYPOSTFIELDS : allowed->option;
      code = curl_easy_setopt(transfer.handle, copied, value ? text : nullptr);
      break;
    }
    case OptionValue::number:
    case OptionValue::peerCheck:
      code = curl_easy_setopt(transfer.handle, allowed->option, long(int32_t(value)));
      break;
    case OptionValue::wideNumber:
      code = curl_easy_setopt(transfer.handle, allowed->option, curl_off_t(int32_t(value)));
      break;
  }
  if (code != CURLE_OK) Trace(TraceChannel::http, "HTTP option %d: %s", option, curl_easy_strerror(code));
  if (option == CURLOPT_NOBODY) transfer.headerOnly = value != 0;
}

int32_t PerformCurlTransfer(uint8_t* buffer, int32_t capacity) {
  if (!transfer.handle) return 0;
  CURL* handle = transfer.handle;
  const bool headerOnly = transfer.headerOnly;
  transfer.handle = nullptr;
  transfer.headerOnly = false;
  return RunTransfer(handle, headerOnly, buffer, capacity);
}

int32_t TestCurlDownload(const char* url, uint8_t* buffer, int32_t capacity) {
  CURL* handle = NewTransferHandle();
  if (!handle) return 0;
  curl_easy_setopt(handle, CURLOPT_URL, url);
  return RunTransfer(handle, false, buffer, capacity);
}
