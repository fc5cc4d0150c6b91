// The callbacks whose bodies are the host's own small services: the debug log (Log family), the
// TypeLine builder (Type family), the alert of a string, the 64-bit arithmetic and base64.
#include "bridge/callbacks/callback_table.h"
#include "host/debugger/debug_log.h"
#include "host/text_kit.h"
#include "services/numerics.h"

DEFINE_WRAPPER_CALLBACK(multiply64, Multiply32To64)
DEFINE_WRAPPER_CALLBACK(divide64, Divide64By64)

DEFINE_WRAPPER_CALLBACK(LogString, host::BugLogString)
DEFINE_WRAPPER_CALLBACK(LogXString, host::BugLogXString)
DEFINE_WRAPPER_CALLBACK(LogText, host::BugLogText)
DEFINE_WRAPPER_CALLBACK(LogHex, host::BugLogHex)
DEFINE_WRAPPER_CALLBACK(LogDecimal, host::BugLogDecimal)
DEFINE_WRAPPER_CALLBACK(LogFloat, host::BugLogFloat)

DEFINE_WRAPPER_CALLBACK(AlertString, host::ShowStringAlert)
DEFINE_WRAPPER_CALLBACK(TypeClear, host::ClearTypeLine)
DEFINE_WRAPPER_CALLBACK(TypeText, host::AppendTypeText)
DEFINE_WRAPPER_CALLBACK(TypePascalString, host::AppendTypePascal)
DEFINE_WRAPPER_CALLBACK(TypeChar, host::AppendTypeChar)
DEFINE_WRAPPER_CALLBACK(TypeHex, host::AppendTypeHex)
DEFINE_WRAPPER_CALLBACK(TypeDecimal, host::AppendTypeDecimal)
DEFINE_WRAPPER_CALLBACK(TypeAlert, host::ShowTypeLineAlert)

DEFINE_WRAPPER_CALLBACK(encodebase64, host::Base64EncodeText)
DEFINE_WRAPPER_CALLBACK(decodebase64, host::Base64DecodeText)
