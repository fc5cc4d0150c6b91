// The host's custom list definitions: icon-and-name cells, button-sample rows and tab-separated columns.
#include "services/list_definitions.h"

#include <algorithm>
#include <cstring>

#include "macshim/fonts/QuickDrawText.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Icons.h"
#include "macshim/resources/Resources.h"
#include "macshim/textedit/TextEdit.h"
#include "services/button_faces.h"
#include "vm/shared_variables.h"

namespace services {
namespace {

// The cut name serves both as the drawn text and as the resource name looked up, so a 35-byte cell
// finds the 'PCSI' resource named by its first 29 bytes.
constexpr int kMaxIconName = 29;
constexpr SInt16 kIconTextInset = 25;
// The width must stay below kIconTextInset: with 24 against 25, highlighting the text leaves the
// icon untouched.
constexpr SInt16 kIconHeight = 17, kIconWidth = 24;
constexpr SInt16 kPictureIdBase = 1000;
constexpr SInt16 kListIconId = 500;
constexpr SInt16 kSampleInset = 10;
constexpr int kMaxColumns = 12;

// The cell's bytes in the list's cell data, locked while this lives.
class CellBytes {
 public:
  // A nil or empty handle, a negative offset, a length of 0 or less, or a range running past the
  // handle's end leaves bytes() null and length() 0, and nothing is locked.
  CellBytes(ListHandle list, SInt16 offset, SInt16 length) : cells_(GetListDataHandle(list)) {
    if (!cells_ || !*cells_ || offset < 0 || length <= 0) return;
    const Size size = GetHandleSize(cells_);
    if (offset + length > size) return;
    state_ = HGetState(cells_);
    HLock(cells_);
    locked_ = true;
    bytes_ = reinterpret_cast<const UInt8*>(cells_->get()) + offset;
    length_ = length;
  }
  ~CellBytes() {
    // Restoring the saved state, rather than simply unlocking, keeps a handle that was already
    // locked on entry locked.
    if (locked_) HSetState(cells_, state_);
  }
  CellBytes(const CellBytes&) = delete;
  CellBytes& operator=(const CellBytes&) = delete;
  const UInt8* bytes() const { return bytes_; }
  int length() const { return length_; }

