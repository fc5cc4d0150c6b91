// The floating-point traps as the object code calls them: pointer slots pushed first to last, the
// handler reached through TrapHandlers, operands changed in place, slots popped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <string>

#include "bridge/traps/trap_table.h"
#include "services/numerics.h"
#include "vm/machine_state.h"
#include "vm/shared_variables.h"

namespace {

// Static, so its address fits the machine's 32-bit pointers; operands below are static for the
// same reason.
alignas(8) uint8_t stackArea[1024];

class FloatTraps : public testing::Test {
 protected:
  void SetUp() override {
    vm::ResetMachine();
    std::memset(stackArea, 0xCC, sizeof stackArea);
    // The stack grows downward from 16 bytes below the end of the area.
    vm::SP = vm::HostAddress(stackArea + sizeof stackArea - 16);
  }

  // Pushes the operands' addresses in order and runs trap `number`; returns how far SP rose.
  static uint32_t Trap(int number, std::initializer_list<const void*> operands) {
    for (const void* p : operands) vm::Push32(vm::HostAddress(p));
    // Taken after the pushes, so the difference counts only what the handler pops: 8 for two
    // operands, 12 for three.
    uint32_t entry = vm::SP;
    bridge::TrapHandlers[number]();
    return vm::SP - entry;
  }
  static uint16_t ErrorCode() { return vm::GetShared16(vm::kFloatErrorCode); }
};

enum {
  kFloatADD = 549, kFloatSUB = 550, kFloatDIV = 552, kFloatREMAINDER = 553, kFloatFL2X = 554, kFloatFX2L = 555,
  kFloatFX2C = 556, kFloatFX2D = 558, kFloatFX2X = 559, kFloatSCALB = 560, kFloatSQRT = 561, kFloatROUND = 562,
  kFloatTRUNC = 563, kFloatLOGB = 566, kFloatCOPYSIGN = 567, kFloatGETENV = 569, kFloatCOMP = 571, kFloatLOG = 573,
  kFloatPOWER = 580, kFloatBINDEC = 581, kFloatDECBIN = 584, kFloatCMP = 586, kFloatCMPI = 587, kFloatCPX = 588,
  kFloatNUMSCAN = 589, kFloatNUMFORMAT = 590, kFloatROUNDtoY = 597,
};

}  // namespace

// The destination is also the left operand: 7 - 2 leaves 5, 5 to the power 2 leaves 25, and
// scaling by 2^-2 leaves 6.25. The source is unchanged.
TEST_F(FloatTraps, SourceFirstDestinationLast) {
  static double src, dst;  // machine memory lies in the low window
  src = 2, dst = 7;
  EXPECT_EQ(Trap(kFloatSUB, {&src, &dst}), 8u);
  EXPECT_EQ(dst, 5);
  EXPECT_EQ(src, 2);
  EXPECT_EQ(Trap(kFloatPOWER, {&src, &dst}), 8u);
  EXPECT_EQ(dst, 25);
  static SInt16 n;
  n = -2;
  EXPECT_EQ(Trap(kFloatSCALB, {&n, &dst}), 8u);
  EXPECT_EQ(dst, 6.25);
  static SInt32 i;
  i = 41;
  EXPECT_EQ(Trap(kFloatFL2X, {&i, &dst}), 8u);
  EXPECT_EQ(dst, 41);
  dst = 2.5;
  // Here the double is the source and the integer the destination; 2.5 converts to 3.
  EXPECT_EQ(Trap(kFloatFX2L, {&dst, &i}), 8u);
  EXPECT_EQ(i, 3);
  static double rate, periods, result;
  rate = 0.1, periods = 2, result = 0;
  EXPECT_EQ(Trap(kFloatCOMP, {&rate, &periods, &result}), 12u);
  // Compound growth is (1 + 0.1)^2. The tolerance is needed because 0.1 has no exact binary form.
  EXPECT_NEAR(result, 1.21, 1e-15);
}

// Dividing by zero stores 0 and sets error 5. The add that follows succeeds, yet the code stays.
TEST_F(FloatTraps, DivisionByZero) {
  static double zero, dst;
  zero = 0, dst = 9;
  EXPECT_EQ(Trap(kFloatDIV, {&zero, &dst}), 8u);
  EXPECT_EQ(dst, 0);
  EXPECT_EQ(ErrorCode(), 5);
  static double one;
  one = 1;
  Trap(kFloatADD, {&one, &dst});
  EXPECT_EQ(ErrorCode(), 5);  // the traps only ever set it
}

// TRUNC and ROUND both go down to the next integer: -2.5 gives -3 and 2.7 gives 2. A square root
// of -1 or a logarithm of 0 leaves the operand as it was and sets error 6.
TEST_F(FloatTraps, InPlaceOperationsAndTheirErrors) {
  struct Case {
    int trap;
    double x, expected;
    uint16_t error;
  } cases[] = {
      {kFloatTRUNC, -2.5, -3, 0}, {kFloatROUND, -2.5, -3, 0}, {kFloatROUND, 2.7, 2, 0},
      {kFloatSQRT, -1, -1, 6},    {kFloatLOG, 0, 0, 6},       {kFloatSQRT, 9, 3, 0},
  };
  for (const Case& c : cases) {
    // Cleared by hand for each case, because a successful trap would leave the previous error
    // standing.
    vm::SetShared16(vm::kFloatErrorCode, 0);
    static double x;
    // Assigned separately, since a static's initialiser would run only on the first pass.
    x = c.x;
    EXPECT_EQ(Trap(c.trap, {&x}), 4u);
    EXPECT_EQ(x, c.expected) << c.trap << " " << c.x;
    EXPECT_EQ(ErrorCode(), c.error) << c.trap << " " << c.x;
  }
}

