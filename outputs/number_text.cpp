#include "number_text.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace outputs {

namespace {

constexpr int kMaxFastDecimals = 6;
constexpr double kPow10[kMaxFastDecimals + 1] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
// Scaled values beyond this, and those within kTie of a half, go the exact, slower way: below
// it the product's rounding error (under 1e-4) cannot move a value across a half.
constexpr double kFastLimit = 1e12;
constexpr double kTie = 1e-3;

constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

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

bool RoundFixed(double v, int decimals, FixedDigits& out) {
  if (decimals < 0 || decimals > kMaxFastDecimals) return false;
  const double scaled = std::fabs(v) * kPow10[decimals];
  if (!(scaled < kFastLimit)) return false;  // NaN too
  // below the limit the cut is the floor, and the fraction exact
  const auto whole = static_cast<unsigned long long>(scaled);
  const double fraction = scaled - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) < kTie) return false;
  out.digits = whole + (fraction > 0.5 ? 1 : 0);
  out.negative = std::signbit(v);
  return true;
}

char* WriteFixedDigits(char* end, FixedDigits d, int decimals) {
  // from the right, two digits at a time, the point `decimals` from it
  unsigned long long n = d.digits;
  char* p = end;
  int left = decimals;  // digits before the point is written
  auto pair = [&] {
    const char* two = kDigitPairs + 2 * (n % 100);
    n /= 100;
    *--p = two[1];
    *--p = two[0];
  };
  for (; left >= 2; left -= 2) pair();
  if (left == 1) {
    *--p = static_cast<char>('0' + n % 10);
    n /= 10;
  }
  if (decimals > 0) *--p = '.';
  while (n >= 100) pair();
  if (n >= 10)
    pair();
  else
    *--p = static_cast<char>('0' + n);
  if (d.negative) *--p = '-';
  return p;
}

void AppendFixed(std::string& out, double v, int decimals) {
  FixedDigits d;
  if (!RoundFixed(v, decimals, d)) return AppendExact(out, v, decimals);
  char text[kMaxFixedDigitsText];
  char* const end = text + sizeof text;
  const char* start = WriteFixedDigits(end, d, decimals);
  out.append(start, static_cast<std::size_t>(end - start));
}

void AppendTrimmed(std::string& out, double v, int decimals) {
  FixedDigits d;
  if (!RoundFixed(v, decimals, d)) {
    const std::size_t at = out.size();
    AppendExact(out, v, decimals);
    if (out.find('.', at) != std::string::npos) {
      while (out.back() == '0') out.pop_back();
      if (out.back() == '.') out.pop_back();
    }
    if (out.size() - at == 2 && out.compare(at, 2, "-0") == 0) out.erase(at, 1);
    return;
  }
  // the zeros dropped before they are written
  int shown = decimals;
  while (shown > 0 && d.digits % 10 == 0) {
    d.digits /= 10;
    --shown;
  }
  if (d.digits == 0) d.negative = false;
  char text[kMaxFixedDigitsText];
  char* const end = text + sizeof text;
  const char* start = WriteFixedDigits(end, d, shown);
  out.append(start, static_cast<std::size_t>(end - start));
}

}  // namespace outputs
