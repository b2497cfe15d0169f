#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace app {

namespace {

constexpr int kMaxFastDecimals = 6;
constexpr double kPow10[kMaxFastDecimals + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
// Scaled values beyond this, and those within kTie of a half, go the exact, slower way: below
// it the product's rounding error (under 1e-4) cannot move a value across a half.
constexpr double kFastLimit = 1e12;
constexpr double kTie = 1e-3;

void AppendExact(std::string& out, double v, int decimals) {
  // room for the largest double (309 digits) and more decimals than a file writes
  char buf[512];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
  if (r.ec == std::errc()) return static_cast<void>(out.append(buf, r.ptr));
  const int size = std::snprintf(nullptr, 0, "%.*f", decimals, v);
  const std::size_t at = out.size();
  out.resize(at + static_cast<std::size_t>(size) + 1);
  std::snprintf(&out[at], static_cast<std::size_t>(size) + 1, "%.*f", decimals, v);
  out.resize(at + static_cast<std::size_t>(size));
}

}  // namespace

void AppendFixed(std::string& out, double v, int decimals) {
  if (decimals < 0 || decimals > kMaxFastDecimals) return AppendExact(out, v, decimals);
  const double scaled = std::fabs(v) * kPow10[decimals];
  if (!(scaled < kFastLimit)) return AppendExact(out, v, decimals);  // NaN too
  const double whole = std::floor(scaled);
  const double fraction = scaled - whole;
  if (std::fabs(fraction - 0.5) < kTie) return AppendExact(out, v, decimals);
  auto n = static_cast<unsigned long long>(whole) + (fraction > 0.5 ? 1 : 0);

  // the digits from the right, the point `decimals` from it, in one piece
  char text[32];
  char* const end = text + sizeof text;
  char* p = end;
  for (int i = 0; i < decimals; ++i, n /= 10) *--p = static_cast<char>('0' + n % 10);
  if (decimals > 0) *--p = '.';
  do *--p = static_cast<char>('0' + n % 10);
  while (n /= 10);
  if (std::signbit(v)) *--p = '-';
  out.append(p, end);
}

void AppendTrimmed(std::string& out, double v, int decimals) {
  const std::size_t at = out.size();
  AppendFixed(out, v, decimals);
  if (out.find('.', at) != std::string::npos) {
    while (out.back() == '0') out.pop_back();
    if (out.back() == '.') out.pop_back();
  }
  if (out.size() - at == 2 && out.compare(at, 2, "-0") == 0) out.erase(at, 1);
}

}  // namespace app
