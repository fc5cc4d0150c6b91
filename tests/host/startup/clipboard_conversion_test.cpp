// The clipboard conversion procedure: text both ways, bitmaps and pictures in, pictures out, the size and
// format selectors, and the scrap exchanging through it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "host/startup/clipboard_conversion.h"
#include "macshim/memory/Memory.h"
#include "macshim/quickdraw/Quickdraw.h"
#include "macshim/quickdraw/Screen.h"
#include "macshim/quickdraw/ShimPictures.h"
#include "macshim/scrap/Scrap.h"
#include "macshim/session/CodePages.h"
#include "macshim/session/Session.h"
#include "startup_test_support.h"
#include "win/clipboard.h"
#include "win/device_context.h"
#include "win/gdi.h"

namespace {

constexpr OSType kText = FourCharCode("TEXT");
constexpr OSType kPicture = FourCharCode("PICT");

// Fixture shared by the tests. SetUp registers the window classes, starts the host instance and
// makes a white 400 x 400 offscreen world the current port. The helpers put raw blocks on the
// clipboard, run the import or export with it open, and read back bytes, format order or drawn
// pixels. Each helper opens and closes the clipboard itself, so a test must not call one while
// holding it open.
class ClipboardConversion : public test::StartupFolderTest {
 protected:
  void SetUp() override {
    StartupFolderTest::SetUp();
    HINSTANCE instance = GetModuleHandleA(nullptr);
    ASSERT_TRUE(host::RegisterWindowClasses(instance, 0) && host::InitHostInstance(instance, SW_SHOWNORMAL));
    // Pictures are drawn into a white offscreen world.
    GuestPtr<CGrafPort> made = nullptr;
    // Rect lists top, left, bottom, right, so the world is 400 high and 400 wide.
    const Rect bounds{0, 0, 400, 400};
    ASSERT_EQ(NewGWorld(&made, 32, &bounds, nullptr, nullptr, 0), noErr);
    world = made.get();
    // With the world as current port, the erase below, the later DrawPicture calls and PortPixelAt
    // all work on the same pixels.
    SetGWorld(world, nullptr);
    EraseRect(&bounds);
  }
  void TearDown() override {
    DisposeGWorld(world);
    // A failed ASSERT between OpenClipboard and CloseClipboard leaves a test early with the
    // clipboard open; closing it here keeps that from spilling into the next test.
    CloseClipboard();
    StartupFolderTest::TearDown();
  }

  GWorldPtr world = nullptr;

  // Replaces the clipboard's content with one block of bytes; the clipboard stays closed.
  static void PutBlock(UINT format, const void* bytes, size_t size) {
    // A failed ASSERT in a helper returns from the helper, not from the test that called it.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    // SetClipboardData wants movable memory, so the bytes are reached through GlobalLock and the
    // block is unlocked before it is handed over.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    // Once this succeeds the system owns the block, which is why it is not freed here.
    ASSERT_TRUE(SetClipboardData(format, block));
    CloseClipboard();
  }
  // The extra byte carries the terminating NUL, so an empty string still gives a one-byte block.
  static void PutText(UINT format, const std::string& text) { PutBlock(format, text.c_str(), text.size() + 1); }

  // What one import gave back: the return value, the number written through the size pointer (a
  // byte count, or an error code such as noTypeErr), the handle's contents and its C bit. Without
  // a handle, bytes stays empty and marked stays false.
  struct Imported {
    SInt32 result = 0;
    SInt32 size = 0;
    std::string bytes;
    bool marked = false;
  };
  // Imports the format into a fresh handle (or only asks its size) with the clipboard open.
  static Imported Import(UINT format, OSType type, bool withHandle = true) {
    Imported out;
    Handle h = withHandle ? NewHandle(0) : nullptr;
    EXPECT_TRUE(OpenClipboard(nullptr));
    // Registered formats lie between 0xC000 and 0xFFFF, so narrowing the format to 16 bits loses
    // nothing.
    out.result = host::ImportClipboard(UInt16(format), GetDC(nullptr), h, type, &out.size);
    CloseClipboard();
    if (h) {
      // The bytes and the mark are taken before the handle is disposed of, since neither can be
      // read afterwards.
      out.bytes.assign(h->get(), size_t(GetHandleSize(h)));
      out.marked = macshim::HandleHasCBit(h);
      DisposeHandle(h);
    }
    return out;
  }

