// Small services shared across the host: the host message buffer that services fill and the object
// code reads back, the network adapter's address and a readability probe. The debug trace and the
// process exit are the trace module's (win/trace.h), which this header brings along for its users.
#pragma once
#include <cstdint>

#include "macshim/windows/ShimWindows.h"
#include "win/trace.h"

namespace services {

constexpr int32_t kHostMessageCapacity = 10000;
// Text that host services leave for the object code. The object code reads `length` bytes; a NUL is kept
// after them as well (4 bytes of the buffer always stay free for it).
struct HostMessage {
  char text[kHostMessageCapacity];
  int32_t length;
};
extern HostMessage HostMessageBuffer;

void ResetHostUtilities();

}  // namespace services

void ClearHostMessage();
// Appends at the end of the buffer while the text fits in 9,996 bytes in all; returns the new length,
// or -1 (length unchanged) when it does not fit.
int32_t AppendHostMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
char* GetHostMessageText();
int32_t GetHostMessageSize();

// The first network adapter (the first interface that is not a loopback and has a hardware address).
// Kind 0 writes its hardware address as a length byte and the bytes (at most 8); kind 1 writes the text of
// its first IPv4 address without a NUL (at most 15 characters). Returns 1 when memory for the query could
// not be had, else 0; a failed query leaves the destination untouched and writes a debug trace.
int32_t GetNetworkAdapterInfo(int32_t kind, uint8_t* destination);

// The Windows window of a Toolbox window; nil for anything else (a disposed window among them).
inline HWND MacWindowToHwnd(WindowPtr window) { return Shim_GethWnd(window); }
// The device context of the current port: its window's, or the screen's for a port of no window.
inline HDC CurrentPortDC() { return Shim_GetCurrentDC(); }

// 1 when the byte at the address cannot be read, else 0. Probes without touching the byte.
int32_t IsBadReadByte(uint32_t address);
