// Numbers into text for the files a run streams: exactly what printf's %.*f writes, without
// its locale, its allocations or most of its cost.
#pragma once

#include <string>

namespace outputs {

// Appends v with `decimals` decimals, as printf's "%.*f" does (quickest for 0 to 6).
void AppendFixed(std::string& out, double v, int decimals);

// The same without trailing zeros (nor a trailing point), and a negative zero as "0".
void AppendTrimmed(std::string& out, double v, int decimals);

// What the quick way rounds v to: its digits as one whole number and its sign, the point
// `decimals` from the right. Two values rounded to the same are written alike, so a writer may
// keep a text and reuse it. False where v goes the exact, slower way.
struct FixedDigits {
  unsigned long long digits = 0;
  bool negative = false;
  bool operator==(const FixedDigits& o) const { return digits == o.digits && negative == o.negative; }
};
bool RoundFixed(double v, int decimals, FixedDigits& out);

// The longest text of rounded digits: 13 digits, a sign and a point.
constexpr int kMaxFixedDigitsText = 16;
// Writes rounded digits as AppendFixed writes v, the text ending just before `end`; returns its
// start. Room for kMaxFixedDigitsText characters before `end`.
char* WriteFixedDigits(char* end, FixedDigits d, int decimals);

}  // namespace outputs
