// Where the object code made the native call being handled, for debug traces.
#pragma once

namespace bridge {
// The nearest symbol plus offset of PC ("%s+%d"), or its offset in the loaded image when no symbol
// lies below it. The text lives until the next call.
const char* NativeCallSite();
}  // namespace bridge