 private:
  Handle cells_;
  SInt8 state_ = 0;
  bool locked_ = false;
  const UInt8* bytes_ = nullptr;
  int length_ = 0;
};

void Invert(Rect r) { MacInvertRect(&r); }

Rect IconTextArea(const Rect& cell) { return Rect{cell.top, SInt16(cell.left + kIconTextInset), cell.bottom, cell.right}; }

void DrawListIcon(const Rect& cell, ConstStr255Param name) {
  const Rect area{cell.top, cell.left, SInt16(cell.top + kIconHeight), SInt16(cell.left + kIconWidth)};
  if (Handle pcsi = GetNamedResource(FourCharCode("PCSI"), name)) {
    const int id = *pcsi ? PcsiPictureId(reinterpret_cast<const UInt8*>(pcsi->get()), GetHandleSize(pcsi)) : -1;
    if (id >= 0) {
      if (PicHandle picture = GetPicture(SInt16(id + kPictureIdBase))) {
        DrawPictureOrFrame(picture, area);
        ReleaseResource(reinterpret_cast<Handle>(picture));
      }
      // Once the resource yields an id, the colour icon is no longer a fallback: if that picture
      // cannot be loaded, the icon area stays as it was.
      return;
    }
  }
  if (CIconHandle icon = GetCIcon(kListIconId)) {
    PlotCIcon(&area, icon);
    DisposeCIcon(icon);
  }
}

const unsigned char* SampleLabel(int row) {
  // These are Pascal strings, so the leading byte must change with the label: 0x11 is 17, the
  // length of "Standard Checkbox".
  static const unsigned char kCheckbox[] = "\x11" "Standard Checkbox";
  static const unsigned char kRadio[] = "\x15" "Standard Radio Button";
  static const unsigned char kSample[] = "\x06" "Sample";
  return row == 0 ? kCheckbox : row == 1 ? kRadio : kSample;
}

// Entry `row` of the object code's array of button picture ids; 0 when there is no array.
uint16_t SamplePictureId(int row) {
  const uint32_t ids = vm::GetShared32(vm::kButtonSampleIds);
  if (ids == 0 || row < 0) return 0;
  uint16_t id;
  std::memcpy(&id, HostPointer<UInt8>(ids + uint32_t(row) * 2), sizeof id);
  return SubstitutedPictureId(id);
}

// Copied straight from guest memory with its size as the stride, so it must stay three 16-bit
// fields without padding; column 2 starts at byte 12.
struct ColumnDescriptor {
  SInt16 left, right, justification;
};

}  // namespace

int PcsiPictureId(const UInt8* bytes, Size size) {
  if (!bytes || size < 6) return -1;
  // A string follows five skipped bytes, its length in the low 7 bits of its first byte. With
  // length 3 the offset goes 5, 9, 10 (rounded up to even), then 16, so the id is in bytes 16 and
  // 17 and the resource needs at least 18.
  Size offset = 5;
  offset += 1 + (bytes[offset] & 0x7F);
  offset = (offset + 1) & ~Size(1);
  offset += 6;
  if (offset + 2 > size) return -1;
  // Built high byte first whatever the host's order; the result is 0 to 65,535, so -1 cannot be
  // mistaken for an id.
  return (bytes[offset] << 8) | bytes[offset + 1];
}

void IconListProc(SInt16 message, Boolean selected, Rect* cellRect, Cell, SInt16 dataOffset, SInt16 dataLength,
                  ListHandle list) {
  if (!cellRect) return;
  if (message == lDrawMsg) {
    Str255 name{};
    {
      // The name is copied out in this inner scope so that the cell data is unlocked again before
      // any drawing. An empty cell has a null pointer, hence the length test before the copy.
      const CellBytes cell(list, dataOffset, dataLength);
      name[0] = UInt8(std::min(cell.length(), kMaxIconName));
      if (name[0]) std::memcpy(name + 1, cell.bytes(), name[0]);
    }
    const Rect text = IconTextArea(*cellRect);
    EraseRect(cellRect);
    TETextBox(name + 1, name[0], &text, teJustLeft);
    DrawListIcon(*cellRect, name);
    // Inverts last, over the finished text, and over the same area as lHiliteMsg, so that a later
    // highlight message undoes it exactly.
    if (selected) Invert(text);
  } else if (message == lHiliteMsg) {
    Invert(IconTextArea(*cellRect));
  }
}

void TextPictureListProc(SInt16 message, Boolean selected, Rect* cellRect, Cell cell, SInt16, SInt16, ListHandle) {
  if (!cellRect) return;
  if (message == lDrawMsg) {
    const uint16_t id = SamplePictureId(cell.v);
    PicHandle picture = id ? GetPicture(SInt16(id + 1)) : nullptr;
    // Without a picture there is nothing to lay the row out from, so the draw message ends before
    // the label and the highlight.
    if (!picture || !*picture) return;
    const Rect area{cellRect->top, SInt16(cellRect->left + kSampleInset), cellRect->bottom, cellRect->right};
    Rect frame;
    QDGetPictureBounds(picture, &frame);
    const ButtonFace face = LayOutButtonFace(area, SInt16(frame.bottom - frame.top), SInt16(frame.right - frame.left));
    DrawPictureOrFrame(picture, face.IconRectangle);
    DrawButtonTitle(face.TitlePt, SampleLabel(cell.v));
    if (selected) Invert(*cellRect);
  } else if (message == lHiliteMsg) {
    Invert(*cellRect);
  }
}

void ColumnTextListProc(SInt16 message, Boolean selected, Rect* cellRect, Cell, SInt16 dataOffset, SInt16 dataLength,
                        ListHandle list) {
  if (!cellRect) return;
  if (message == lHiliteMsg) return Invert(*cellRect);
  if (message != lDrawMsg) return;
  EraseRect(cellRect);
  const uint32_t descriptors = uint32_t(GetListRefCon(list));
  // Stays locked until the procedure returns, because the text boxes are drawn directly from the
  // cell's bytes.
  const CellBytes cell(list, dataOffset, dataLength);
  if (descriptors != 0 && cell.bytes()) {
    const UInt8* text = cell.bytes();
    const int length = cell.length();
    int start = 0;
    // An empty column draws nothing but still uses up its descriptor: "a", tab, tab, "b" puts "a"
    // in column 0 and "b" in column 2. Text after the twelfth column's tab is dropped.
    for (int column = 0; column < kMaxColumns && start <= length; ++column) {
      int end = start;
      while (end < length && text[end] != '\t') ++end;
      if (end > start) {
        ColumnDescriptor d;
        std::memcpy(&d, HostPointer<UInt8>(descriptors + uint32_t(column) * sizeof d), sizeof d);
        // Offsets count from the cell's left edge: with the cell at 10, a descriptor of 40 to 100
        // gives a box from 50 to 110.
        const Rect box{cellRect->top, SInt16(cellRect->left + d.left), cellRect->bottom, SInt16(cellRect->left + d.right)};
        TETextBox(text + start, end - start, &box, d.justification);
      }
      start = end + 1;
    }
  }
  if (selected) Invert(*cellRect);
}

}  // namespace services
