// The Windows stand-in's GDI: packed DIBs of every bit count read back as pixels, DIB sections read
// through GetDIBits, metafiles keeping the pixels drawn into them, the clipboard owning GDI objects, and
// pictures exchanged with the desktop.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "win/clipboard.h"
#include "win/device_context.h"
#include "win/gdi.h"

namespace {

// Pixel (x, y) of a 5 x 3 test image takes colour (x + 2y) % 4 of this table.
constexpr uint32_t kColours[4] = {0x000000, 0xFF0000, 0x00FF00, 0xFFFFFF};
// Colours are 0xRRGGBB. Pixel (3, 2) gives (3 + 4) % 4 = 3, which is white. The step of 2 per row
// makes neighbouring rows differ, so a flipped or shifted image is noticed.
uint32_t Expected(int x, int y) { return kColours[(x + 2 * y) % 4]; }

// The test image packed at `bits` per pixel (indexes below 24 bits), bottom row first unless topDown.
std::vector<uint8_t> PackedDib(int bits, bool topDown) {
  const int width = 5, height = 3;
  // One bit can index only two colours. The 4 and 8 bit images use a short table of four, and 24
  // and 32 bits need none. The count also goes into the header, since 0 there would mean a full
  // table.
  const int colours = bits == 1 ? 2 : bits <= 8 ? 4 : 0;
  // Rows are padded to whole 32-bit words. Five pixels take 4 bytes at 1 or 4 bits, 8 at 8 bits,
  // 16 at 24 bits and 20 at 32 bits.
  const size_t stride = (size_t(width) * bits + 31) / 32 * 4;
  // Header, colour table, then rows: 40 + 16 + 24 = 80 bytes at 8 bits. The vector starts zeroed,
  // which the |= below and the row padding rely on.
  std::vector<uint8_t> dib(40 + 4 * colours + stride * height);
  // A negative height is how a DIB says that its top row comes first.
  const BITMAPINFOHEADER h{40, width, topDown ? -height : height, 1, WORD(bits), BI_RGB, 0, 0, 0, DWORD(colours), 0};
  std::memcpy(dib.data(), &h, sizeof h);
  for (int i = 0; i < colours; ++i) {
    // Table entries are stored blue, green, red and a zero byte.
    dib[40 + 4 * i] = uint8_t(kColours[i]);
    dib[41 + 4 * i] = uint8_t(kColours[i] >> 8);
    dib[42 + 4 * i] = uint8_t(kColours[i] >> 16);
  }
  uint8_t* rows = dib.data() + 40 + 4 * colours;
  for (int y = 0; y < height; ++y) {
    // In a bottom-up image, y = 0 lands in the last of the three stored rows.
    uint8_t* row = rows + size_t(topDown ? y : height - 1 - y) * stride;
    for (int x = 0; x < width; ++x) {
      const int index = (x + 2 * y) % 4;
      const uint32_t c = Expected(x, y);
      switch (bits) {
        // The leftmost pixel sits in the highest bit. Only the low bit of the index fits, so this
        // image shows just the first two colours.
        case 1: row[x / 8] |= uint8_t((index & 1) << (7 - x % 8)); break;
        // The even pixel of each pair goes into the high half of the byte.
        case 4: row[x / 2] |= uint8_t(index << (x % 2 ? 0 : 4)); break;
        case 8: row[x] = uint8_t(index); break;
        default:
          // Blue comes first, as in the colour table. At 32 bits the fourth byte stays 0.
          row[bits / 8 * x] = uint8_t(c);
          row[bits / 8 * x + 1] = uint8_t(c >> 8);
          row[bits / 8 * x + 2] = uint8_t(c >> 16);
      }
    }
  }
  return dib;
}

class Gdi : public ::testing::Test {
 protected:
  void SetUp() override { Reset(); }
  void TearDown() override { Reset(); }
  // The clipboard is reset first because it can own GDI objects, which should be let go before the
  // objects themselves are cleared.
  static void Reset() {
    win::ResetClipboard();
    win::ResetGdi();
  }
};

TEST_F(Gdi, PackedDibsOfEveryBitCountGiveTheirPixels) {
  for (int bits : {1, 4, 8, 24, 32}) {
    for (bool topDown : {false, true}) {
      SCOPED_TRACE(testing::Message() << bits << " bits" << (topDown ? ", top down" : ""));
      const std::vector<uint8_t> dib = PackedDib(bits, topDown);
      win::DibLayout layout;
      std::string why;
      ASSERT_TRUE(win::MeasureDib(dib.data(), dib.size(), &layout, &why)) << why;
      EXPECT_EQ(layout.totalBytes, dib.size());
      const std::vector<uint32_t> pixels = win::DibPixels(dib.data(), layout);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          // % binds tighter than &, so this is the low bit of the four-colour index, matching what
          // PackedDib stores at 1 bit.
          const uint32_t want = bits == 1 ? kColours[(x + 2 * y) % 4 & 1] : Expected(x, y);
          EXPECT_EQ(pixels[size_t(y) * 5 + x], want) << x << "," << y;
        }
      // The measured size is a strict minimum: the same image without its last byte is refused.
      EXPECT_FALSE(win::MeasureDib(dib.data(), dib.size() - 1, &layout, &why)) << "one byte short";
    }
  }
}

