/*
 * Turns a seed, a run index and a quantity into that run's input values, always the same for the
 * same three, whatever order the runs are drawn in and however many processes or shards draw them.
 * A uniform draw is mapped through each quantity's Spread. A normal Spread is truncated by taking
 * an inverse distribution function only over the part between min and max. A parameter grid then
 * overrides its own quantities with the cell's values, and the file also parses the grid and shard
 * options.
 */
#include "sampling.h"

#include <cmath>
#include <limits>

#include "text_input.h"
#include "world.h"

namespace campaign {

namespace {

// Scrambles a 64-bit value so that neighbouring inputs, such as run 7 and run 8, give unrelated
// outputs.
std::uint64_t Mix(std::uint64_t z) {
  z += 0x9e3779b97f4a7c15ull;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

double NormalCdf(double x) { return 0.5 * std::erfc(-x / std::sqrt(2.0)); }

[[noreturn]] void BadGrid(const std::string& what) {
  throw host::HostError(host::kExitUsage, "--grid: expected " + what);
}

}  // namespace

double UniformDraw(std::uint64_t seed, std::uint64_t run, std::uint64_t stream) {
  // Chained so that the draw depends on seed, run and stream together, with no state carried from
  // one draw to the next.
  const std::uint64_t z = Mix(Mix(Mix(seed) ^ run) ^ stream);
  // Keeps the top 53 bits and adds half a step, so u lies strictly between 0 and 1. The smallest
  // value is 0.5 * 2^-53 and the largest is (2^53 - 0.5) * 2^-53, so NormalQuantile never returns
  // an infinity for it.
  return (static_cast<double>(z >> 11) + 0.5) * 0x1.0p-53;
}

double NormalQuantile(double p) {
  // Acklam's rational approximation (relative error 1.2e-9), then one Halley step on the
  // exact distribution function
  static const double a[] = {-3.969683028665376e+01, 2.209460984245205e+02,  -2.759285104469687e+02,
                             1.383577518672690e+02,  -3.066479806614716e+01, 2.506628277459239e+00};
  static const double b[] = {-5.447609879822406e+01, 1.615858368580409e+02, -1.556989798598866e+02,
                             6.680131188771972e+01, -1.328068155288572e+01};
  static const double c[] = {-7.784894002430293e-03, -3.223964580411365e-01, -2.400758277161838e+00,
                             -2.549732539343734e+00, 4.374664141464968e+00,  2.938163982698783e+00};
  static const double d[] = {7.784695709041462e-03, 3.224671290700398e-01, 2.445134137142996e+00,
                             3.754408661907416e+00};
  // Written as !(p > 0) so that NaN also lands here.
  if (!(p > 0)) return -std::numeric_limits<double>::infinity();
  if (!(p < 1)) return std::numeric_limits<double>::infinity();
  double x;
  // Tails below 0.02425 use q = sqrt(-2 ln p); the upper tail mirrors this with 1 - p and a
  // flipped sign.
  if (p < 0.02425) {
    const double q = std::sqrt(-2 * std::log(p));
    x = (((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else if (p > 1 - 0.02425) {
    const double q = std::sqrt(-2 * std::log(1 - p));
    x = -(((((c[0] * q + c[1]) * q + c[2]) * q + c[3]) * q + c[4]) * q + c[5]) /
        ((((d[0] * q + d[1]) * q + d[2]) * q + d[3]) * q + 1);
  } else {
    const double q = p - 0.5, r = q * q;
    x = (((((a[0] * r + a[1]) * r + a[2]) * r + a[3]) * r + a[4]) * r + a[5]) * q /
        (((((b[0] * r + b[1]) * r + b[2]) * r + b[3]) * r + b[4]) * r + 1);
  }
  // e is the error in probability, and u divides it by the normal density at x. The next line
  // applies the Halley correction with these two values.
  const double e = NormalCdf(x) - p;
  const double u = e * std::sqrt(2 * M_PI) * std::exp(x * x / 2);
  return x - u / (1 + x * u / 2);
}

double FromUniform(const Spread& s, double nominal, double u) {
  switch (s.distribution) {
    case Distribution::Fixed:
      return s.has_mean ? s.mean : nominal;
    case Distribution::Uniform:
      // A linear map, so u = 0.5 gives the midpoint of [min, max].
      return s.min + u * (s.max - s.min);
    case Distribution::Normal: {
      const double mean = s.has_mean ? s.mean : nominal;
      // A sigma of zero, below zero or NaN gives the mean, so the divisions below never see it.
      if (!(s.sigma > 0)) return mean;
      // truncated to [min, max]: u spans only the distribution function between them
      const double lo = NormalCdf((s.min - mean) / s.sigma), hi = NormalCdf((s.max - mean) / s.sigma);
      const double x = mean + s.sigma * NormalQuantile(lo + u * (hi - lo));
      // The clamp catches rounding that leaves x just outside [min, max].
      return std::fmin(std::fmax(x, s.min), s.max);
    }
  }
  return nominal;
}

std::vector<GridAxis> ParseGrid(const std::string& text) {
  std::vector<GridAxis> axes;
  std::size_t start = 0;
  // Uses <= so that the text after the last comma is parsed too. A trailing comma or empty text
  // therefore yields an empty item, which is rejected.
  while (start <= text.size()) {
    std::size_t end = text.find(',', start);
    if (end == std::string::npos) end = text.size();
    const std::string item = text.substr(start, end - start);
    const std::size_t eq = item.find('=');
    GridAxis axis;
    if (eq == std::string::npos || !FindQuantity(item.substr(0, eq), axis.quantity))
      BadGrid("name=from:to:count with a known quantity name, got '" + item + "'");
    const std::string range = item.substr(eq + 1);
    // Both colons are needed: "1:2" leaves c2 at npos and is rejected.
    const std::size_t c1 = range.find(':'), c2 = c1 == std::string::npos ? c1 : range.find(':', c1 + 1);
    if (c2 == std::string::npos || !host::text::ToReal(range.substr(0, c1), axis.from) ||
        !host::text::ToReal(range.substr(c1 + 1, c2 - c1 - 1), axis.to) ||
        !host::text::ToInt(range.substr(c2 + 1), axis.count) || axis.count < 1 || axis.count > 10000)
      BadGrid("from:to:count (two numbers and a count from 1 to 10000) after '" + item.substr(0, eq) + "=', got '" +
              range + "'");
    // A quantity named twice is rejected, so each axis sets a different quantity.
    for (const GridAxis& a : axes)
      if (a.quantity == axis.quantity)
        BadGrid("each quantity once, got " + std::string(Info(a.quantity).name) + " twice");
    axes.push_back(axis);
    start = end + 1;
  }
  return axes;
}

long Plan::Cells() const {
  long n = 1;
  for (const GridAxis& a : grid) n *= a.count;
  return n;
}

Values ValuesOf(const Plan& plan, const Mission& mission, long run) {
  Values v{};
  // A grid with no runs per cell draws nothing from the seed: each quantity goes through a default
  // Spread at u = 0.5.
  const bool dispersed = plan.grid.empty() || plan.per_cell > 0;
  for (int q = 0; q < kQuantityCount; ++q) {
    const Spread& s = plan.dispersions.spreads[q];
    const double nominal = mission.nominal[q];
    // The stream is the quantity's index, so each quantity of a run has a draw of its own.
    v[q] = dispersed ? FromUniform(s, nominal, UniformDraw(plan.seed, static_cast<std::uint64_t>(run), q))
                     : FromUniform(Spread{}, nominal, 0.5);
  }
  // the grid's own quantities at their cell's values, first axis slowest
  long cell = plan.CellOf(run);
  // For example, with axes of 3 and 4 values and cell 7, the last axis gets 7 % 4 = 3 and the cell
  // becomes 1, then the first axis gets 1 % 3 = 1.
  for (std::size_t k = plan.grid.size(); k-- > 0;) {
    const GridAxis& a = plan.grid[k];
    v[static_cast<int>(a.quantity)] = a.At(static_cast<int>(cell % a.count));
    cell /= a.count;
  }
  return v;
}

void ParseShard(const std::string& text, long& k, long& n) {
  const std::size_t slash = text.find('/');
  int a = 0, b = 0;
  // Accepts only K/N with 1 <= K <= N. Both are parsed as int and then widened to long.
  if (slash == std::string::npos || !host::text::ToInt(text.substr(0, slash), a) ||
      !host::text::ToInt(text.substr(slash + 1), b) || b < 1 || a < 1 || a > b)
    throw host::HostError(host::kExitUsage, "--shard: expected K/N with 1 <= K <= N, got '" + text + "'");
  k = a;
  n = b;
}

}  // namespace campaign