// The destination becomes the nearest multiple of the source: 7 / 2 is 3.5, which goes to 4 and
// gives 8, while 1 / 3 goes to 0.
TEST_F(FloatTraps, RoundToMultiple) {
  const double cases[][3] = {{7, 2, 8}, {-7, 2, -8}, {-7.5, 2, -8}, {1, 3, 0}};
  for (const auto& c : cases) {
    static double dst, src;
    dst = c[0], src = c[1];
    EXPECT_EQ(Trap(kFloatROUNDtoY, {&src, &dst}), 8u);
    EXPECT_EQ(dst, c[2]) << c[0] << " to " << c[1];
  }
}

// The result is the sign of destination against source, so 2 against 3 gives -1. A NaN on either
// side gives 0, the same as equality.
TEST_F(FloatTraps, ComparesSetTheCondition) {
  struct Case {
    double dst, src;
    int32_t expected;
  } cases[] = {{2, 3, -1}, {3, 2, 1}, {2, 2, 0}, {NAN, 2, 0}, {2, NAN, 0}};
  static Case operands;
  for (const Case& c : cases) {
    operands = c;
    // The cell and pointer start with wrong values, so stale state from the previous case cannot
    // pass.
    vm::ConditionCell = 77;
    vm::ConditionPtr = 0;
    vm::ConditionWidth = vm::kWidthByte;
    EXPECT_EQ(Trap(kFloatCMP, {&operands.src, &operands.dst}), 8u);
    EXPECT_EQ(vm::ConditionCell, c.expected) << c.dst << " against " << c.src;
    EXPECT_EQ(vm::ConditionPtr, vm::HostAddress(&vm::ConditionCell));
    EXPECT_EQ(vm::ConditionWidth, uint32_t(vm::kWidthByte));
    // Read at the unchanged width, the cell keeps its sign.
    EXPECT_EQ(int8_t(vm::Read8(vm::ConditionPtr)), c.expected);
  }
  static SInt16 minusOne;
  static double dst;
  // The integer source must be widened with its sign for -1 to equal -1.0.
  minusOne = -1, dst = -1.0;
  vm::ConditionCell = 77;
  EXPECT_EQ(Trap(kFloatCMPI, {&minusOne, &dst}), 8u);
  EXPECT_EQ(vm::ConditionCell, 0);
}

TEST_F(FloatTraps, CompAndExtendedCopiesKeepTheBytes) {
  // A NaN with payload bits, compared by memcmp because == is false for any NaN.
  const uint64_t bits = 0xFFF8000000001234ull;
  static double original, comp, back;
  comp = 0, back = 0;
  std::memcpy(&original, &bits, 8);
  Trap(kFloatFX2C, {&original, &comp});
  Trap(kFloatFX2D, {&comp, &back});
  EXPECT_EQ(std::memcmp(&back, &bits, 8), 0);
}

// These traps return without popping, so the operands are pushed by hand, the stack is snapshotted
// between push and call, and the test drops the 8 bytes itself.
TEST_F(FloatTraps, NoOpsAndTheEnvironment) {
  static double a, b;
  a = 1, b = 2;
  for (int trap : {kFloatREMAINDER, kFloatFX2X, kFloatLOGB, kFloatCOPYSIGN, kFloatCPX}) {
    vm::Push32(vm::HostAddress(&a));
    vm::Push32(vm::HostAddress(&b));
    uint8_t before[sizeof stackArea];
    std::memcpy(before, stackArea, sizeof before);
    uint32_t sp = vm::SP;
    bridge::TrapHandlers[trap]();
    EXPECT_EQ(vm::SP, sp) << trap;
    EXPECT_EQ(std::memcmp(before, stackArea, sizeof before), 0) << trap;
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    vm::SP += 8;
  }
  // GETENV pops its pointer but leaves the four bytes alone: 1 + 2 + 3 + 4 is still 10.
  static uint8_t environment[4] = {1, 2, 3, 4};
  EXPECT_EQ(Trap(kFloatGETENV, {environment}), 4u);
  EXPECT_EQ(environment[0] + environment[1] + environment[2] + environment[3], 10);
}

TEST_F(FloatTraps, DecimalConversionsAndText) {
  static DecimalFormat format;
  static double value;
  static DecimalRecord record;
  format = {kFixedDecimal, 0, 2};
  value = -123.456;
  EXPECT_EQ(Trap(kFloatBINDEC, {&format, &value, &record}), 12u);
  static unsigned char text[256];
  EXPECT_EQ(Trap(kFloatNUMFORMAT, {&format, &record, text}), 12u);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(text + 1), text[0]), "-123.46");
  static double back;
  back = 0;
  EXPECT_EQ(Trap(kFloatDECBIN, {&record, &back}), 8u);
  EXPECT_EQ(back, -123.46);

  // Scanning starts at position 2, the blank after the x. The number 6.5e1 fills positions 3 to 7,
  // so the index ends at 8, on the y.
  static unsigned char number[] = "\x08x 6.5e1y";
  static SInt16 index, valid;
  index = 2, valid = 1;
  EXPECT_EQ(Trap(kFloatNUMSCAN, {number, &index, &record, &valid}), 16u);
  EXPECT_EQ(index, 8);
  EXPECT_EQ(valid, 0);
  Trap(kFloatDECBIN, {&record, &back});
  EXPECT_EQ(back, 65);
}
