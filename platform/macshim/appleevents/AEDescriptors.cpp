// Descriptors, lists, records, parameters and attributes: the calls that make, read and change them.
#include <algorithm>

#include "macshim/appleevents/AEData.h"
#include "macshim/memory/Memory.h"

using namespace macshim::ae;

namespace {

// A size of zero gives an empty string without touching dataPtr, so a nil pointer is fine there.
// Callers screen negative sizes and nil data with BadData first, because here a negative size
// would pass as empty data.
std::string FromPtr(const void* dataPtr, Size dataSize) {
  return dataSize > 0 ? std::string(static_cast<const char*>(dataPtr), size_t(dataSize)) : std::string();
}

// Nil with size 0 is accepted as an empty item; nil with a positive size, or a negative size, is
// refused.
bool BadData(const void* dataPtr, Size dataSize) { return dataSize < 0 || (dataSize > 0 && !dataPtr); }

// The item of a list or record and what it is asked for: the item's bytes coerced to desiredType.
OSErr ReadItem(const Item& item, DescType desiredType, DescType* type, std::string* bytes) {
  return Coerce(item.type, item.bytes, desiredType, type, bytes);
}

// Answers the first item with the keyword, or list.end(). The iterator points into the caller's
// vector, so it is good only until that vector is changed.
std::vector<Item>::iterator FindKey(std::vector<Item>& list, AEKeyword key) {
  return std::find_if(list.begin(), list.end(), [&](const Item& item) { return item.key == key; });
}

// A record or an Apple event whose items can be read or changed.
OSErr ReadRecord(const AEDesc* desc, Items* items) {
  // ReadItems also accepts lists, hence the check of the form afterwards. The status is tested
  // first because only noErr shows that desc is not nil and may be looked into.
  OSErr status = ReadItems(desc, items);
  if (status == noErr && !IsRecordType(desc->descriptorType)) return errAEWrongDataType;
  return status;
}

// The record is checked before the data is read: a bad record never has its size trusted.
OSErr PutItem(AEDesc* record, AEKeyword key, DescType type, const void* dataPtr, Size dataSize, bool attribute) {
  Items items;
  if (OSErr status = ReadRecord(record, &items)) return status;
  // Plain records and object specifiers pass ReadRecord too, but only an Apple event has
  // attributes.
  if (attribute && record->descriptorType != typeAppleEvent) return errAEWrongDataType;
  if (BadData(dataPtr, dataSize)) return paramErr;
  Item item{key, type, FromPtr(dataPtr, dataSize)};
  auto& list = attribute ? items.attributes : items.parameters;
  auto found = FindKey(list, key);
  // A keyword already present is replaced at its place, so putting the same parameter twice leaves
  // one item and keeps the order of the others.
  if (found != list.end())
    *found = std::move(item);
  else
    list.push_back(std::move(item));
  // The change was made on a decoded copy; the descriptor's data changes only here, so each
  // earlier return leaves the record as it was.
  return WriteItems(record, items);
}

// Shared by the two parameter getters: decodes the record, finds the keyword, then coerces the
// item to the desired type.
OSErr GetItem(const AEDesc* record, AEKeyword key, DescType desiredType, bool attribute, DescType* type,
              std::string* bytes) {
  Items items;
  if (OSErr status = ReadRecord(record, &items)) return status;
  auto& list = attribute ? items.attributes : items.parameters;
  auto found = FindKey(list, key);
  if (found == list.end()) return errAEDescNotFound;
  // Noted before the coercion, so a parameter that was found but could not be coerced still counts
  // as read. Attributes and plain records are not tracked.
  if (!attribute && record->descriptorType == typeAppleEvent) NoteParameterRead(record, key);
  return ReadItem(*found, desiredType, type, bytes);
}

}  // namespace

// ---- Descriptors -------------------------------------------------------------------------------------------

OSErr AECreateDesc(DescType typeCode, const void* dataPtr, Size dataSize, AEDesc* result) {
  if (!result) return paramErr;
  // A null descriptor carries no data, so for typeNull the pointer and size are ignored rather
  // than checked.
  if (typeCode != typeNull && BadData(dataPtr, dataSize)) {
    *result = AEDesc{typeNull, nullptr};
    return paramErr;
  }
  return MakeDesc(typeCode, typeCode == typeNull ? std::string() : FromPtr(dataPtr, dataSize), result);
}

