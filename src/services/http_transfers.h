// The object code's HTTP transfer: options set one by one with libcurl's own option numbers, then one
// transfer into its buffer. Only plain numbers and texts from a fixed list pass; each fresh transfer
// speaks only http and https (also after redirects), verifies TLS peers, and gives up on a dead server.
#pragma once
#include <cstdint>

// One option of the shared transfer: the value is a number, or the guest address of a text. Options
// outside the list are refused with a trace.
void SetCurlOption(int32_t option, uint32_t value);
// Runs the transfer into the buffer: the bytes stored, negated when the response did not fit (the
// transfer stops there); 0 when no option was set since the last transfer.
int32_t PerformCurlTransfer(uint8_t* buffer, int32_t capacity);
// The console's test: a transfer of its own with only the URL set; the same result.
int32_t TestCurlDownload(const char* url, uint8_t* buffer, int32_t capacity);

namespace services {
void ResetHttpTransfers();
}
