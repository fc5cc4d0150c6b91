// Basic Toolbox types shared by every manager of the stand-in.
// Records use the classic field order with 2-byte packing and host byte order.
#pragma once
#include <cstdint>
#include <cstddef>

#include "guest/GuestPtr.h"

typedef int8_t SInt8;
typedef uint8_t UInt8;
typedef int16_t SInt16;
typedef uint16_t UInt16;
typedef int32_t SInt32;
typedef uint32_t UInt32;
typedef int64_t SInt64;
typedef uint64_t UInt64;

typedef unsigned char Boolean;
typedef char* Ptr;
// A handle is a native pointer to a master pointer, which the object code reads as 4 bytes.
typedef GuestPtr<char>* Handle;
// A handle kept in a record the object code can read.
typedef GuestPtr<GuestPtr<char>> GuestHandle;
typedef int32_t Size;
typedef int16_t OSErr;
typedef int32_t OSStatus;
typedef uint32_t OSType;
typedef uint32_t ResType;
typedef int32_t Fixed;
typedef int16_t ShortFixed;
typedef unsigned char Str255[256];
typedef unsigned char Str63[64];
typedef unsigned char Str32[33];
typedef unsigned char Str31[32];
typedef unsigned char* StringPtr;
typedef const unsigned char* ConstStringPtr;
typedef const unsigned char* ConstStr255Param;
typedef void (*ProcPtr)();

enum : OSErr {
  noErr = 0,
  paramErr = -50,
  memFullErr = -108,
  nilHandleErr = -109,
  memWZErr = -111,
  memPurErr = -112,
  memAdrErr = -110,
  memLockedErr = -117,
  memSCErr = -116,
};

#ifndef TRUE
#define TRUE 1
#define FALSE 0
#endif

#pragma pack(push, 2)
struct Point {
  int16_t v;
  int16_t h;
};
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
#pragma pack(pop)
static_assert(sizeof(Point) == 4);
static_assert(sizeof(Rect) == 8);

// Four-character codes written as 'TEXT' in source are ints with the first character highest.
constexpr OSType FourCharCode(const char (&s)[5]) {
  return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
         OSType(uint8_t(s[3]));
}

#pragma pack(push, 2)
struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};
#pragma pack(pop)
static_assert(sizeof(RGBColor) == 6);
