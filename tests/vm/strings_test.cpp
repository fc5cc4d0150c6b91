// Length-prefixed string and rectangle instructions.
#include <sys/mman.h>

#include <algorithm>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "vm/interpreter.h"
#include "vm/run_guard.h"

namespace test {
namespace {

using namespace vm;

class StringTest : public MachineTest {
 protected:
  uint32_t Str(uint32_t offset, const std::string& s) {
    uint8_t* p = Bytes(Data(offset));
    p[0] = uint8_t(s.size());
    std::memcpy(p + 1, s.data(), s.size());
    return Data(offset);
  }
  std::string StrAt(uint32_t address) {
    const uint8_t* p = Bytes(address);
    return std::string(reinterpret_cast<const char*>(p + 1), p[0]);
  }
  void Exec(const char* mnemonic, Operand a, Operand b) {
    CodeBuilder code;
    code.Emit(mnemonic, a, b);
    code.Load();
    Step();
  }
  void Exec(const char* mnemonic, Operand a) {
    CodeBuilder code;
    code.Emit(mnemonic, a);
    code.Load();
    Step();
  }
};

TEST_F(StringTest, Append) {
  RegisterFile[1] = Str(0, "cde");
  RegisterFile[2] = Str(0x100, "ab");
  Exec("APD255", R(1), R(2));
  EXPECT_EQ(StrAt(Data(0x100)), "abcde");
  EXPECT_EQ(ConditionPtr, HostAddress(&RegisterFile[2]));
  RegisterFile[1] = Str(0, "");
  Exec("APD255", R(1), Ind(2));  // Rn and (Rn) name the same string
  EXPECT_EQ(StrAt(Data(0x100)), "abcde");
  // Appending a string to itself reads its length once.
  RegisterFile[1] = Str(0x200, "xy");
  Exec("APD255", R(1), R(1));
  EXPECT_EQ(StrAt(Data(0x200)), "xyxy");
  // A sum past 255 characters keeps 255 and writes nothing beyond the string.
  RegisterFile[1] = Str(0x300, std::string(200, 'a'));
  RegisterFile[2] = Str(0x400, std::string(100, 'b'));
  Bytes(Data(0x400))[256] = 0x77;
  Exec("APD255", R(1), R(2));
  EXPECT_EQ(StrAt(Data(0x400)), std::string(100, 'b') + std::string(155, 'a'));
  EXPECT_EQ(Bytes(Data(0x400))[256], 0x77);
}

TEST_F(StringTest, CompareByLengthFirstWithAByteDifference) {
  struct Case {
    std::string a, b;
    int8_t result;
  } cases[] = {
      {"abc", "abd", -1},
      {"abc", "ab", 1},
      {"b", "abc", -2},
      {std::string(200, 'x'), std::string(10, 'x'), -66},  // 200 is -56 as a signed byte
      {"z", "\x80", -6},                                   // 0xFA: negative although 'z' < 0x80 unsigned
      {"", "", 0},
      {"same", "same", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a + " / " + c.b);
    ConditionCell = 0x11223344;
    RegisterFile[1] = Str(0, c.a);
    RegisterFile[2] = Str(0x200, c.b);
    Exec("CMP255", R(1), R(2));
    EXPECT_EQ(ConditionPtr, HostAddress(&ConditionCell));
    EXPECT_EQ(ConditionWidth, 2u);
    EXPECT_EQ(int8_t(ConditionCell & 0xFF), c.result);
    EXPECT_EQ(uint32_t(ConditionCell) >> 8, 0x112233u);
  }
}

TEST_F(StringTest, CopyAdvancesRegisterOperandsOnly) {
  for (size_t length : {size_t(3), size_t(255)}) {
    RegisterFile[1] = Str(0, std::string(length, 'q'));
    RegisterFile[2] = Data(0x400);
    Exec("CPY255", R(1), R(2));
    EXPECT_EQ(StrAt(Data(0x400)), std::string(length, 'q'));
    EXPECT_EQ(RegisterFile[1], Data(length + 1));
    EXPECT_EQ(RegisterFile[2], Data(0x400 + length + 1));
  }
  RegisterFile[1] = Str(0, "abc");
  RegisterFile[2] = Data(0x600);
  Exec("CPY255", Ind(1), Ind(2));
  EXPECT_EQ(StrAt(Data(0x600)), "abc");
  EXPECT_EQ(RegisterFile[1], Data(0));
  EXPECT_EQ(RegisterFile[2], Data(0x600));
}

// The fast loop copies and compares counted strings by words where the byte loop cannot be told apart:
// overlapping strings, strings across a page boundary, and strings that run into a page that cannot be
// read or written end the same under both loops, bytes, registers, condition and fault address alike.
TEST_F(StringTest, CopiesAndComparesEndAlikeUnderBothLoops) {
  constexpr uint32_t kPage = 4096;
  // Two usable pages and a third that faults, all below 2 GB where the machine can address them.
  void* map = mmap(nullptr, 3 * kPage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_32BIT, -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  uint8_t* area = static_cast<uint8_t*>(map);
  ASSERT_EQ(mprotect(area + 2 * kPage, kPage, PROT_NONE), 0);
  const uint32_t base = HostAddress(area);
  struct Case {
    uint32_t a, b, length;
    int differAt;  // for a compare: the content byte of b that differs from a's (0: none)
  } cases[] = {
      {0x10, 0x200, 200, 0},   {0x10, 0x200, 200, 77},  {0x10, 0x200, 255, 255}, {0x10, 0x200, 7, 0},
      {0x100, 0x101, 100, 0},  {0x100, 0x103, 100, 0},  {0x100, 0x107, 100, 0},  {0x100, 0x108, 100, 0},
      {0x100, 0x109, 100, 0},  {0x100, 0xFD, 100, 0},   {0x100, 0x100, 100, 0},  {0xFF3, 0x800, 60, 0},
      {0xFF3, 0x800, 60, 20},  {0x800, 0xFFB, 60, 0},   {0x1FE2, 0x400, 100, 0}, {0x1FE2, 0x400, 100, 10}, {0x1FE2, 0x400, 100, 27},
      {0x100, 0x1FEB, 100, 0}, {0x1FF0, 0x1FE0, 90, 0},
  };
  for (const char* mnemonic : {"CPY255", "CMP255"}) {
    CodeBuilder code;
    code.Emit(mnemonic, R(1), R(2)).Emit("RTN");
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mnemonic) + " from " + std::to_string(c.a) + " to " + std::to_string(c.b) + " length " +
                   std::to_string(c.length) + " differing at " + std::to_string(c.differAt));
      std::vector<uint8_t> ends[2];
      uint32_t registers[2][2] = {}, cell[2] = {}, faultAt[2] = {};
      RunEnd end[2] = {};
      void (*const loops[2])() = {RunEmulator, HandlerLoop};
      for (int loop = 0; loop < 2; ++loop) {
        for (uint32_t i = 0; i < 2 * kPage; ++i) area[i] = uint8_t(i * 151 + 7);
        const uint32_t readable = std::min(c.length + 1, 2 * kPage - c.a);
        area[c.a] = uint8_t(c.length);
        if (std::string(mnemonic) == "CMP255") {
          std::memmove(area + c.b, area + c.a, std::min(readable, 2 * kPage - c.b));
          if (c.differAt) area[c.b + uint32_t(c.differAt)] ^= 0x5A;
        }
        code.Load();
        SP = StackTop();
        Push32(0);
        RegisterFile[1] = base + c.a;
        RegisterFile[2] = base + c.b;
        ConditionCell = 0;
        LastFaultAddress = 0;
        end[loop] = RunGuarded(loops[loop]);
        ends[loop].assign(area, area + 2 * kPage);
        registers[loop][0] = RegisterFile[1];
        registers[loop][1] = RegisterFile[2];
        cell[loop] = uint32_t(ConditionCell);
        faultAt[loop] = uint32_t(LastFaultAddress);
      }
      EXPECT_EQ(end[0], end[1]);
      EXPECT_EQ(faultAt[0], faultAt[1]);
      EXPECT_TRUE(ends[0] == ends[1]);
      EXPECT_EQ(registers[0][0], registers[1][0]);
      EXPECT_EQ(registers[0][1], registers[1][1]);
      EXPECT_EQ(cell[0], cell[1]);
    }
  }
  munmap(map, 3 * kPage);
}

