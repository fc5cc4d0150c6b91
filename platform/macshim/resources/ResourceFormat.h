// The resource-file layout, read and written as a whole image:
//
//   header (16 bytes, then 240 reserved):  data offset, map offset, data length, map length
//   data area:  for each resource a 4-byte length and its bytes
//   map:        a copy of the header, 4 reserved + 2 file-reference bytes, 2 bytes of attributes,
//               the offsets of the type list and name list from the map's start, then
//   type list:  count - 1, then per type: type, resource count - 1, offset of its reference list
//               from the type list's start
//   references: 12 bytes each: id, offset of the name in the name list (-1 for none), attributes,
//               3-byte offset of the data from the data area's start, 4 reserved bytes
//   name list:  length-prefixed names
// All numbers of the header and map are big-endian; resource data is stored as given.
//
// Used by the Resource Manager and the resource compiler.
#pragma once
#include <string>
#include <vector>

#include "macshim/MacTypes.h"

namespace macshim {

struct ResourceEntry {
  ResType type = 0;
  SInt16 id = 0;
  bool hasName = false;
  std::string name;  // Mac Roman, at most 255 bytes
  UInt8 attrs = 0;
  UInt32 dataStart = 0;   // offset of the data bytes in the file image (after the length word)
  UInt32 dataLength = 0;
};

// Reads a whole file image. Every offset, count and length is checked against the image: a map that
// does not fit gives mapReadErr (an empty image eofErr) and `entries` is left empty. Entries come in
// the file's order: by type list, then by reference list.
OSErr ParseResourceImage(const std::string& image, std::vector<ResourceEntry>* entries, UInt16* mapAttrs);

struct ResourceSource {
  ResType type = 0;
  SInt16 id = 0;
  bool hasName = false;
  std::string name;
  UInt8 attrs = 0;
  const void* data = nullptr;
  UInt32 length = 0;
};

// Builds a file image; resources of one type are grouped in the order their type first appears.
// `dataStarts`, when given, receives each source's data offset in the image. Fails with
// writingPastEnd when the data area passes the 24-bit offset limit or the map its 16-bit limits,
// and with paramErr for a name longer than 255 bytes.
OSErr BuildResourceImage(const std::vector<ResourceSource>& resources, UInt16 mapAttrs, std::string* image,
                         std::vector<UInt32>* dataStarts = nullptr);

}  // namespace macshim
