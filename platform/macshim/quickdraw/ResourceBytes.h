// A bounded view of a resource's bytes, and the colour-table entry as 'cicn' and 'ppat' resources store
// it: the readers of those resources check every offset and count against the view before they copy.
#pragma once
#include <cstring>

#include "macshim/quickdraw/Quickdraw.h"

namespace macshim::qd {

struct ResourceBytes {
  const char* base;
  Size size;
  bool Holds(Size offset, Size count) const {
    return offset >= 0 && count >= 0 && offset <= size && count <= size - offset;
  }
  // Copies a T from `offset`; false, copying nothing, when it does not lie wholly inside.
  template <class T>
  bool Read(Size offset, T* out) const {
    if (!Holds(offset, Size(sizeof(T)))) return false;
    std::memcpy(out, base + offset, sizeof(T));
    return true;
  }
};

#pragma pack(push, 2)
struct ColorSpecEntry {
  SInt16 value;
  RGBColor rgb;
};
#pragma pack(pop)

}  // namespace macshim::qd
