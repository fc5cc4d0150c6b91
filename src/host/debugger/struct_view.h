// The structure view: memory shown field by field through a 'STRC' template, one field per line
// ("NAME: TYPE count" or "NAME: TYPE [size]"; counts and sizes hex unless a "." follows them).
#pragma once
#include <cstdint>

#include "macshim/MacTypes.h"

namespace host {

extern Handle StructTemplate;   // the template resource in use
extern uint32_t StructColumn;   // the widest field name so far
extern uint32_t DataCursor;     // host address of the field being shown

// Finds the named template (at most 31 characters) and fills ListLines with each field's offset; returns
// the number of lines, or -1 when no such template exists.
int32_t BuildStructView(const char* templateName);
// Line n of the view (the field at ListBase + its offset) in TypeLine.
void FormatStructListLine(int32_t line);
// One template line in TypeLine, reading memory at DataCursor; advances DataCursor past the field.
void FormatStructLine(const char* line);

}  // namespace host
