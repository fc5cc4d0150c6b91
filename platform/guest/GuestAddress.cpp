#include "guest/GuestPtr.h"

#include <cstdio>
#include <cstdlib>

void GuestAddressFault(const void* p, SourcePlace where) {
  std::fprintf(stderr,
               "tembrel: host pointer %p handed to the object code lies outside its 32-bit window "
               "(%s:%u, %s)\n",
               p, where.file, where.line, where.function);
  std::fflush(stderr);
  std::abort();
}

// The C heap of a program without PIE starts just above its data, inside the window, so a heap pointer
// handed to the object code by mistake would pass unnoticed. A page that cannot be replaced at the
// program break stops the heap from growing there: the C library then takes its further heap memory
// from mappings, high above the window. (What it took before this runs stays low. The sanitizer build
// has a heap of its own, high as well.)
#if !defined(__SANITIZE_ADDRESS__)
#include <sys/mman.h>
#include <unistd.h>

namespace {
__attribute__((constructor(101))) void KeepTheHeapAboveTheWindow() {
  long page = sysconf(_SC_PAGESIZE);
  uintptr_t at = (reinterpret_cast<uintptr_t>(sbrk(0)) + page - 1) & ~uintptr_t(page - 1);
  mmap(reinterpret_cast<void*>(at), size_t(page), PROT_NONE,
       MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE | MAP_NORESERVE, -1, 0);
}
}  // namespace
#endif
