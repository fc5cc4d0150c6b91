// The shared variables: 270 host cells that the object code names as 0x800000 + 8*k and the host reaches
// directly. Each variable is its own cell, laid out contiguously in number order at the sizes the object
// code was built against.
#pragma once
#include <cstdint>

#include "vm/machine_state.h"

namespace vm {

// Numbers of the shared variables that host code reads or writes by name.
enum SharedVariable : uint32_t {
  kDivide64Remainder = 1,
  kDivide64Rounding = 2,
  kStylerGlobalsPtr = 3,
  kStylerMemGlobalsPtr = 4,
  kSuperUserFlag = 7,
  kEthernetAddress = 8,
  kProgramFolderVRefNum = 10,
  kDatabaseMemorySize = 12,
  kLineBufferStart = 13,
  kCurrentLine = 14,
  kAfterGapLine = 15,
  kDataEnd = 16,  // two roles: the line buffer's end and the delimited-text scans' limit (runtime/line_buffer.h)
  kLastMoveLine = 18,
  kLineSkipMask = 19,
  kCurrentRootIndex = 20,
  kHmsRootTable = 21,
  kHmsPathNodes = 22,
  kKeepSelectionHistory = 29,
  kProgressCursors = 30,
  kLineProgressOn = 31,
  kWalkBackward = 32,
  kVMHookTableAddress = 33,
  kLineStatistics = 34,
  kFrameSize = 35,
  kPendingItemType = 36,
  kOpenQuoteChar = 41,
  kCloseQuoteChar = 42,
  kRecordTerminator = 48,
  kFieldSeparator = 49,
  kImportEnd = 50,
  kImportFieldCount = 51,
  kImportStart = 52,
  kCollationTable = 53,
  kLastStringList = 55,
  kCachedResource = 56,
  kErrorText = 57,
  kErrorTextLength = 58,
  kFormulaErrorHandler = 59,
  kScratchStart = 60,
  kValueStackFloor = 61,
  kValueStackLimit = 62,
  kIgnoreCaseFind = 63,
  kOperandKind = 64,
  kOperandData = 65,
  kOperandDataLength = 66,
  kTestOffset = 75,
  kTestLimit = 76,
  kFloatErrorCode = 77,
  kEvaluationCount = 78,
  kEvaluationFlag = 79,
  kScopeMarkList = 80,
  kEvaluationSP = 81,
  kConversionRequest = 82,
  kConversionFlag = 83,
  kIntegerFormula = 84,
  kLineTestProcedure = 85,
  kMatchCount = 86,
  kFoundLine = 87,
  kLinesMoved = 88,
  kMatchDistance = 89,
  kMoveToMatch = 90,
  kFindField = 91,
  kFindFailed = 92,
  kFindQuiet = 93,
  kFirstVisibleLine = 96,
  kKeyFilterProcedure = 97,
  kPrefixKey = 98,
  kPrefixKeyLength = 99,
  kRememberedValue = 100,
  kRememberedValueLength = 101,
  kKeyFilterOn = 104,
  kMinSummaryLevel = 106,
  kSelectedOnly = 107,
  kSkippedCurrentLine = 110,
  kNearestCompareRoutine = 112,
  kFindKey = 113,
  kFindKeyLength = 114,
  kNearestValue = 115,
  kNearestValueLength = 116,
  kRoutineArgument = 117,
  kOutputField = 119,
  kFormatRoutine = 120,
  kFormatArgument1 = 121,
  kFormatArgument2 = 122,
  kOutputMark = 127,
  kOutputFieldCount = 128,
  kOutputMarkCount = 129,
  kOutputMarkValue = 130,
  kOutputStart = 131,
  kOutputCursor = 132,
  kOutputEnd = 133,
  kHandleListHead = 151,
  kPreviousHandleRecord = 152,
  kKeepControlChars = 153,
  kTargetText = 154,
  kTargetTextLength = 155,
  kMatchedValue = 156,
  kPieceStart = 157,
  kPieceLength = 158,
  kListSeparator = 161,
  kPieceCounter = 164,
  kLastPieceIndex = 165,
  kCompileCursor = 178,
  kLiteralStart = 179,
  kCompileArea = 181,
  kCompileAreaSize = 182,
  kOperatorFlag = 183,
  kNoMissingPathExit = 184,
  kLastOperandByte = 185,
  kQuoteCloseChar = 186,
  kNoAnsiConversion = 187,
  kCurrentWindowIndex = 188,
  kWindowRecordTable = 189,
  kOperatorStackBase = 191,
  kExponentSignAllowed = 192,
  kDecimalSeparator = 197,
  kCacheListHead = 198,
  kCacheListTail = 199,
  kPrintingFlag = 201,
  kProgressCursorsOff = 202,
  kDigitWidth = 203,
  kSuffixPrefix = 205,
  kSuffixPrefixLength = 206,
  kHighestSuffix = 208,
  kHighestSuffixLength = 209,
  kConsoleMessageCapture = 212,
  kConsoleListCapture = 213,
  kImageDisplayClip = 216,
  kEventSleepTicks = 217,
  kErrorMessageBuffer = 227,
  kPaletteHiliteRed = 228,
  kPaletteHiliteGreen = 229,
  kPaletteHiliteBlue = 230,
  kPaletteCurrentRed = 231,
  kPaletteCurrentGreen = 232,
  kPaletteCurrentBlue = 233,
  kMenuTextSize = 234,
  kMenuFont = 235,
  kMenuBackgroundRed = 236,
  kMenuBackgroundGreen = 237,
  kMenuBackgroundBlue = 238,
  kMenuTextRed = 239,
  kMenuTextGreen = 240,
  kMenuTextBlue = 241,
  kPictureButtonScale = 249,
  kButtonSampleIds = 254,
  kSubstitutePictureId1 = 255,
  kSubstitutePictureId2 = 256,
  kSaveDialogTitle = 259,
  kKeepCurrentTag = 260,
  kOperatorPosition = 261,
  kKeepStackCrawl = 262,
  kDroppedFileNames = 263,
  kCommandLineFirstChar = 264,
  kFrameCloseRequested = 265,
  kTitleBarPressed = 268,
  kReadOnlyLibrariesFlag = 269,
};

// Byte size reserved for variable k (k < 270).
uint32_t SharedVariableSize(uint32_t k);

// Fills SharedVariableTable with the address of each variable. Start-up calls it before any object code
// runs; the variables themselves are not touched.
void InitSharedVariables();

// Sets every variable to 0 (process start; tests).
void ClearSharedVariables();

// The host callback's view of an absolute shared-variable address: the address of variable
// (address - 0x800000) >> 3, or the scratch cell when that number is not a variable.
uint32_t SharedVariableEA(uint32_t address);

// Typed access for host code. The cells are packed, so these copy rather than dereference.
inline uint32_t GetShared32(uint32_t k) { return Read32(SharedVariableAddress(k)); }
inline uint16_t GetShared16(uint32_t k) { return Read16(SharedVariableAddress(k)); }
inline uint8_t GetShared8(uint32_t k) { return Read8(SharedVariableAddress(k)); }
inline void SetShared32(uint32_t k, uint32_t v) { Write32(SharedVariableAddress(k), v); }
inline void SetShared16(uint32_t k, uint16_t v) { Write16(SharedVariableAddress(k), v); }
inline void SetShared8(uint32_t k, uint8_t v) { Write8(SharedVariableAddress(k), v); }

// The scratch cell that absorbs accesses through numbers past the table, and its size.
constexpr uint32_t kSharedScratchSize = 512;
uint32_t SharedScratchAddress();

}  // namespace vm
