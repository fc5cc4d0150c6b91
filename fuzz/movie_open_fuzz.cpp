// The movie reader over random and mutated movie bytes: opened through the memory reader under the same
// limits as a file, then its first pictures and sound decoded. A movie that fails any limit opens as a
// failure; nothing may crash, hang or leak.
#include <cstddef>
#include <cstdint>
#include <string>

#include "quicktime/MovieStream.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string error;
  auto stream = quicktime::MovieStream::OpenBytes(data, size, &error);
  if (!stream) return 0;
  const int64_t quarter = stream->TimeScale() / 4;
  for (int i = 1; i <= 4 && !stream->Ended(); ++i) stream->DecodeUntil(quarter * i, nullptr);
  stream->Seek(0);
  stream->DecodeUntil(quarter, nullptr);
  return 0;
}
