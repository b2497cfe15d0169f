// Numbers as the streamed files write them: the same text as printf's "%.*f", digit for digit,
// for values where a quick way would round differently (halves, values just beside them, large
// and tiny ones, negative zeros), and for a sweep of the magnitudes a flight writes.
#include "number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

namespace {

std::string Printf(double v, int decimals) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
  return buf;
}

std::string Fixed(double v, int decimals) {
  std::string out = "x";  // appended to what is there
  outputs::AppendFixed(out, v, decimals);
  return out.substr(1);
}

TEST(NumberText, FixedIsPrintfDigitForDigit) {
  const double kCases[] = {0.0,
                           -0.0,
                           0.5,
                           1.5,
                           2.5,
                           -2.5,
                           0.125,
                           0.0625,
                           1.0005,  // below its half in binary
                           1.0015,  // above it
                           2.675,
                           -0.0004,  // "-0.000"
                           9.9995,
                           99999.99999995,
                           123456.7890125,
                           1e11 + 0.5,
                           1e12,
                           1e15,
                           -3.4e38,
                           1e300,
                           std::numeric_limits<double>::denorm_min(),
                           std::nextafter(0.5, 0.0),
                           std::nextafter(0.5, 1.0),
                           5274.999999999999,
                           3389500.123456789};
  for (double v : kCases)
    for (int d = 0; d <= 8; ++d) EXPECT_EQ(Fixed(v, d), Printf(v, d)) << v << " with " << d << " decimals";
  EXPECT_EQ(Fixed(-1e300, 300), Printf(-1e300, 300)) << "longer than any buffer kept for it";

  // the magnitudes of a flight, from micro to mega, and values on and beside the halves
  std::mt19937_64 random(17);
  std::uniform_real_distribution<double> exponent(-7, 7), unit(-1, 1);
  for (int i = 0; i < 200000; ++i) {
    const int d = i % 7;
    double v = unit(random) * std::pow(10.0, exponent(random));
    if (i % 3 == 0) v = (std::round(v * std::pow(10.0, d) - 0.5) + 0.5) / std::pow(10.0, d);  // a half
    if (i % 3 == 1) v = std::nextafter(v, i % 2 ? 1e300 : -1e300);
    ASSERT_EQ(Fixed(v, d), Printf(v, d)) << v << " with " << d << " decimals";
  }
}

TEST(NumberText, TrimmedDropsTrailingZerosAndTheSignOfZero) {
  const struct {
    double v;
    int decimals;
    const char* text;
  } kCases[] = {
      {1.5, 3, "1.5"}, {2.0, 3, "2"},      {-0.0001, 3, "0"},  {-0.0, 2, "0"},         {-1.25, 1, "-1.2"},
      {100, 0, "100"}, {0.000001, 5, "0"}, {-7.10, 2, "-7.1"}, {1e-7, 7, "0.0000001"},
  };
  for (const auto& c : kCases) {
    std::string out = "[";
    outputs::AppendTrimmed(out, c.v, c.decimals);
    EXPECT_EQ(out, std::string("[") + c.text) << c.v << " with " << c.decimals << " decimals";
  }

  // printf's text, trimmed, for the magnitudes of a flight and values on the halves
  std::mt19937_64 random(29);
  std::uniform_real_distribution<double> exponent(-8, 8), unit(-1, 1);
  for (int i = 0; i < 100000; ++i) {
    const int d = i % 8;
    double v = unit(random) * std::pow(10.0, exponent(random));
    if (i % 4 == 0) v = std::round(v * std::pow(10.0, d % 3)) / std::pow(10.0, d % 3);        // trailing zeros
    if (i % 4 == 1) v = (std::round(v * std::pow(10.0, d) - 0.5) + 0.5) / std::pow(10.0, d);  // a half
    std::string expected = Printf(v, d);
    if (expected.find('.') != std::string::npos) {
      while (expected.back() == '0') expected.pop_back();
      if (expected.back() == '.') expected.pop_back();
    }
    if (expected == "-0") expected = "0";
    std::string out = "[";
    outputs::AppendTrimmed(out, v, d);
    ASSERT_EQ(out, "[" + expected) << v << " with " << d << " decimals";
  }
}

}  // namespace