  // Returns the whole block, with its NUL and any room behind it; callers who want just the text
  // cut it with c_str(). A format that is absent gives an empty string.
  static std::string BlockText(UINT format) {
    EXPECT_TRUE(OpenClipboard(nullptr));
    HANDLE block = GetClipboardData(format);
    std::string out = block ? std::string(static_cast<const char*>(GlobalLock(block)), GlobalSize(block)) : "";
    if (block) GlobalUnlock(block);
    CloseClipboard();
    return out;
  }

  // A pixel of the current port.
  static uint32_t PortPixelAt(int h, int v) {
    GuestPtr<GrafPort> port;
    GetPort(&port);
    return macshim::PortPixel(port.get(), SInt16(h), SInt16(v));
  }

  static std::vector<UINT> Formats() {
    std::vector<UINT> out;
    EXPECT_TRUE(OpenClipboard(nullptr));
    // Enumeration starts at 0, follows the order in which formats were placed and ends when 0
    // comes back, so the result can be compared for order as well as content.
    for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) out.push_back(f);
    CloseClipboard();
    return out;
  }

  // A bitmap whose pixel (x, y) is a colour made of both, as 24-bit rows.
  static uint32_t Colour(int x, int y) { return uint32_t(x * 20) << 16 | uint32_t(y * 50) << 8 | 0x30; }
  static HBITMAP MakeBitmap(int width, int height) {
    BITMAPINFO info{};
    // A positive height makes the rows run from the bottom up.
    info.bmiHeader = BITMAPINFOHEADER{40, width, height, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and takes 32.
    const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // Image row y is stored at height - 1 - y; with height 4 the top row starts at 3 * 32 =
        // 96. Each pixel is blue, green, red, so the low byte of the colour goes first.
        uint8_t* p = static_cast<uint8_t*>(bits) + size_t(height - 1 - y) * stride + 3 * x;
        p[0] = uint8_t(Colour(x, y));
        p[1] = uint8_t(Colour(x, y) >> 8);
        p[2] = uint8_t(Colour(x, y) >> 16);
      }
    return bitmap;
  }

  // An 8-bit DIB with a four-colour table: pixel (x, y) is colour (x + y) % 4.
  static std::vector<uint8_t> MakeIndexedDib(int width, int height) {
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    const size_t stride = (size_t(width) + 3) & ~size_t(3);
    // A 40-byte header, four 4-byte table entries and the padded rows: 10 x 4 pixels give 40 + 16
    // + 12 * 4 = 104 bytes.
    std::vector<uint8_t> dib(40 + 16 + stride * size_t(height));
    // The colour count of 4 matters: with 0 an 8-bit DIB means a table of 256 entries, and the
    // pixels would no longer begin at byte 56.
    const BITMAPINFOHEADER h{40, width, height, 1, 8, BI_RGB, 0, 0, 0, 4, 0};
    std::memcpy(dib.data(), &h, sizeof h);
    for (int i = 0; i < 4; ++i) {
      dib[40 + 4 * i] = uint8_t(colours[i]);
      dib[41 + 4 * i] = uint8_t(colours[i] >> 8);
      dib[42 + 4 * i] = uint8_t(colours[i] >> 16);
    }
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) dib[56 + size_t(height - 1 - y) * stride + x] = uint8_t((x + y) % 4);
    return dib;
  }
  static uint32_t IndexedColour(int x, int y) {
    const uint32_t colours[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
    return colours[(x + y) % 4];
  }

  // A picture recorded on the screen's port: a black frame and a red rectangle in (0, 0, 20, 30).
  static Handle RecordPicture() {
    const Rect frame{0, 0, 20, 30};
    // The drawing calls from here to ClosePicture are gathered into the picture, whose handle the
    // test later disposes of.
    PicHandle picture = OpenPicture(&frame);
    EXPECT_NE(picture, nullptr);
    Rect red{5, 5, 15, 25};
    const RGBColor redColour{0xFFFF, 0, 0};
    RGBForeColor(&redColour);
    PaintRect(&red);
    // Back to black before the frame is drawn; otherwise the frame would be recorded in red.
    ForeColor(blackColor);
    MacFrameRect(&frame);
    ClosePicture();
    return reinterpret_cast<Handle>(picture);
  }

  static SInt32 ExportPicture(Handle picture) {
    // The export gets the dereferenced pointer, so the block must stay where it is until the call
    // returns. The clipboard is not emptied here; tests that compare the list of formats empty it
    // first.
    HLock(picture);
    SInt32 size = GetHandleSize(picture);
    EXPECT_TRUE(OpenClipboard(nullptr));
    const SInt32 result = host::ExportClipboard(kPicture, picture->get(), &size);
    CloseClipboard();
    HUnlock(picture);
    return result;
  }
};

