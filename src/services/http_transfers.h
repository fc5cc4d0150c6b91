// The object code's HTTP transfer: options set one by one, then one transfer into its buffer. Not built
// yet: options are dropped and a transfer stores nothing and answers 0, as with no options set.
#pragma once
#include <cstdint>

// One option of the shared transfer (libcurl's own option numbers; the value a number or the address
// of a text).
void SetCurlOption(int32_t option, uint32_t value);
// Runs the transfer into the buffer: the bytes stored, negated when the response did not fit; 0 when no
// option was set since the last transfer.
int32_t PerformCurlTransfer(uint8_t* buffer, int32_t capacity);
