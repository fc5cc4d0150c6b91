// The import of delimited text straight into data lines: one record of the text becomes one line whose
// items are its fields, converted from Windows-1252 to Mac Roman (lib 30 to 34).
//
// Delimited mode follows the field rules of delimited_text.h with the limit ImportEnd (50). Tag mode
// (FieldSeparator '<') asks the object code for each record's fields: hook 2 with (record position,
// field index) gives a field's text pointer and length (pointer 0: no such field), hook 3 with a record
// position the next record's position (0: no more). Tag-mode text is copied as the object code gives it.
//
// Both kinds of field are converted (the importer takes the conversion table once per record, never a
// call per byte); an unquoted field also has each vertical tab (11) written as CR (13).
//
// The text is outside input, so the writer never trusts the output area to be large enough: it writes no
// further than the gap's end (AfterGapLine, 15), counting the growth the headers may still take, and a
// record that would not fit, or whose line or field would pass 0xFFFFFF bytes (the largest the 24-bit
// headers hold), is refused whole: nothing of it stays, the results say no more text follows (more = 0,
// in and out as given) and LastImportStatus() says why.
#pragma once
#include <cstdint>

namespace runtime {

enum class ImportStatus {
  kDone,        // the last call wrote what it was asked for (or found the end of the text)
  kOutputFull,  // it stopped: the record would pass the gap's end
  kTooLong,     // it stopped: a line or field would pass 0xFFFFFF bytes
};
ImportStatus LastImportStatus();

struct ImportedField {
  uint32_t in = 0;   // after the field and its terminator
  uint8_t terminator = 0;
  uint32_t out = 0;  // after the copied bytes
};
// Lib 30: copies the field at `in` to `out`, converted, leaving room below the gap's end to close it as
// an item of a line. Refused: in and out as given, terminator 0.
ImportedField ImportField(uint32_t out, uint32_t in);

struct SkippedField {
  uint32_t in = 0;
  uint8_t terminator = 0;
};
// Lib 31: the field at `in` passed over.
SkippedField SkipImportField(uint32_t in);

// Lib 32: from `text`, until ImportEnd or a CR: an LF makes LF the record terminator and stops; a TAB makes
// TAB the separator; 18 followed by LF makes 18 the separator and 5 the record terminator and stops.
void DetectImportSeparators(uint32_t text);

struct ImportedRecord {
  uint32_t in = 0;
  uint32_t more = 0;  // non-zero while text follows
  uint32_t out = 0;   // the 0 byte after the line written
};
// Lib 33: writes the record at `in` as a data line at `out` with ImportFieldCount (51) items, empty
// items for fields the record lacks, and counts the line (CountLine). At the end of the text it writes
// nothing and more is 0.
ImportedRecord ImportRecord(uint32_t out, uint32_t in);

// Lib 34: ImportFieldCount := the largest number of fields of a record of the text from ImportStart (52);
// in tag mode the number the last record has.
void CountImportFields();

void ResetTextImport();

}  // namespace runtime
