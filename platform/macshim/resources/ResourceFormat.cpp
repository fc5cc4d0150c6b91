// Reading and writing resource-file images. The reader treats the image as hostile: every position is
// computed in 64 bits and compared with the end of the region it must lie in before anything is read.
#include "macshim/resources/ResourceFormat.h"

#include <algorithm>

#include "macshim/files/Files.h"
#include "macshim/resources/Resources.h"

namespace macshim {
namespace {

constexpr UInt32 kHeaderBytes = 256;  // 16 bytes used, the rest reserved
constexpr UInt32 kMapHeaderBytes = 28;
constexpr UInt32 kReferenceBytes = 12;
constexpr UInt32 kTypeBytes = 8;

// None of these readers checks its position; the caller must have done so. The cast to UInt8 keeps
// bytes above 0x7F from turning negative.
inline UInt32 Byte(const std::string& s, UInt64 at) { return UInt8(s[at]); }
inline UInt32 Get16(const std::string& s, UInt64 at) { return (Byte(s, at) << 8) | Byte(s, at + 1); }
inline UInt32 Get24(const std::string& s, UInt64 at) { return (Byte(s, at) << 16) | Get16(s, at + 1); }
inline UInt32 Get32(const std::string& s, UInt64 at) { return (Get16(s, at) << 16) | Get16(s, at + 2); }

// Only the low 16 bits are written. Put32 and the 24-bit data offsets rely on the rest being
// dropped.
void Put16(std::string* s, UInt32 v) {
  s->push_back(char(v >> 8));
  s->push_back(char(v));
}
void Put32(std::string* s, UInt32 v) {
  Put16(s, v >> 16);
  Put16(s, v);
}
// Overwrites bytes that must already exist, unlike Put16, which appends.
void Set16(std::string* s, size_t at, UInt32 v) {
  (*s)[at] = char(v >> 8);
  (*s)[at + 1] = char(v);
}
void Set32(std::string* s, size_t at, UInt32 v) {
  Set16(s, at, v >> 16);
  Set16(s, at + 2, v);
}

// On failure this may leave entries from earlier references behind; ParseResourceImage clears
// them.
OSErr ParseInto(const std::string& image, std::vector<ResourceEntry>* entries, UInt16* mapAttrs) {
  const UInt64 size = image.size();
  if (size == 0) return eofErr;
  if (size < 16) return mapReadErr;
  // Held in 64 bits so the sums below cannot wrap: in 32 bits, 0xFFFFFFFF + 2 would be 1 and pass
  // the test.
  const UInt64 dataOffset = Get32(image, 0), mapOffset = Get32(image, 4);
  const UInt64 dataLength = Get32(image, 8), mapLength = Get32(image, 12);
  // The two extra bytes are for the type count, the least a map can hold after its fixed fields.
  if (dataOffset + dataLength > size || mapOffset + mapLength > size || mapLength < kMapHeaderBytes + 2)
    return mapReadErr;
  const UInt64 mapEnd = mapOffset + mapLength;
  if (mapAttrs) *mapAttrs = UInt16(Get16(image, mapOffset + 22));
  const UInt64 typeList = mapOffset + Get16(image, mapOffset + 24);
  const UInt64 nameList = mapOffset + Get16(image, mapOffset + 26);
  if (typeList + 2 > mapEnd || nameList > mapEnd) return mapReadErr;
  // A stored 0xFFFF wraps to zero, which is how a map without types is written.
  const UInt32 typeCount = (Get16(image, typeList) + 1) & 0xFFFF;  // stored as count - 1
  if (typeList + 2 + UInt64(typeCount) * kTypeBytes > mapEnd) return mapReadErr;

  // Honest maps give each type its own reference list; counting every reference against the map's
  // size keeps lists that overlap from multiplying a small file into a huge one.
  UInt64 referenceBytes = 0;
  for (UInt32 t = 0; t < typeCount; ++t) {
    const UInt64 at = typeList + 2 + UInt64(t) * kTypeBytes;
    const ResType type = Get32(image, at);
    const UInt32 count = (Get16(image, at + 4) + 1) & 0xFFFF;
    // Counted from the type list, not from the map's start.
    const UInt64 references = typeList + Get16(image, at + 6);
    referenceBytes += UInt64(count) * kReferenceBytes;
    // Four types sharing one list of 100 references add up to 4800 bytes, though the list itself
    // takes only 1200; a map shorter than 4800 is refused.
    if (references + UInt64(count) * kReferenceBytes > mapEnd || referenceBytes > mapLength) return mapReadErr;
    for (UInt32 r = 0; r < count; ++r) {
      const UInt64 ref = references + UInt64(r) * kReferenceBytes;
      ResourceEntry e;
      e.type = type;
      e.id = SInt16(Get16(image, ref));
      e.attrs = UInt8(Byte(image, ref + 4));
      const UInt32 nameOffset = Get16(image, ref + 2);
      if (nameOffset != 0xFFFF) {
        const UInt64 name = nameList + nameOffset;
        // The length byte must lie inside the map before it can be read; only then can the name's
        // end be tested.
        if (name + 1 > mapEnd) return mapReadErr;
        const UInt32 length = Byte(image, name);
        if (name + 1 + length > mapEnd) return mapReadErr;
        e.hasName = true;
        e.name = image.substr(name + 1, length);
      }
      const UInt64 data = Get24(image, ref + 5);
      // The same two steps as for names, now against the data area: first the length word, then
      // the bytes it announces.
      if (data + 4 > dataLength) return mapReadErr;
      const UInt64 length = Get32(image, dataOffset + data);
      if (data + 4 + length > dataLength) return mapReadErr;
      e.dataStart = UInt32(dataOffset + data + 4);
      e.dataLength = UInt32(length);
      entries->push_back(std::move(e));
    }
  }
  return noErr;
}

}  // namespace

OSErr ParseResourceImage(const std::string& image, std::vector<ResourceEntry>* entries, UInt16* mapAttrs) {
  entries->clear();
  OSErr err = ParseInto(image, entries, mapAttrs);
  if (err != noErr) entries->clear();
  return err;
}

OSErr BuildResourceImage(const std::vector<ResourceSource>& resources, UInt16 mapAttrs, std::string* image,
                         std::vector<UInt32>* dataStarts) {
  std::vector<ResType> types;
  for (const ResourceSource& r : resources)
    if (std::find(types.begin(), types.end(), r.type) == types.end()) types.push_back(r.type);

  // Reference order: grouped by type, each group in the given order.
  std::vector<size_t> order;
  // Types A, B, A at indexes 0, 1, 2 give the order 0, 2, 1.
  for (ResType type : types)
    for (size_t i = 0; i < resources.size(); ++i)
      if (resources[i].type == type) order.push_back(i);

  std::string data, names;
  // Both lists are indexed by a resource's place in `resources`, not by its place in `order`.
  std::vector<UInt32> dataOffsets(resources.size()), nameOffsets(resources.size(), 0xFFFF);
  for (size_t i : order) {
    const ResourceSource& r = resources[i];
    // Only the start of a resource must fit 24 bits, so the last one may run past that mark.
    if (data.size() > 0xFFFFFF) return writingPastEnd;
    dataOffsets[i] = UInt32(data.size());
    Put32(&data, r.length);
    if (r.length) data.append(static_cast<const char*>(r.data), r.length);
    if (r.hasName) {
      if (r.name.size() > 255) return paramErr;
      // 0xFFFF means no name, so the last usable offset is 0xFFFE.
      if (names.size() >= 0xFFFF) return writingPastEnd;
      nameOffsets[i] = UInt32(names.size());
      names.push_back(char(r.name.size()));
      names += r.name;
    }
  }

  const UInt64 typeListBytes = 2 + UInt64(types.size()) * kTypeBytes;
  // One resource of one type gives 28 + 10 + 12 = 50: the names follow the last reference
  // directly.
  const UInt64 nameListOffset = kMapHeaderBytes + typeListBytes + UInt64(order.size()) * kReferenceBytes;
  // This also limits the references to fewer than 5500, so the 16-bit counts and offsets written
  // below fit.
  if (nameListOffset > 0xFFFF) return writingPastEnd;

  std::string map(kMapHeaderBytes, '\0');
  Set16(&map, 22, mapAttrs);
  Set16(&map, 24, kMapHeaderBytes);
  Set16(&map, 26, UInt32(nameListOffset));
  // With no resources this wraps, and Put16 stores 0xFFFF, which ParseInto reads as no types.
  Put16(&map, UInt32(types.size()) - 1);
  UInt32 referencesBefore = 0;
  for (ResType type : types) {
    UInt32 count = UInt32(std::count_if(resources.begin(), resources.end(),
                                        [type](const ResourceSource& r) { return r.type == type; }));
    Put32(&map, type);
    Put16(&map, count - 1);
    // The first type's list starts right after the type list; each later one starts after the
    // references of the types before it.
    Put16(&map, UInt32(typeListBytes + referencesBefore * kReferenceBytes));
    referencesBefore += count;
  }
  // Must follow `order`, since the list offsets above assume references grouped by type in that
  // sequence.
  for (size_t i : order) {
    Put16(&map, UInt16(resources[i].id));
    Put16(&map, nameOffsets[i]);
    map.push_back(char(resources[i].attrs));
    map.push_back(char(dataOffsets[i] >> 16));
    Put16(&map, dataOffsets[i]);
    Put32(&map, 0);
  }
  map += names;

  std::string out(kHeaderBytes, '\0');
  Set32(&out, 0, kHeaderBytes);
  Set32(&out, 4, kHeaderBytes + UInt32(data.size()));
  Set32(&out, 8, UInt32(data.size()));
  Set32(&out, 12, UInt32(map.size()));
  // The map opens with a copy of the header, which can be made only once the lengths are known. It
  // replaces 16 bytes with 16, so the map length just stored stays right.
  map.replace(0, 16, out, 0, 16);
  out += data;
  out += map;
  if (dataStarts) {
    dataStarts->resize(resources.size());
    // The extra 4 skips the length word, so the offset points at the resource's own bytes.
    for (size_t i = 0; i < resources.size(); ++i) (*dataStarts)[i] = kHeaderBytes + dataOffsets[i] + 4;
  }
  *image = std::move(out);
  return noErr;
}

}  // namespace macshim