TEST_F(ClipboardConversion, TheSessionGetsTheProcedure) {
  // Nothing runs here but SetUp, so starting the host is enough to install the procedure.
  EXPECT_EQ(macshim::CurrentSession()->clipboardProc.get(), &host::ClipboardConversionProc);
}

TEST_F(ClipboardConversion, TextComesInWithMacLineEnds) {
  struct Case {
    UINT format;
    std::string windows;
    std::string mac;
  } cases[] = {
      {CF_TEXT, "one\r\ntwo", "one\rtwo"},
      {CF_TEXT, "ends\r\n", "ends\r"},
      {CF_TEXT, "lone\nfeed\r", "lone\nfeed\r"},
      {CF_OEMTEXT, "a\r\n\r\nb", "a\r\rb"},
      {CF_DSPTEXT, "shown\r\n", "shown\r"},
      {CF_TEXT, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    PutText(c.format, c.windows);
    // The size asked with a nil handle is counted before line ends are converted: "one\r\ntwo"
    // reports 8, while the import itself yields 7 bytes.
    Imported sized = Import(c.format, kText, false);
    EXPECT_EQ(sized.result, 1);
    EXPECT_EQ(sized.size, SInt32(c.windows.size())) << "a nil handle gets the Windows size";
    Imported got = Import(c.format, kText);
    EXPECT_EQ(got.result, 1);
    EXPECT_EQ(got.bytes, c.mac);
    EXPECT_EQ(got.size, SInt32(c.mac.size()));
  }
  // Characters go through the Windows-to-Mac table.
  PutText(CF_TEXT, "\x80\xE9");
  // The expected bytes come from the same table the shim offers, so the test checks that the table
  // is applied, not what it contains.
  std::string mac = "\x80\xE9";
  Shim_AnsiToMacBuf(mac.data(), mac.data(), 2);
  EXPECT_EQ(Import(CF_TEXT, kText).bytes, mac);
  EXPECT_EQ(Import(CF_TEXT, kPicture).result, 0) << "text is no picture";
}

TEST_F(ClipboardConversion, TextIsReadToItsNulWithinItsBlock) {
  // A CR LF that meets the 16,384-byte piece boundary is still one CR.
  std::string text(16383, 'x');
  // The CR is byte 16,383, the last of the first piece, and the LF is byte 16,384, the first of
  // the next.
  text += "\r\nrest";
  // The filler behind the NUL must not show up in the result; any J there means the import ran on
  // to the end of the block.
  std::string block = text + '\0' + std::string(40000 - text.size() - 1, 'J');
  PutBlock(CF_TEXT, block.data(), block.size());
  Imported got = Import(CF_TEXT, kText);
  EXPECT_EQ(got.bytes, std::string(16383, 'x') + "\rrest");
  // The nil-handle size is 16,389 and still counts both CR and LF; the converted text is one byte
  // shorter.
  EXPECT_EQ(Import(CF_TEXT, kText, false).size, SInt32(text.size()));

  // With no NUL at all, the block's size is what ends the text.
  const std::string noNul(40000, 'y');
  PutBlock(CF_TEXT, noNul.data(), noNul.size());
  EXPECT_EQ(Import(CF_TEXT, kText).bytes, noNul) << "bounded by the block";
  PutBlock(CF_DSPTEXT, block.data(), block.size());
  EXPECT_EQ(Import(CF_DSPTEXT, kText).size, SInt32(text.size() - 1)) << "display text too stops at its NUL";
}

TEST_F(ClipboardConversion, TextGoesOutWithWindowsLineEnds) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  std::string mac = "one\rtwo\r\xC9\xAA";
  SInt32 size = SInt32(mac.size());
  EXPECT_EQ(host::ExportClipboard(kText, mac.data(), &size), 1);
  CloseClipboard();
  std::string windows = "one\r\ntwo\r\n\xC9\xAA";
  // The ten bytes before offset 10 are plain ASCII with line ends already written out, so just the
  // last two characters go through the table.
  Shim_MacToAnsiBuf(windows.data() + 10, windows.data() + 10, 2, 16);
  const std::string block = BlockText(CF_TEXT);
  // The block is sized for the longest outcome: 10 + 2 + 2 + 3 + 1 = 18 bytes, though the
  // converted text here needs 12 and its NUL.
  EXPECT_EQ(block.size(), mac.size() + 2 + 2 + 3 + 1) << "room for each CR, ellipsis and trade mark, and the NUL";
  EXPECT_EQ(std::string(block.c_str()), windows);
  EXPECT_EQ(Import(CF_TEXT, kText).bytes, mac) << "and back";

  ASSERT_TRUE(OpenClipboard(nullptr));
  size = 4;
  // A scrap type that is neither text nor picture is turned down with 0.
  EXPECT_EQ(host::ExportClipboard(FourCharCode("styl"), "abcd", &size), 0);
  CloseClipboard();
}