// Leaves a null descriptor behind, so disposing of the same record a second time finds no handle
// and does nothing. A nil pointer is accepted as well.
OSErr AEDisposeDesc(AEDesc* theAEDesc) {
  if (!theAEDesc) return noErr;
  if (Handle h = DataHandle(theAEDesc)) DisposeHandle(h);
  *theAEDesc = AEDesc{typeNull, nullptr};
  return noErr;
}

OSErr AEDuplicateDesc(const AEDesc* theAEDesc, AEDesc* result) {
  if (!theAEDesc || !result) return paramErr;
  // A null descriptor may be duplicated and gives a null one; with another type, a missing or dead
  // handle is an error.
  if (theAEDesc->descriptorType != typeNull && !DataHandle(theAEDesc)) return errAENotAEDesc;
  const AEDesc source = *theAEDesc;  // the result may be the same record
  return MakeDesc(source.descriptorType, Bytes(&source), result);
}

// Coerces in local strings and makes a handle only for the outcome. On a failed coercion the
// result becomes a null descriptor, which can be disposed of without harm.
OSErr AECoercePtr(DescType typeCode, const void* dataPtr, Size dataSize, DescType toType, AEDesc* result) {
  if (!result || BadData(dataPtr, dataSize)) return paramErr;
  DescType type;
  std::string bytes;
  if (OSErr status = Coerce(typeCode, FromPtr(dataPtr, dataSize), toType, &type, &bytes)) {
    *result = AEDesc{typeNull, nullptr};
    return status;
  }
  return MakeDesc(type, bytes, result);
}

OSErr AECoerceDesc(const AEDesc* theAEDesc, DescType toType, AEDesc* result) {
  if (!theAEDesc || !result) return paramErr;
  if (theAEDesc->descriptorType != typeNull && !DataHandle(theAEDesc)) return errAENotAEDesc;
  const AEDesc source = *theAEDesc;
  // The bytes are taken out before AECoercePtr writes the result, so theAEDesc and result may be
  // the same record.
  const std::string bytes = Bytes(&source);
  return AECoercePtr(source.descriptorType, bytes.data(), Size(bytes.size()), toType, result);
}

// ---- Lists -----------------------------------------------------------------------------------------------

OSErr AECreateList(const void*, Size, Boolean isRecord, AEDescList* resultList) {
  // An empty list is not empty data: it holds the two counts, both 0, which makes 8 bytes. The
  // factoring arguments are ignored.
  return MakeDesc(isRecord ? typeAERecord : typeAEList, EncodeItems(Items{}), resultList);
}

// Counts parameters only; the attributes of an Apple event are not included. A nil theCount still
// gets the descriptor checked.
OSErr AECountItems(const AEDescList* theAEDescList, SInt32* theCount) {
  Items items;
  if (OSErr status = ReadItems(theAEDescList, &items)) return status;
  if (theCount) *theCount = SInt32(items.parameters.size());
  return noErr;
}

OSErr AEPutPtr(AEDescList* theAEDescList, SInt32 index, DescType typeCode, const void* dataPtr, Size dataSize) {
  Items items;
  if (OSErr status = ReadItems(theAEDescList, &items)) return status;
  if (BadData(dataPtr, dataSize)) return paramErr;
  auto& list = items.parameters;
  // With three items, 1 to 3 replace, 0 and 4 append, and 5 is refused. The negative test must
  // come first, since the cast would turn -1 into a huge number.
  if (index < 0 || size_t(index) > list.size() + 1) return errAEIllegalIndex;
  Item item{0, typeCode, FromPtr(dataPtr, dataSize)};
  if (index == 0 || size_t(index) == list.size() + 1) {
    list.push_back(std::move(item));
  } else {
    item.key = list[size_t(index - 1)].key;  // a record's field keeps its keyword
    list[size_t(index - 1)] = std::move(item);
  }
  return WriteItems(theAEDescList, items);
}

// Stores a copy of the descriptor's data as the item, so the caller still owns theAEDesc and
// disposes of it.
OSErr AEPutDesc(AEDescList* theAEDescList, SInt32 index, const AEDesc* theAEDesc) {
  if (!theAEDesc) return paramErr;
  const AEDesc item = *theAEDesc;
  const std::string bytes = Bytes(&item);
  return AEPutPtr(theAEDescList, index, item.descriptorType, bytes.data(), Size(bytes.size()));
}