TEST_F(Gdi, DibSectionsReadBackAsTwentyFourOrThirtyTwoBitRows) {
  const std::vector<uint8_t> dib = PackedDib(8, false);
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<const BITMAPINFO*>(dib.data()), DIB_RGB_COLORS, &bits,
                                    nullptr, 0);
  ASSERT_NE(bitmap, nullptr);
  // The section is created from the header and colour table alone, so the pixels are copied into
  // its memory here. They start at 56: 40 header bytes plus four table entries of 4.
  std::memcpy(bits, dib.data() + 56, dib.size() - 56);
  BITMAP info;
  ASSERT_EQ(GetObjectA(bitmap, sizeof info, &info), int(sizeof info));
  EXPECT_EQ(info.bmWidth, 5);
  EXPECT_EQ(info.bmHeight, 3);
  EXPECT_EQ(info.bmBitsPixel, 8);

  for (int want : {24, 32}) {
    for (bool topDown : {false, true}) {
      BITMAPINFO request{};
      // The sign of the height chooses the row order of the result, independently of the section's
      // own bottom-up order.
      request.bmiHeader = BITMAPINFOHEADER{40, 5, topDown ? -3 : 3, 1, WORD(want), BI_RGB, 0, 0, 0, 0, 0};
      const size_t stride = (5 * size_t(want) + 31) / 32 * 4;
      std::vector<uint8_t> rows(stride * 3);
      ASSERT_EQ(GetDIBits(nullptr, bitmap, 0, 3, rows.data(), &request, DIB_RGB_COLORS), 3);
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) {
          // Finds the row under either order: in a bottom-up result, y = 0 is stored row 2.
          const uint8_t* p = rows.data() + size_t(topDown ? y : 2 - y) * stride + want / 8 * x;
          EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], Expected(x, y)) << want << " " << x << "," << y;
        }
    }
  }
  // Scan lines from the bottom: line 1 of a bottom-up read is the middle row.
  BITMAPINFO request{};
  request.bmiHeader = BITMAPINFOHEADER{40, 5, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  uint8_t row[32] = {};  // two lines of 16 bytes
  // Of the three lines, starting at 1 leaves two, so the request for five is cut to 2 and the
  // 32-byte buffer is just enough.
  EXPECT_EQ(GetDIBits(nullptr, bitmap, 1, 5, row, &request, DIB_RGB_COLORS), 2) << "only two lines are left";
  EXPECT_EQ(uint32_t(row[2]) << 16 | uint32_t(row[1]) << 8 | row[0], Expected(0, 1));

  EXPECT_TRUE(DeleteObject(bitmap));
  // A deleted handle is refused from then on, by a second delete and by GetObjectA alike.
  EXPECT_FALSE(DeleteObject(bitmap));
  EXPECT_EQ(GetObjectA(bitmap, sizeof info, &info), 0);
}

TEST_F(Gdi, MetafilesKeepThePixelsDrawnIntoThem) {
  HDC dc = CreateMetaFileA(nullptr);
  ASSERT_TRUE(win::IsMetafileDC(dc));
  // SetMapMode returns the mode it replaces, and a new device context starts in MM_TEXT.
  EXPECT_EQ(SetMapMode(dc, MM_ANISOTROPIC), MM_TEXT);
  EXPECT_TRUE(SetWindowOrgEx(dc, 5, 6, nullptr));
  SIZE previous;
  EXPECT_TRUE(SetWindowExtEx(dc, 2, 1, &previous));
  const uint32_t pixels[] = {0x112233, 0x445566, 0x999999, 0x778899};  // two pixels of a row of three
  // The last argument is the row length in pixels, which may exceed the width drawn. Here 2 of 3
  // are taken, so 0x999999 must not turn up in the DIB read back below.
  ASSERT_TRUE(win::DrawIntoMetafile(dc, pixels, 2, 1, 3));
  // Closing ends the device context and yields the metafile, so the old handle no longer counts as
  // a metafile DC.
  HMETAFILE metafile = CloseMetaFile(dc);
  EXPECT_FALSE(win::IsMetafileDC(dc));
  win::MetafileFacts facts;
  ASSERT_TRUE(win::DescribeMetafile(metafile, &facts));
  EXPECT_EQ(facts.mapMode, MM_ANISOTROPIC);
  EXPECT_EQ(facts.windowOrg.x, 5);
  EXPECT_EQ(facts.windowExt.cx, 2);
  const std::vector<uint8_t> dib = win::MetafileDib(metafile);
  win::DibLayout layout;
  ASSERT_TRUE(win::MeasureDib(dib.data(), dib.size(), &layout, nullptr));
  EXPECT_EQ(win::DibPixels(dib.data(), layout), (std::vector<uint32_t>{0x112233, 0x445566}));
  EXPECT_FALSE(win::DescribeEnhMetafile(reinterpret_cast<HENHMETAFILE>(metafile), &facts)) << "not an enhanced one";
  EXPECT_TRUE(DeleteMetaFile(metafile));
  EXPECT_FALSE(win::DrawIntoMetafile(GetDC(nullptr), pixels, 2, 1, 2)) << "the screen is no metafile";
}