TEST_F(ClipboardConversion, BitmapsComeInAsBitmapPictures) {
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  ASSERT_TRUE(SetClipboardData(CF_BITMAP, MakeBitmap(10, 4)));
  CloseClipboard();

  // The format has a size even when the type asked for does not match, so the result is 0 while
  // the size is still filled in.
  Imported asText = Import(CF_BITMAP, kText, false);
  EXPECT_EQ(asText.result, 0);
  EXPECT_EQ(asText.size, 178) << "32 x 4 + 50";
  Imported got = Import(CF_BITMAP, kPicture);
  EXPECT_EQ(got.result, 1);
  // 178 is a 10-byte picture header, a 40-byte bitmap header and four rows of 32 bytes, which is
  // why the offsets below are 10 and 50.
  ASSERT_EQ(got.bytes.size(), 178u);
  EXPECT_TRUE(got.marked);
  Picture header;
  std::memcpy(&header, got.bytes.data(), sizeof header);
  EXPECT_EQ(header.picSize, 178);
  EXPECT_EQ(header.picFrame.top, 0);
  EXPECT_EQ(header.picFrame.left, 0);
  EXPECT_EQ(header.picFrame.bottom, 4);
  EXPECT_EQ(header.picFrame.right, 10);
  BITMAPINFOHEADER info;
  std::memcpy(&info, got.bytes.data() + 10, sizeof info);
  EXPECT_EQ(info.biSize, 40u);
  EXPECT_EQ(info.biBitCount, 24);
  EXPECT_EQ(info.biSizeImage, 128u);
  EXPECT_EQ(info.biXPelsPerMeter, 2800);
  const auto* rows = reinterpret_cast<const uint8_t*>(got.bytes.data()) + 50;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) {
      // The rows stay bottom-up inside the picture: y = 0 is found in the last row, at 3 * 32.
      const uint8_t* p = rows + (3 - y) * 32 + 3 * x;
      EXPECT_EQ(uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0], Colour(x, y)) << x << "," << y;
    }

  // Such a picture draws its pixels, marked or not (a paste copies it into a handle of its own).
  Handle unmarked = nullptr;
  ASSERT_EQ(PtrToHand(got.bytes.data(), &unmarked, SInt32(got.bytes.size())), noErr);
  const Rect where{100, 100, 104, 110};  // top, left, bottom, right
  DrawPicture(reinterpret_cast<PicHandle>(unmarked), &where);
  // The target has the picture's own 10 x 4 size, so nothing is scaled and pixel (3, 2) lands at
  // (103, 102). Its colour is 60, 100, 48, or 0x3C6430.
  EXPECT_EQ(PortPixelAt(100 + 3, 100 + 2), Colour(3, 2));
  DisposeHandle(unmarked);
}