// Indexes start at 1. The keyword is handed out before the coercion, so it is set even when the
// coercion then fails; for a list item it is 0.
static OSErr GetNth(const AEDescList* list, SInt32 index, DescType desiredType, AEKeyword* keyword, DescType* type,
                    std::string* bytes) {
  Items items;
  if (OSErr status = ReadItems(list, &items)) return status;
  if (index < 1 || size_t(index) > items.parameters.size()) return errAEIllegalIndex;
  const Item& item = items.parameters[size_t(index - 1)];
  if (keyword) *keyword = item.key;
  return ReadItem(item, desiredType, type, bytes);
}

OSErr AEGetNthPtr(const AEDescList* theAEDescList, SInt32 index, DescType desiredType, AEKeyword* theAEKeyword,
                  DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  DescType type;
  std::string bytes;
  if (OSErr status = GetNth(theAEDescList, index, desiredType, theAEKeyword, &type, &bytes)) return status;
  // Copies no more than maximumSize bytes: a 10-byte item read into a 4-byte buffer gives its
  // first 4 bytes, and the call still answers noErr.
  CopyOut(type, bytes, typeCode, dataPtr, maximumSize, actualSize);
  return noErr;
}

OSErr AEGetNthDesc(const AEDescList* theAEDescList, SInt32 index, DescType desiredType, AEKeyword* theAEKeyword,
                   AEDesc* result) {
  if (!result) return paramErr;
  DescType type;
  std::string bytes;
  if (OSErr status = GetNth(theAEDescList, index, desiredType, theAEKeyword, &type, &bytes)) return status;
  // The caller gets a new descriptor with its own data and must dispose of it.
  return MakeDesc(type, bytes, result);
}

OSErr AEDeleteItem(AEDescList* theAEDescList, SInt32 index) {
  Items items;
  if (OSErr status = ReadItems(theAEDescList, &items)) return status;
  if (index < 1 || size_t(index) > items.parameters.size()) return errAEIllegalIndex;
  // Later items move down by one: after deleting item 2 of 3, the old item 3 is item 2. A loop
  // that deletes while counting must run from the last index to the first.
  items.parameters.erase(items.parameters.begin() + (index - 1));
  return WriteItems(theAEDescList, items);
}

// ---- Parameters and attributes ---------------------------------------------------------------------------

OSErr AEPutParamPtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                    Size dataSize) {
  return PutItem(theAppleEvent, theAEKeyword, typeCode, dataPtr, dataSize, false);
}

// Works for lists and records too: their data is the stored form already, so it nests as the
// item's bytes unchanged.
OSErr AEPutParamDesc(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, const AEDesc* theAEDesc) {
  if (!theAEDesc) return paramErr;
  const AEDesc item = *theAEDesc;
  const std::string bytes = Bytes(&item);
  return PutItem(theAppleEvent, theAEKeyword, item.descriptorType, bytes.data(), Size(bytes.size()), false);
}

OSErr AEGetParamPtr(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType,
                    DescType* typeCode, void* dataPtr, Size maximumSize, Size* actualSize) {
  DescType type;
  std::string bytes;
  if (OSErr status = GetItem(theAppleEvent, theAEKeyword, desiredType, false, &type, &bytes)) return status;
  CopyOut(type, bytes, typeCode, dataPtr, maximumSize, actualSize);
  return noErr;
}

OSErr AEGetParamDesc(const AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType desiredType, AEDesc* result) {
  if (!result) return paramErr;
  DescType type;
  std::string bytes;
  // Unlike a bad result pointer, a missing parameter or failed coercion sets the result to null,
  // so the caller may dispose of it either way.
  if (OSErr status = GetItem(theAppleEvent, theAEKeyword, desiredType, false, &type, &bytes)) {
    *result = AEDesc{typeNull, nullptr};
    return status;
  }
  return MakeDesc(type, bytes, result);
}

OSErr AEDeleteParam(AppleEvent* theAppleEvent, AEKeyword theAEKeyword) {
  Items items;
  if (OSErr status = ReadRecord(theAppleEvent, &items)) return status;
  auto found = FindKey(items.parameters, theAEKeyword);
  if (found == items.parameters.end()) return errAEDescNotFound;
  // The parameter is gone from the data, so a later question for missed keywords, which reads the
  // event afresh, cannot name it.
  items.parameters.erase(found);
  return WriteItems(theAppleEvent, items);
}

// Same path as the parameters, but PutItem then works on the attribute list and refuses anything
// that is not an Apple event.
OSErr AEPutAttributePtr(AppleEvent* theAppleEvent, AEKeyword theAEKeyword, DescType typeCode, const void* dataPtr,
                        Size dataSize) {
  return PutItem(theAppleEvent, theAEKeyword, typeCode, dataPtr, dataSize, true);
}
