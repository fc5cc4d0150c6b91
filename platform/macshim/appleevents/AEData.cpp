// The stored form of lists, records and Apple events, the descriptors' data, and the coercions.
#include "macshim/appleevents/AEData.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "macshim/memory/Memory.h"

namespace macshim::ae {
namespace {

// Two 4-byte counts open the stored form, attributes first and then parameters; both lists' items
// follow in that order.
constexpr size_t kHeaderBytes = 8;
// Key, type and data length, 4 bytes each. The data follows directly with no padding, so an item
// of 2 bytes takes 14.
constexpr size_t kItemHeaderBytes = 12;

// Words are stored in host byte order, which Word reads back the same way.
void PutWord(std::string& out, UInt32 value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// Copied rather than dereferenced: after an item with an odd length, the next header sits at an
// unaligned address.
UInt32 Word(const char* at) {
  UInt32 value;
  std::memcpy(&value, at, 4);
  return value;
}

// Reads `count` items from [*at, end); false when one does not fit.
bool DecodeList(const char*& at, const char* end, UInt32 count, std::vector<Item>& out) {
  // Every item takes at least its header: a count larger than that cannot be right.
  if (count > size_t(end - at) / kItemHeaderBytes) return false;
  // Safe to reserve, since the count is already bounded by the bytes left.
  out.reserve(count);
  for (UInt32 i = 0; i < count; ++i) {
    // The check on the count covered headers alone; the data of earlier items may have used up the
    // room for this one.
    if (size_t(end - at) < kItemHeaderBytes) return false;
    Item item;
    item.key = Word(at);
    item.type = Word(at + 4);
    const UInt32 size = Word(at + 8);
    at += kItemHeaderBytes;
    // Compared with what is left instead of added to `at`, so a huge length cannot carry the
    // pointer past the end.
    if (size > size_t(end - at)) return false;
    item.bytes.assign(at, size);
    at += size;
    out.push_back(std::move(item));
  }
  return true;
}

template <class T>
std::string Raw(T value) {
  return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// The caller must have checked that `bytes` holds at least sizeof(T) bytes; nothing is checked
// here.
template <class T>
T As(const std::string& bytes) {
  T value;
  std::memcpy(&value, bytes.data(), sizeof value);
  return value;
}

// The number a numeric, Boolean or text descriptor stands for.
bool ReadNumber(DescType type, const std::string& bytes, double* value) {
  // Fixed-size types must have exactly their own length. On false, `value` is left unset, so
  // callers may use it only after true.
  switch (type) {
    case typeSInt16:
      if (bytes.size() != 2) return false;
      *value = As<SInt16>(bytes);
      return true;
    case typeSInt32:
      if (bytes.size() != 4) return false;
      *value = As<SInt32>(bytes);
      return true;
    case typeUInt32:
      if (bytes.size() != 4) return false;
      *value = As<UInt32>(bytes);
      return true;
    case typeIEEE32BitFloatingPoint:
      if (bytes.size() != 4) return false;
      *value = As<float>(bytes);
      return true;
    case typeIEEE64BitFloatingPoint:
      if (bytes.size() != 8) return false;
      *value = As<double>(bytes);
      return true;
    case typeBoolean:
      if (bytes.size() != 1) return false;
      *value = bytes[0] != 0;
      return true;
    // These two types carry their value in the type itself, so the data is not looked at.
    case typeTrue:
    case typeFalse:
      *value = type == typeTrue;
      return true;
    case typeChar: {
      // The whole text, blanks around it aside, must be the number.
      std::string text = bytes;
      const size_t first = text.find_first_not_of(" \t");
      const size_t last = text.find_last_not_of(" \t");
      if (first == std::string::npos) return false;
      text = text.substr(first, last - first + 1);
      char* end = nullptr;
      const double parsed = std::strtod(text.c_str(), &end);
      // Trailing characters fail ("12 apples" stops at the blank), as does an embedded zero byte,
      // because `end` must reach the full length. The finite test turns away "inf", "nan" and
      // overflows such as "1e999".
      if (end != text.c_str() + text.size() || !std::isfinite(parsed)) return false;
      *value = parsed;
      return true;
    }
    default:
      return false;
  }
}

bool IsNumeric(DescType type) {
  return type == typeSInt16 || type == typeSInt32 || type == typeUInt32 || type == typeIEEE32BitFloatingPoint ||
         type == typeIEEE64BitFloatingPoint;
}
bool IsBoolean(DescType type) { return type == typeBoolean || type == typeTrue || type == typeFalse; }
bool IsCode(DescType type) { return type == typeEnumerated || type == typeType || type == typeKeyword; }

// A number written as the type asks; false when it does not fit.
bool WriteNumber(double value, DescType toType, std::string* out) {
  // Rounds first and checks the range after, before any cast, as casting an out-of-range double to
  // an integer is undefined. In the default rounding mode ties go to even: 2.5 gives 2, while
  // 32767.5 gives 32768 and fails for typeSInt16.
  auto whole = [&](double low, double high, double* rounded) {
    *rounded = std::nearbyint(value);
    return std::isfinite(value) && *rounded >= low && *rounded <= high;
  };
  double n;
  switch (toType) {
    case typeSInt16:
      if (!whole(-32768, 32767, &n)) return false;
      *out = Raw(SInt16(n));
      return true;
    case typeSInt32:
      if (!whole(-2147483648.0, 2147483647.0, &n)) return false;
      *out = Raw(SInt32(n));
      return true;
    case typeUInt32:
      if (!whole(0, 4294967295.0, &n)) return false;
      *out = Raw(UInt32(n));
      return true;
    case typeIEEE32BitFloatingPoint:
      *out = Raw(float(value));
      return true;
    case typeIEEE64BitFloatingPoint:
      *out = Raw(value);
      return true;
    case typeBoolean:
      // No rounding here: 0.5 or 2 is refused rather than taken as true.
      if (value != 0 && value != 1) return false;
      *out = std::string(1, char(value != 0));
      return true;
    default:
      return false;
  }
}

// Digits are held to what each format reliably keeps, so a float 0.1, which widens to
// 0.100000001490116, still prints as "0.1". Integers print without a decimal point.
std::string NumberText(DescType type, double value) {
  char text[32];
  if (type == typeIEEE32BitFloatingPoint || type == typeIEEE64BitFloatingPoint)
    std::snprintf(text, sizeof text, "%.*g", type == typeIEEE32BitFloatingPoint ? 7 : 15, value);
  else
    std::snprintf(text, sizeof text, "%.0f", value);
  return text;
}

// Shifts put the highest byte first whatever the host order: 0x54455854 gives "TEXT".
std::string CodeText(UInt32 code) {
  return std::string{char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}

}  // namespace

bool IsListType(DescType type) { return type == typeAEList; }
bool IsRecordType(DescType type) {
  return type == typeAERecord || type == typeAppleEvent || type == typeObjectSpecifier;
}

Handle DataHandle(const AEDesc* desc) {
  if (!desc) return nullptr;
  Handle h = desc->dataHandle.get();
  return h && IsValidHandle(h) ? h : nullptr;
}

// Returns a copy. A missing handle and empty data both give an empty string, so callers that must
// tell them apart ask DataHandle first.
std::string Bytes(const AEDesc* desc) {
  Handle h = DataHandle(desc);
  if (!h || !*h) return {};
  return std::string(h->get(), size_t(GetHandleSize(h)));
}

// The result becomes a null descriptor before anything can fail, so an error never leaves a
// half-made one. A handle already in `result` is overwritten without being disposed of; on success
// the new handle belongs to the descriptor.
OSErr MakeDesc(DescType type, const std::string& bytes, AEDesc* result) {
  if (!result) return paramErr;
  result->descriptorType = typeNull;
  result->dataHandle = nullptr;
  if (type == typeNull) return noErr;
  Handle h = nullptr;
  if (PtrToHand(bytes.data(), &h, Size(bytes.size())) != noErr) return memFullErr;
  result->descriptorType = type;
  result->dataHandle = h;
  return noErr;
}

// Refills the existing handle, so the descriptor keeps both its handle and its type.
OSErr ReplaceBytes(AEDesc* desc, const std::string& bytes) {
  Handle h = DataHandle(desc);
  if (!h) return errAENotAEDesc;
  return PtrToXHand(bytes.data(), h, Size(bytes.size())) == noErr ? noErr : memFullErr;
}

std::string EncodeItems(const Items& items) {
  std::string out;
  PutWord(out, UInt32(items.attributes.size()));
  PutWord(out, UInt32(items.parameters.size()));
  for (const auto* list : {&items.attributes, &items.parameters})
    for (const Item& item : *list) {
      PutWord(out, item.key);
      PutWord(out, item.type);
      PutWord(out, UInt32(item.bytes.size()));
      out += item.bytes;
    }
  return out;
}

// The first DecodeList advances `at` to where the second must start, and leftover bytes after both
// count as corrupt. On false, `items` may hold part of the lists.
bool DecodeItems(const char* data, size_t size, Items* items) {
  if (size < kHeaderBytes) return false;
  const char* at = data + kHeaderBytes;
  const char* end = data + size;
  return DecodeList(at, end, Word(data), items->attributes) && DecodeList(at, end, Word(data + 4), items->parameters) &&
         at == end;
}

OSErr ReadItems(const AEDesc* desc, Items* items) {
  if (!desc || desc->descriptorType == typeNull) return errAENotAEDesc;
  if (!HasItems(desc->descriptorType)) return errAEWrongDataType;
  Handle h = DataHandle(desc);
  if (!h) return errAENotAEDesc;
  *items = Items{};
  const std::string bytes = Bytes(desc);
  if (!DecodeItems(bytes.data(), bytes.size(), items)) return errAECorruptData;
  // Attributes belong to Apple events alone; lists and records must store a zero count for them.
  if (!items->attributes.empty() && desc->descriptorType != typeAppleEvent) return errAECorruptData;
  return noErr;
}

OSErr WriteItems(AEDesc* desc, const Items& items) { return ReplaceBytes(desc, EncodeItems(items)); }

// The order of the cases matters: the same type and the wildcard return the bytes unchecked, and
// wrapping in a list comes before the other conversions. `newType` is set even when the coercion
// fails.
OSErr Coerce(DescType type, const std::string& bytes, DescType toType, DescType* newType, std::string* out) {
  *newType = toType;
  if (toType == type || toType == typeWildCard) {
    *newType = type;
    *out = bytes;
    return noErr;
  }
  if (IsListType(toType)) {
    // Anything becomes a list of one item.
    Items list;
    list.parameters.push_back(Item{0, type, bytes});
    *out = EncodeItems(list);
    return noErr;
  }
  double value;
  // Text that is no number falls through, which lets "true" and "false" reach the last case. A
  // number that is read but does not fit fails at once.
  if ((IsNumeric(toType) || toType == typeBoolean) && ReadNumber(type, bytes, &value))
    return WriteNumber(value, toType, out) ? OSErr(noErr) : OSErr(errAECoercionFail);
  if ((toType == typeTrue || toType == typeFalse) && ReadNumber(type, bytes, &value) && (value == 0 || value == 1)) {
    // The value must agree with the type asked for: 1 becomes typeTrue but not typeFalse. The
    // result has no data.
    if ((value == 1) != (toType == typeTrue)) return errAECoercionFail;
    out->clear();
    return noErr;
  }
  if (toType == typeChar) {
    if (IsBoolean(type) && ReadNumber(type, bytes, &value)) {
      *out = value != 0 ? "true" : "false";
      return noErr;
    }
    if (IsNumeric(type) && ReadNumber(type, bytes, &value)) {
      *out = NumberText(type, value);
      return noErr;
    }
    if (IsCode(type) && bytes.size() == 4) {
      *out = CodeText(As<UInt32>(bytes));
      return noErr;
    }
  }
  if (IsCode(toType)) {
    if (IsCode(type) && bytes.size() == 4) {
      *out = bytes;
      return noErr;
    }
    if (type == typeChar && bytes.size() == 4) {
      // The first character becomes the highest byte, the reverse of CodeText, and Raw then stores
      // the code in host order.
      const auto* b = reinterpret_cast<const UInt8*>(bytes.data());
      *out = Raw(UInt32(b[0]) << 24 | UInt32(b[1]) << 16 | UInt32(b[2]) << 8 | UInt32(b[3]));
      return noErr;
    }
  }
  // Only these exact lowercase spellings match; text such as "1" was already handled as a number.
  if (toType == typeBoolean && type == typeChar && (bytes == "true" || bytes == "false")) {
    *out = std::string(1, char(bytes == "true"));
    return noErr;
  }
  return errAECoercionFail;
}

// `actualSize` reports the full length even when less is copied, so a caller can notice
// truncation: 10 bytes into a buffer of 4 copies 4 and reports 10. Each output pointer may be
// null.
void CopyOut(DescType type, const std::string& bytes, DescType* typeCode, void* dataPtr, Size maximumSize,
             Size* actualSize) {
  if (typeCode) *typeCode = type;
  if (actualSize) *actualSize = Size(bytes.size());
  if (dataPtr && maximumSize > 0) std::memcpy(dataPtr, bytes.data(), std::min(bytes.size(), size_t(maximumSize)));
}

}  // namespace macshim::ae