TEST_F(ClipboardConversion, DibsComeInAsPictures) {
  const std::vector<uint8_t> dib = MakeIndexedDib(10, 4);
  PutBlock(CF_DIB, dib.data(), dib.size());
  // The size is the 104 bytes of the DIB plus the 10-byte picture header, 114.
  EXPECT_EQ(Import(CF_DIB, kPicture, false).size, SInt32(dib.size() + 10));
  Imported got = Import(CF_DIB, kPicture);
  ASSERT_EQ(got.result, 1);
  EXPECT_EQ(got.size, SInt32(got.bytes.size()));
  Handle picture = nullptr;
  ASSERT_EQ(PtrToHand(got.bytes.data(), &picture, SInt32(got.bytes.size())), noErr);
  // Top 200 and left 300, so x is added to 300 and y to 200 when the pixels are read back.
  const Rect where{200, 300, 204, 310};
  DrawPicture(reinterpret_cast<PicHandle>(picture), &where);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) EXPECT_EQ(PortPixelAt(300 + x, 200 + y), IndexedColour(x, y)) << x << "," << y;
  DisposeHandle(picture);

  // Mac-PICT comes in as it is.
  const UINT macPict = RegisterClipboardFormatA("Mac-PICT");
  PutBlock(macPict, got.bytes.data(), got.bytes.size());
  EXPECT_EQ(Import(macPict, kPicture).bytes, got.bytes);
}

