// A child for the hidden-process tests: childprobe [--stdout N] [--stderr M] [--sleep S] [--pidfile F]
// [--args ...]. Writes its pid to F, M bytes 'e' to standard error, N bytes 'o' to standard output, then
// sleeps S seconds; --args prints each argument after it on a line of its own instead.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void WriteBytes(int fd, long count, char c) {
  char block[8192];
  std::memset(block, c, sizeof block);
  while (count > 0) {
    const ssize_t n = write(fd, block, size_t(count < long(sizeof block) ? count : long(sizeof block)));
    if (n <= 0) return;
    count -= n;
  }
}
}  // namespace

int main(int argc, char** argv) {
  long out = 0, error = 0;
  double sleep = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--args") {
      std::string text;
      for (++i; i < argc; ++i) text += std::string(argv[i]) + "\n";
      return write(1, text.data(), text.size()) == ssize_t(text.size()) ? 0 : 1;
    }
    if (i + 1 >= argc) return 2;
    const char* value = argv[++i];
    if (option == "--stdout") out = std::atol(value);
    else if (option == "--stderr") error = std::atol(value);
    else if (option == "--sleep") sleep = std::atof(value);
    else if (option == "--pidfile") {
      FILE* file = std::fopen(value, "w");
      if (!file) return 3;
      std::fprintf(file, "%d\n", int(getpid()));
      std::fclose(file);
    } else {
      return 2;
    }
  }
  WriteBytes(2, error, 'e');
  WriteBytes(1, out, 'o');
  if (sleep > 0) usleep(useconds_t(sleep * 1e6));
  return 0;
}