TEST_F(StringTest, ConversionsBetweenTextForms) {
  RegisterFile[1] = Str(0, "abc");
  Exec("NUL255", R(1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(Data(0))), 4), std::string("abc\0", 4));
  RegisterFile[1] = Str(0x10, "");
  Exec("NUL255", R(1));
  EXPECT_EQ(Bytes(Data(0x10))[0], 0);

  std::memcpy(Bytes(Data(0x20)), "abc\r", 4);
  RegisterFile[1] = Data(0x20);
  Exec("TO255", R(1));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(Bytes(Data(0x20))), 5), "\x03" "abc\r");
  std::memcpy(Bytes(Data(0x30)), "\n", 1);
  RegisterFile[1] = Data(0x30);
  Exec("TO255", R(1));
  EXPECT_EQ(Bytes(Data(0x30))[0], 0);
  EXPECT_EQ(Bytes(Data(0x30))[1], '\n');
  // Bytes from 128 up are characters; text with no terminator in 256 bytes keeps 255 characters and
  // writes no further than a 255-character string does.
  std::memset(Bytes(Data(0x100)), 0xE9, 300);
  Bytes(Data(0x100))[300] = 0;
  RegisterFile[1] = Data(0x100);
  Exec("TO255", R(1));
  EXPECT_EQ(Bytes(Data(0x100))[0], 255);
  EXPECT_EQ(Bytes(Data(0x100))[255], 0xE9);
  EXPECT_EQ(Bytes(Data(0x100))[256], 0xE9);
}

TEST_F(StringTest, Rectangles) {
  RegisterFile[1] = 0x11111111;
  RegisterFile[2] = 0x22222222;
  Exec("MOVRECT", R(1), R(3));
  EXPECT_EQ(RegisterFile[3], 0x11111111u);
  EXPECT_EQ(RegisterFile[4], 0x22222222u);

  Write32(Data(0), 0xAAAA0001);
  Write32(Data(4), 0xBBBB0002);
  RegisterFile[1] = Data(0);
  const uint32_t sp = SP;
  Exec("PUSHRECT", Ind(1));
  EXPECT_EQ(SP, sp - 8);
  EXPECT_EQ(Read32(SP), 0xBBBB0002u);  // the word from offset 4 on top
  EXPECT_EQ(Read32(SP + 4), 0xAAAA0001u);
  Exec("CLRRECT", Ind(1));
  EXPECT_EQ(Read32(Data(0)) | Read32(Data(4)), 0u);
  Exec("POPRECT", Ind(1));
  EXPECT_EQ(SP, sp);
  EXPECT_EQ(Read32(Data(0)), 0xAAAA0001u);
  EXPECT_EQ(Read32(Data(4)), 0xBBBB0002u);
}

}  // namespace
}  // namespace test