TEST_F(Gdi, TheClipboardOwnsItsGdiObjects) {
  const RECT bounds{0, 0, 100, 100};
  HENHMETAFILE enhanced = CloseEnhMetaFile(CreateEnhMetaFileA(nullptr, nullptr, &bounds, nullptr));
  HMETAFILE metafile = CloseMetaFile(CreateMetaFileA(nullptr));
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 4);
  // This format takes an enhanced metafile handle and nothing else. The refusal leaves the block
  // with the caller, who frees it.
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, block), nullptr) << "a block is no metafile";
  GlobalFree(block);
  EXPECT_EQ(SetClipboardData(CF_ENHMETAFILE, enhanced), enhanced);
  // The record holds the metafile's handle as a 32-bit number inside an ordinary memory block, so
  // emptying the clipboard has to look into the block to find and delete the metafile.
  const METAFILEPICT record{MM_ANISOTROPIC, 100, 100, DWORD(reinterpret_cast<uintptr_t>(metafile))};
  HGLOBAL picture = GlobalAlloc(GMEM_MOVEABLE, sizeof record);
  std::memcpy(GlobalLock(picture), &record, sizeof record);
  GlobalUnlock(picture);
  SetClipboardData(CF_METAFILEPICT, picture);
  EmptyClipboard();
  CloseClipboard();
  EXPECT_FALSE(win::IsGdiObject(enhanced));
  EXPECT_FALSE(win::IsGdiObject(metafile)) << "a metafile picture's metafile goes with it";
}

std::vector<std::vector<uint8_t>> publishedImages;
// The first callback receives text and ignores it; only pictures matter here.
const win::DesktopClipboard kDesktop{[](const std::string&) {},
                                     [](const std::vector<uint8_t>& dib) { publishedImages.push_back(dib); }};

TEST_F(Gdi, PicturesGoToAndComeFromTheDesktopAsDibs) {
  publishedImages.clear();
  win::ConnectDesktopClipboard(&kDesktop);
  const std::vector<uint8_t> dib = PackedDib(24, false);
  ASSERT_TRUE(OpenClipboard(nullptr));
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  std::memcpy(GlobalLock(block), dib.data(), dib.size());
  GlobalUnlock(block);
  SetClipboardData(CF_DIB, block);
  CloseClipboard();
  ASSERT_EQ(publishedImages.size(), 1u);
  // The DIB reaches the desktop byte for byte, without being converted.
  EXPECT_EQ(publishedImages[0], dib);

  // An enhanced metafile's pixels, when there is no DIB.
  HDC dc = CreateEnhMetaFileA(nullptr, nullptr, nullptr, nullptr);
  const uint32_t pixel = 0x123456;
  win::DrawIntoMetafile(dc, &pixel, 1, 1, 1);
  ASSERT_TRUE(OpenClipboard(nullptr));
  // Removes the DIB set above; the metafile's pixels are used only when there is none.
  EmptyClipboard();
  SetClipboardData(CF_ENHMETAFILE, CloseEnhMetaFile(dc));
  CloseClipboard();
  ASSERT_EQ(publishedImages.size(), 2u);
  EXPECT_EQ(publishedImages[1], win::PixelsToDib(&pixel, 1, 1));

  // From the desktop: a sound DIB replaces the content, a damaged one is refused.
  const DWORD sequence = GetClipboardSequenceNumber();
  std::vector<uint8_t> damaged = dib;
  // Byte 12 follows the header's size, width and height, 4 bytes each. A valid DIB has 1 there.
  damaged[12] = 2;  // planes
  win::ReceiveDesktopImage(damaged);
  EXPECT_EQ(GetClipboardSequenceNumber(), sequence);
  win::ReceiveDesktopImage(PackedDib(8, true));
  EXPECT_GT(GetClipboardSequenceNumber(), sequence);
  EXPECT_EQ(CountClipboardFormats(), 1);
  // The received image keeps its 8-bit, top-down form instead of being brought to a common one.
  EXPECT_EQ(win::ClipboardPictureDib(), PackedDib(8, true));
  // Disconnects so that later clipboard changes no longer reach this test's callbacks.
  win::ConnectDesktopClipboard(nullptr);
}

}  // namespace
