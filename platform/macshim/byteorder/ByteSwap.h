// Byte-order helpers of the Toolbox stand-in's Windows extensions, for data kept in big-endian form.
#pragma once

// Reverses the 8 bytes of a double in place (big-endian <-> host order). The value need not be aligned.
void Shim_ByteSwapDOUBLE(void* value);
