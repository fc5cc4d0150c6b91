// The scrap as the bridge keeps it: text and pictures on the system scrap (the Scrap Manager, which the
// clipboard follows), every other flavor in PrivateScrap, four slots that never leave the process. The
// scrap traps split on the flavor type; the text engine's scrap glue uses both sides directly.
//
// Lengths and results are signed 32-bit. -100 (noScrapErr): the flavor was not stored; -102 (noTypeErr):
// the flavor is not there, or its bytes could not be copied. A destination handle may be nil: the get then
// only measures. The offset pointer of the gets is neither read nor written.
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"

namespace bridge {

// One slot of the private store: a free slot has type 0 and no data.
struct PrivateScrapSlot {
  OSType type;
  Handle data;  // made by the store and owned by it
};
constexpr int kPrivateScrapSlots = 4;
extern PrivateScrapSlot PrivateScrap[kPrivateScrapSlots];

int32_t ZeroSystemScrap();
int32_t PutSystemScrap(int32_t length, OSType type, const void* source);
int32_t GetSystemScrap(Handle destination, OSType type, int32_t* offset);

void ZeroPrivateScrap();
// 0; -100 when every slot is taken; the Memory Manager's status when the copy cannot be made (the slot
// stays free).
int32_t PutPrivateScrap(int32_t length, OSType type, const void* source);
int32_t GetPrivateScrap(Handle destination, OSType type, int32_t* offset);

}  // namespace bridge
