// Trees of named nodes laid out in one block, and the look-ups by name that the window code makes.
//
// A node, in host byte order:
//
//   +0  int32   size of the node with all its children; a size of 0 ends a sibling list
//   +4  byte    level in the low 7 bits
//   +5  byte    name length m, then the m name bytes
//   (node + m + 7) rounded down to even: the content, up to node + size; when it holds children, the
//               first child starts there with level + 1
//
// A node's next sibling starts at node + size and is one only when its size is not 0 and its level is the
// node's. Names compare byte for byte, case included. Node 0 stands for none: every look-up given it
// answers 0.
//
// HmsRootTable (shared variable 21) holds 64-byte records whose first word is a tree's root; record 0 is
// the tree of window paths. HmsPathNodes (22) is itself an array of 16 node addresses by level: the path
// that the last child look-ups went down.
#pragma once
#include <cstdint>

namespace runtime {

namespace node_tree {
constexpr uint32_t kSizeOffset = 0;
constexpr uint32_t kLevelOffset = 4;
constexpr uint32_t kNameOffset = 5;
constexpr uint8_t kLevelMask = 0x7F;
constexpr uint32_t kRootRecordSize = 64;
constexpr uint32_t kPathNodeCount = 16;
constexpr uint8_t kPathSeparator = 1;
constexpr uint32_t kLongestPath = 126;
}  // namespace node_tree

// Lib 8.
uint32_t HmsNextSibling(uint32_t node);
// Lib 10 (lib 9 with CurrentRootIndex): the root of HmsRootTable record `index`; 0 without a table.
uint32_t HmsRoot(uint32_t index);
// Lib 11: the node at the content start when it is a node one level deeper, else 0.
uint32_t HmsFirstChild(uint32_t node);
// Lib 12.
uint32_t HmsContentStart(uint32_t node);

// Lib 14 with the name as bytes: the sibling from `first` on whose name is the `length` bytes at `name`,
// or 0. HmsPathNodes[level] := that node (0 when none) and HmsPathNodes[level + 1] := 0, each only where
// the level lies within the 16 entries.
uint32_t HmsFindChild(uint32_t name, uint32_t length, uint32_t first);

// Lib 105: the node the length-prefixed `path` (names separated by the byte 1) leads to from the sibling
// list at `node`, each further name among the children of the one before; 0 when a name is missing,
// the path is empty or longer than 126 bytes, or there is no path.
uint32_t HmsFindPath(uint32_t path, uint32_t node);

// Lib 47: string `index` of STR# 2000 (the address of its length byte), the first string for an index
// past the end; 0 when the list is missing or empty. The list's handle is kept and loaded again only
// when it has been emptied.
uint32_t GetStr2000Item(uint32_t index);

// Forgets the STR# 2000 handle.
void ResetNodeTree();

}  // namespace runtime
