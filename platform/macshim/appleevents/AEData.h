// What the Apple Event Manager's files share: the stored form of lists, records and Apple events, the
// reading and writing of descriptor data, and the coercions.
//
// A list, a record or an Apple event keeps its items in its data handle, one after the other:
//
//   UInt32 attributeCount      Apple events: the attributes come first; 0 for lists and records
//   UInt32 parameterCount      the parameters (a list's items, a record's fields)
//   per item: AEKeyword key (0 in a list), DescType type, UInt32 size, then size bytes
//
// All numbers in host byte order, nothing padded. An item that is itself a list or a record holds that
// form again. The reader checks every count and size against the block before it takes anything.
#pragma once
#include <string>
#include <vector>

#include "macshim/appleevents/AppleEvents.h"

namespace macshim::ae {

struct Item {
  AEKeyword key = 0;
  DescType type = typeNull;
  std::string bytes;
};

struct Items {
  std::vector<Item> attributes;  // Apple events only
  std::vector<Item> parameters;
};

// The forms: a list, or a record (records, Apple events and object specifiers).
bool IsListType(DescType type);
bool IsRecordType(DescType type);
inline bool HasItems(DescType type) { return IsListType(type) || IsRecordType(type); }

// The descriptor's data handle when it is a live handle; nil otherwise.
Handle DataHandle(const AEDesc* desc);
// A descriptor's bytes (empty for a null descriptor).
std::string Bytes(const AEDesc* desc);

// A new descriptor of this type and data; memFullErr when the handle cannot be had.
OSErr MakeDesc(DescType type, const std::string& bytes, AEDesc* result);
// Replaces the data of a descriptor that has a handle.
OSErr ReplaceBytes(AEDesc* desc, const std::string& bytes);

// The items of a list, record or event. errAENotAEDesc for a nil or null descriptor, errAEWrongDataType
// for a descriptor of another form, errAECorruptData for data that is not the stored form.
OSErr ReadItems(const AEDesc* desc, Items* items);
OSErr WriteItems(AEDesc* desc, const Items& items);
std::string EncodeItems(const Items& items);
bool DecodeItems(const char* data, size_t size, Items* items);

// Coerces bytes of one type to another: noErr with the new type and bytes, or errAECoercionFail.
OSErr Coerce(DescType type, const std::string& bytes, DescType toType, DescType* newType, std::string* out);

// Copies at most maximumSize bytes to dataPtr and fills the out-pointers that are not nil.
void CopyOut(DescType type, const std::string& bytes, DescType* typeCode, void* dataPtr, Size maximumSize,
             Size* actualSize);

// Keeps the keywords a running handler reads, for keyMissedKeywordAttr.
void NoteParameterRead(const AEDesc* event, AEKeyword key);

}  // namespace macshim::ae
