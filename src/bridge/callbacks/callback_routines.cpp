// Small callback bodies: the stack-crawl switch, the card-number check and the plain union of
// rectangles.
#include <algorithm>
#include <cstring>

#include "bridge/callbacks/callback_bodies.h"
#include "host/debugger/debugger.h"

namespace bridge {

void SuspendStackCrawl() { host::SavedStackCrawlDepth = host::StackCrawlDepth; }
void RestoreStackCrawl() { host::StackCrawlDepth = host::SavedStackCrawlDepth; }

// From the rightmost digit: digits in odd places count as they are, digits in even places as the digit
// sum of their double; the total must be a multiple of 10.
uint16_t ValidateCardNumber(const char* digits) {
  const size_t length = std::strlen(digits);
  if (length == 0) return 1;
  unsigned total = 0;
  for (size_t place = 1; place <= length; ++place) {
    const char c = digits[length - place];
    if (c < '0' || c > '9') return 1;
    unsigned d = unsigned(c - '0');
    if (place % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    total = (total + d) % 10;
  }
  return total == 0 ? 0 : 1;
}

void UnionRectsPlain(const Rect* a, const Rect* b, Rect* out) {
  Rect ra, rb;
  std::memcpy(&ra, a, sizeof ra);
  std::memcpy(&rb, b, sizeof rb);
  const Rect u = {std::min(ra.top, rb.top), std::min(ra.left, rb.left), std::max(ra.bottom, rb.bottom),
                  std::max(ra.right, rb.right)};
  std::memcpy(out, &u, sizeof u);
}

}  // namespace bridge
