// Rounding, random numbers and the financial functions of the numerics stand-in.
// SSE2 arithmetic keeps every intermediate an IEEE double, as on the system these functions stand in
// for; the x87 default of a 32-bit build would carry extended precision and round twice.
#pragma GCC target("sse2,fpmath=sse")

#include <cmath>

#include "macshim/numerics/Numerics.h"

namespace macshim {

double round(double x) { return std::round(x); }

double compound(double rate, double periods) {
  if (std::isnan(rate) || std::isnan(periods)) return rate + periods;
  if (rate < -1) return NAN;
  if (periods == 0) return 1;
  if (rate == -1) return periods > 0 ? 0.0 : INFINITY;
  // exp(n·log1p(r)) keeps small rates exact where (1 + r) would already have rounded them.
  return std::exp(periods * std::log1p(rate));
}

double annuity(double rate, double periods) {
  if (std::isnan(rate) || std::isnan(periods)) return rate + periods;
  if (rate < -1) return NAN;
  if (rate == 0) return periods;
  if (rate == -1) return periods > 0 ? INFINITY : (periods == 0 ? 0.0 : -1.0);
  return -std::expm1(-periods * std::log1p(rate)) / rate;
}

double randomx(double* seed) {
  constexpr double kModulus = 2147483647.0;
  // Below 2^31 the product is below 2^46 and fmod is exact, so integral seeds follow the integer
  // generator exactly.
  double next = std::fmod(16807.0 * *seed, kModulus);
  if (next < 0) next += kModulus;
  *seed = next;
  return next;
}

}  // namespace macshim
