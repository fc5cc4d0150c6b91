// Embeds for the embed tests: the engine started with its embed reader, and the data each embed type is
// made from (pictures recorded on the test's world, bitmap, polygon and drawing-list records).
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "../editing/clipboard_support.h"
#include "stream_support.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "textengine/files/embed_record.h"
#include "textengine/files/embeds.h"

namespace enginetest {

class EmbedTest : public ClipboardTest {
 protected:
  void SetUp() override {
    ClipboardTest::SetUp();
    textengine::sxInitEmbedProcs(globals, nullptr, nullptr);
  }

  // A picture of frame (0, 0, height, width) with a black rectangle inset by 2 inside it.
  PicHandle Picture(int16_t width, int16_t height) {
    const Rect frame{0, 0, height, width};
    PicHandle pic = OpenPicture(&frame);
    const Rect inner{2, 2, int16_t(height - 2), int16_t(width - 2)};
    PaintRect(&inner);
    ClosePicture();
    return pic;
  }
  // The bytes of a picture in a ref of its own.
  textengine::MemoryRef PictureRef(int16_t width, int16_t height) {
    PicHandle pic = Picture(width, height);
    const int32_t size = int32_t(GetHandleSize(reinterpret_cast<Handle>(pic)));
    textengine::MemoryRef ref = textengine::sxAllocateNewRef(g, 1, size, 0, 0);
    std::memcpy(textengine::UseMemory(ref), reinterpret_cast<Handle>(pic)->get(), size_t(size));
    textengine::UnuseMemory(ref);
    KillPicture(pic);
    return ref;
  }

  // A bitmap record: rows of row_bytes bytes, colours (r, g, b at 8 bits) into a colour ref when given.
  std::vector<uint8_t> Bitmap(int16_t width, int16_t height, int16_t depth, int16_t row_bytes,
                              const std::vector<uint8_t>& rows, const std::vector<uint32_t>& colors = {}) {
    std::vector<uint8_t> out(size_t(textengine::kBitmapRows) + rows.size() + 2, 0);
    const int32_t res = 72 << 16;
    std::memcpy(&out[4], &res, 4);
    std::memcpy(&out[8], &res, 4);
    std::memcpy(&out[28], &width, 2);
    std::memcpy(&out[30], &height, 2);
    std::memcpy(&out[32], &depth, 2);
    std::memcpy(&out[34], &row_bytes, 2);
    if (!colors.empty()) {
      textengine::MemoryRef ref = textengine::sxAllocateNewRef(g, 6, int32_t(colors.size()), 0, 1);
      uint16_t* c = static_cast<uint16_t*>(textengine::UseMemory(ref));
      for (size_t i = 0; i < colors.size(); i++) {
        c[3 * i] = uint16_t(((colors[i] >> 16) & 0xFF) * 0x101);
        c[3 * i + 1] = uint16_t(((colors[i] >> 8) & 0xFF) * 0x101);
        c[3 * i + 2] = uint16_t((colors[i] & 0xFF) * 0x101);
      }
      textengine::UnuseMemory(ref);
      const textengine::RefField field = ref;
      std::memcpy(&out[textengine::kBitmapColorOffset], &field, 4);
    }
    std::memcpy(&out[textengine::kBitmapRows], rows.data(), rows.size());
    return out;
  }

  // A polygon record: width, height, then the points (h, v pairs).
  textengine::MemoryRef Polygon(int16_t width, int16_t height, const std::vector<std::pair<int32_t, int32_t>>& points,
                                int16_t count = -1) {
    std::string bytes(8 + 8 * points.size(), '\0');
    const int16_t header[4] = {width, height, 0, count < 0 ? int16_t(points.size()) : count};
    std::memcpy(bytes.data(), header, 8);
    for (size_t i = 0; i < points.size(); i++) {
      const textengine::LongPoint p{points[i].second, points[i].first};
      std::memcpy(bytes.data() + 8 + 8 * i, &p, 8);
    }
    return RefHolding(g, bytes);
  }

  // One drawing-list item: kind, flags, param, bounds, item size (28 + extra unless given), extra bytes.
  static std::string Item(int16_t kind, uint16_t flags, int32_t param, const textengine::Rectangle& bounds,
                          const std::string& extra = "", int32_t size = -1) {
    std::string out(28, '\0');
    const int32_t s = size < 0 ? int32_t(28 + extra.size()) : size;
    std::memcpy(&out[0], &kind, 2);
    std::memcpy(&out[2], &flags, 2);
    std::memcpy(&out[4], &param, 4);
    std::memcpy(&out[8], &s, 4);
    std::memcpy(&out[12], &bounds, 16);
    return out + extra;
  }
  textengine::MemoryRef DrawingList(int16_t ref_width, int16_t ref_height, const std::vector<std::string>& items,
                                    int16_t count = -1) {
    std::string bytes(8, '\0');
    const int16_t header[4] = {ref_width, ref_height, 0, count < 0 ? int16_t(items.size()) : count};
    std::memcpy(bytes.data(), header, 8);
    for (const std::string& item : items) bytes += item;
    return RefHolding(g, bytes);
  }

  textengine::MemoryRef Create(int32_t type, const void* data, int32_t param = 0, int32_t modifiers = 0,
                               int32_t descent = 0, int16_t keep = 0) {
    return textengine::sxCreateEmbed(g, type, reinterpret_cast<textengine::MemoryRef>(const_cast<void*>(data)), param,
                                     modifiers, descent, 0, keep);
  }
  textengine::EmbedRecord Record(textengine::MemoryRef embed) {
    textengine::EmbedRecord e;
    textengine::GetMemoryRecord(embed, 0, &e);
    return e;
  }
  // The embed of the style at offset, or nil.
  textengine::MemoryRef EmbedAt(textengine::StylerDocument* d, int32_t offset) {
    textengine::MemoryRef e = textengine::sxStyleAtOffset(d, offset)->embed_ref.get();
    textengine::UnuseMemory(d->styles.get());
    return e;
  }
};

}  // namespace enginetest