// The 24-bit cases that are 10 wide need 32 bytes a row, so 128 bytes hold exactly four rows: a
// height of 5 needs 160 and is refused. The 4-bit case has bytes to spare, leaving its 17 colours,
// one more than 4 bits can index, as the thing wrong.
TEST_F(ClipboardConversion, DamagedBitmapsGiveNothing) {
  struct Case {
    const char* what;
    BITMAPINFOHEADER header;
    size_t rowBytes;
  } cases[] = {
      {"100,000 x 100,000 pixels", {40, 100000, 100000, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 64},
      {"a short header", {12, 10, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 128},
      {"two planes", {40, 10, 4, 2, 24, BI_RGB, 0, 0, 0, 0, 0}, 128},
      {"7 bits", {40, 10, 4, 1, 7, BI_RGB, 0, 0, 0, 0, 0}, 128},
      {"compressed", {40, 10, 4, 1, 8, BI_RLE8, 0, 0, 0, 0, 0}, 128},
      {"a tall top-down image", {40, 10, -20000, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 128},
      {"no width", {40, 0, 4, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 128},
      {"rows past the block", {40, 10, 5, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 128},
      {"too many colours", {40, 10, 4, 1, 4, BI_RGB, 0, 0, 0, 17, 0}, 1024},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> dib(sizeof c.header + c.rowBytes);
    std::memcpy(dib.data(), &c.header, sizeof c.header);
    PutBlock(CF_DIB, dib.data(), dib.size());
    Imported got = Import(CF_DIB, kPicture);
    EXPECT_EQ(got.result, 0);
    // On failure the size pointer receives the error code instead of a byte count.
    EXPECT_EQ(got.size, noTypeErr);
    EXPECT_TRUE(got.bytes.empty()) << "the destination is left alone";
    ASSERT_TRUE(OpenClipboard(nullptr));
    // The 1 says that the format has a scrap type, not that usable data was found.
    EXPECT_EQ(host::ClipboardFormatSize(CF_DIB), 1) << "nothing published";
    CloseClipboard();
  }
  // Nothing on the clipboard of a format, and formats without a scrap type.
  PutText(CF_TEXT, "x");
  EXPECT_EQ(Import(CF_DIB, kPicture).size, noTypeErr);
  EXPECT_EQ(Import(CF_UNICODETEXT, kText).size, noTypeErr);
}

TEST_F(ClipboardConversion, SizesGoToTheScrapGlobals) {
  // Reads a toolbox global of two or four bytes. The two-byte ones fill the low half of a zeroed
  // value and are then sign-extended.
  auto global = [](uint32_t address, size_t bytes) {
    int32_t v = 0;
    std::memcpy(&v, host::ToolboxGlobalVariable(address), bytes);
    return bytes == 2 ? int32_t(int16_t(v)) : v;
  };
  const std::vector<uint8_t> dib = MakeIndexedDib(10, 4);
  PutBlock(CF_DIB, dib.data(), dib.size());
  ASSERT_TRUE(OpenClipboard(nullptr));
  // The counter is compared with its value at this point, because earlier work may already have
  // moved it.
  const int32_t count = global(2408, 2);
  EXPECT_EQ(host::ClipboardFormatSize(CF_DIB), 1);
  EXPECT_EQ(global(2400, 4), int32_t(dib.size() + 10));
  EXPECT_EQ(global(2404, 4), 1);
  // One successful size query moves the counter by one; the query for absent text below must leave
  // it alone.
  EXPECT_EQ(global(2408, 2), count + 1);
  EXPECT_EQ(global(2410, 2), 1);
  EXPECT_EQ(host::ClipboardFormatSize(CF_TEXT), 1) << "no text there: nothing published";
  EXPECT_EQ(global(2408, 2), count + 1);
  EXPECT_EQ(host::ClipboardFormatSize(CF_UNICODETEXT), 0);
  CloseClipboard();
}

TEST_F(ClipboardConversion, SelectorsOfTheProcedure) {
  struct Case {
    UINT format;
    OSType type;
  } cases[] = {{CF_TEXT, kText}, {CF_OEMTEXT, kText}, {CF_DSPTEXT, kText}, {CF_BITMAP, kPicture},
               {CF_DIB, kPicture}, {RegisterClipboardFormatA("Mac-PICT"), kPicture}, {CF_UNICODETEXT, 0},
               {CF_ENHMETAFILE, 0}};
  // The procedure takes plain 32-bit integers, so the place for the answer is passed as a guest
  // address.
  static OSType type;
  for (const Case& c : cases) {
    // Starting from 1 shows that the procedure really writes 0 for formats without a scrap type.
    type = 1;
    // Selector 5 asks which scrap type a format maps to: the type goes to the given address and
    // the return value says whether there is one.
    EXPECT_EQ(host::ClipboardConversionProc(5, SInt32(c.format), 0, 0, 0, SInt32(GuestAddress(&type)), 0),
              c.type != 0);
    EXPECT_EQ(type, c.type) << c.format;
  }
  // Seeding the value with 99 makes the change to 0 by selector 3 visible; selector 4 then sets it
  // to 64.
  Shim_SystemValue(1, 6, 99);
  EXPECT_EQ(host::ClipboardConversionProc(3, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Shim_SystemValue(0, 6, 0), 0);
  EXPECT_EQ(host::ClipboardConversionProc(4, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(Shim_SystemValue(0, 6, 0), 64);
  // Selectors 6 and -1 are not known to the procedure and answer 0 whatever the arguments.
  EXPECT_EQ(host::ClipboardConversionProc(6, 1, 2, 3, 4, 5, 6), 0);
  EXPECT_EQ(host::ClipboardConversionProc(-1, 1, 2, 3, 4, 5, 6), 0);
}

TEST_F(ClipboardConversion, PicturesGoOutAsMacPictAndMetafiles) {
  Handle picture = RecordPicture();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  // Point (10, 10) lies inside the picture's red rectangle, so it would change if the export drew
  // into the current port.
  const uint32_t before = PortPixelAt(10, 10);
  EXPECT_EQ(ExportPicture(picture), 1);
  const UINT macPict = RegisterClipboardFormatA("Mac-PICT");
  EXPECT_EQ(host::MacPictFormat, macPict);
  EXPECT_EQ(Formats(), (std::vector<UINT>{macPict, CF_ENHMETAFILE, CF_METAFILEPICT})) << "no palette at 24 bits";
  EXPECT_EQ(BlockText(macPict), std::string(picture->get(), size_t(GetHandleSize(picture))));

  ASSERT_TRUE(OpenClipboard(nullptr));
  auto enhanced = static_cast<HENHMETAFILE>(GetClipboardData(CF_ENHMETAFILE));
  HANDLE pictureBlock = GetClipboardData(CF_METAFILEPICT);
  METAFILEPICT record;
  std::memcpy(&record, GlobalLock(pictureBlock), sizeof record);
  GlobalUnlock(pictureBlock);
  CloseClipboard();
  win::MetafileFacts facts;
  ASSERT_TRUE(win::DescribeEnhMetafile(enhanced, &facts));
  // The division drops the fraction: 813,000 / 1024 gives 793 and 406,000 / 768 gives 528.
  EXPECT_EQ(facts.bounds.right, 30 * 27100 / 1024);
  EXPECT_EQ(facts.bounds.bottom, 20 * 20300 / 768);
  EXPECT_EQ(record.mm, MM_ANISOTROPIC);
  // These extents are based on 2540 units to the inch at 96 pixels to the inch: 793 wide and 529
  // high. The height differs by one from the enhanced metafile's 528, so the two must not share
  // one formula.
  EXPECT_EQ(record.xExt, 30 * 2540 / 96);
  EXPECT_EQ(record.yExt, 20 * 2540 / 96);
  auto metafile = reinterpret_cast<HMETAFILE>(uintptr_t(record.hMF));
  ASSERT_TRUE(win::DescribeMetafile(metafile, &facts));
  EXPECT_EQ(facts.mapMode, MM_ANISOTROPIC);
  EXPECT_EQ(facts.windowExt.cx, 30);
  EXPECT_EQ(facts.windowExt.cy, 20);

  // Both metafiles hold the picture's pixels; the screen did not get them.
  for (const std::vector<uint8_t>& dib : {win::EnhMetafileDib(enhanced), win::MetafileDib(metafile)}) {
    win::DibLayout layout;
    ASSERT_TRUE(win::MeasureDib(dib.data(), dib.size(), &layout, nullptr));
    EXPECT_EQ(layout.width, 30);
    EXPECT_EQ(layout.height, 20);
    const std::vector<uint32_t> pixels = win::DibPixels(dib.data(), layout);
    EXPECT_EQ(pixels[0], 0x000000u) << "the frame";
    // Pixels run row by row from the top, 30 to a row, so this is column 10 of row 10, inside the
    // red rectangle. The next check, (2, 2), falls between frame and rectangle and must be white.
    EXPECT_EQ(pixels[10 * 30 + 10], 0xFF0000u) << "the red rectangle";
    EXPECT_EQ(pixels[2 * 30 + 2], 0xFFFFFFu);
  }
  EXPECT_EQ(PortPixelAt(10, 10), before);
  DisposeHandle(picture);
}

TEST_F(ClipboardConversion, AnEightBitScreenPutsThePaletteFirst) {
  // The export looks at the screen's depth and palette ability, so both are set before the picture
  // goes out.
  win::SetDeviceCaps(BITSPIXEL, 8);
  win::SetDeviceCaps(RASTERCAPS, RC_PALETTE);
  LOGPALETTE palette{0x300, 1, {{1, 2, 3, 0}}};
  HPALETTE toolbox = CreatePalette(&palette);
  // The palette is stored where the export picks it up; the blue value 3 read back at the end
  // shows that it came from here.
  Shim_SystemValue(1, 22, SInt32(reinterpret_cast<uintptr_t>(toolbox)));
  Handle picture = RecordPicture();
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(ExportPicture(picture), 1);
  const std::vector<UINT> formats = Formats();
  ASSERT_EQ(formats.size(), 4u);
  EXPECT_EQ(formats[0], CF_PALETTE);
  ASSERT_TRUE(OpenClipboard(nullptr));
  auto copy = static_cast<HPALETTE>(GetClipboardData(CF_PALETTE));
  CloseClipboard();
  // The clipboard owns what it is given and may delete it, so it must get a palette of its own,
  // not the toolbox's.
  EXPECT_NE(copy, toolbox);
  PALETTEENTRY entry{};
  EXPECT_EQ(GetPaletteEntries(copy, 0, 1, &entry), 1u);
  EXPECT_EQ(entry.peBlue, 3);
  DisposeHandle(picture);
}

TEST_F(ClipboardConversion, TheScrapExchangesThroughTheProcedure) {
  // A copy of text and a picture keeps both.
  Handle picture = RecordPicture();
  // Clearing comes before the reference is fetched, since a reference from before the clear no
  // longer stands for the current scrap.
  ASSERT_EQ(ClearCurrentScrap(), noErr);
  ScrapRef scrap;
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  ASSERT_EQ(PutScrapFlavor(scrap, kText, 0, 3, "a\rb"), noErr);
  HLock(picture);
  ASSERT_EQ(PutScrapFlavor(scrap, kPicture, 0, GetHandleSize(picture), picture->get()), noErr);
  HUnlock(picture);
  const std::vector<UINT> formats = Formats();
  ASSERT_GE(formats.size(), 2u);
  // Formats appear in the order the flavors were put, so the second put must not empty the
  // clipboard.
  EXPECT_EQ(formats[0], CF_TEXT);
  EXPECT_EQ(std::string(BlockText(CF_TEXT).c_str()), "a\r\nb");
  EXPECT_EQ(formats[1], host::MacPictFormat);

  // Another program's bitmap comes in as 'PICT' through the procedure, text with it.
  ASSERT_TRUE(OpenClipboard(nullptr));
  EmptyClipboard();
  const std::vector<uint8_t> dib = MakeIndexedDib(10, 4);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, dib.size());
  std::memcpy(GlobalLock(block), dib.data(), dib.size());
  GlobalUnlock(block);
  // The DIB is placed before the text, which makes it the first format; the size check at the end
  // depends on this.
  SetClipboardData(CF_DIB, block);
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 6);
  // The literal's own terminator is the sixth byte, so the copy stays within it.
  std::memcpy(GlobalLock(text), "x\r\ny\0", 6);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  // The clipboard changed outside the scrap calls, so the reference is fetched again to see the
  // new content.
  ASSERT_EQ(GetCurrentScrap(&scrap), noErr);
  Size size = 0;
  ASSERT_EQ(GetScrapFlavorSize(scrap, kPicture, &size), noErr);
  // More than 10 bytes means that there is picture data behind the header.
  EXPECT_GT(size, 10);
  ASSERT_EQ(GetScrapFlavorSize(scrap, kText, &size), noErr);
  char got[8] = {};
  // The count goes in as the room available and comes back as the bytes delivered, three here.
  Size count = sizeof got;
  ASSERT_EQ(GetScrapFlavorData(scrap, kText, &count, got), noErr);
  EXPECT_EQ(std::string(got, size_t(count)), "x\ry");
  int32_t scrapSize = 0;
  std::memcpy(&scrapSize, host::ToolboxGlobalVariable(2400), 4);
  EXPECT_EQ(scrapSize, SInt32(dib.size() + 10)) << "the first format's size";
  DisposeHandle(picture);
}

}  // namespace
