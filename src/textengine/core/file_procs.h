// The standard stream I/O procs over an open file of the File Manager, and the raw transfers that they
// and the spill file use. The procs never open, create or close a file and never raise a failure:
// they return a mapped File Manager error (see sxMapOSError) and leave its meaning to the caller.
#pragma once
#include <cstdint>

#include "textengine/core/memory.h"

namespace textengine {

// Verbs of a stream I/O proc.
enum : int16_t { kIOBuffer = 0, kIOMemoryRef = 1, kIOLength = 2 };

// file_ref: a ref whose record 0 holds the 16-bit reference number of an open file.
// Verb 0 moves *size bytes between the file at *position and the buffer data, verb 1 the same with
// data a MemoryRef (the read proc first sizes it to *size bytes), verb 2 stores the file's length as
// a long at data. On success *position advances by *size.
int16_t sxStandardReadProc(void* data, int16_t verb, int32_t* position, int32_t* size, MemoryRef file_ref);
int16_t sxStandardWriteProc(void* data, int16_t verb, int32_t* position, int32_t* size, MemoryRef file_ref);

// For I/O procs, which answer errors instead of raising them: sizing a ref to records, and locking it
// (nil when its data could not be brought back); either failure's error is returned or stored in *error.
int16_t sxSizeForTransfer(MemoryRef ref, int32_t records);
char* sxUseForTransfer(MemoryRef ref, int16_t* error);

// FSRead / FSWrite of count bytes, with the File Manager's own result.
int16_t sxFileRead(int16_t ref_num, int32_t count, void* buffer);
int16_t sxFileWrite(int16_t ref_num, int32_t count, const void* buffer);

}  // namespace textengine
