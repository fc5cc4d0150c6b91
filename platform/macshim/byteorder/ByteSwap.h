// Byte-order helpers of the Toolbox stand-in's Windows extensions, for data kept in big-endian form.
#pragma once
#include "macshim/MacTypes.h"

// Reverses the 8 bytes of a double in place (big-endian <-> host order). The value need not be aligned.
void Shim_ByteSwapDOUBLE(void* value);

// Swaps the byte order of `count` items of `size` bytes at `data`, in place. `layout`, when not nil, is
// a NUL-terminated list of the field sizes of one item ('1', '2', '4' or '8', for example "4221"): each
// field is reversed on its own, up to the item's size or the first other character. Without a layout an
// item of 2, 4 or 8 bytes is reversed whole and any other size is left alone. `toHost` 1 reads big-endian
// data into host order, 0 writes host data as big-endian; on this little-endian host both reverse the
// same bytes.
void Shim_ByteSwap(SInt32 toHost, void* data, UInt16 size, SInt32 count, const char* layout);
