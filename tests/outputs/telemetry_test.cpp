// telemetry.csv's rows: a number's text kept from an earlier row is the text it would be given
// afresh, whatever the row before held (the same digits from other bits, a zero changing its
// sign, values going the exact way, other vessels between); and the rows left out, those that
// repeat a vessel's rows on both sides, are given back by holding each row until the next.
#include "telemetry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Row {
  double t;
  std::string vessel;
  double value;  // in every column
};

// The file's rows (the header left out) after writing these rows in order.
std::vector<std::string> Written(const fs::path& path, const std::vector<Row>& rows) {
  {
    outputs::TelemetryFile file(path.string());
    for (const Row& r : rows) {
      outputs::TelemetryValues values;
      values.fill(r.value);
      file.Row(r.t, r.vessel, values);
    }
    file.Finish();
  }
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  lines.erase(lines.begin());
  return lines;
}

TEST(TelemetryFile, KeptTextIsTheTextGivenAfresh) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double kValues[] = {0.0,     -0.0,     0.0,           1e-5,    -1e-5,      1e-5,   2.0004, 2.0004 + 1e-12,
                            2.0005,  2.0005,   2.00049,       2.00051, nan,        nan,    -nan,   inf,
                            -inf,    1234.5,   1234.5 + 1e-9, 0.02,    0.0199999,  1e15,   1e15,   3.2e-7,
                            -3.2e-7, 99.99995, 99.99995,      1e300,   12.3456789, 12.3457};
  std::vector<Row> rows;
  double t = 0;
  for (double v : kValues) {
    rows.push_back({t, "Lander", v});
    rows.push_back({t, "Capsule, \"main\"", -v});  // quoted, and between the other's rows
    t += 0.05;                                     // 0.050 and 0.1 are written alike at times, not always
  }
  const fs::path dir = fs::path(testing::TempDir()) / "telemetry_test";
  fs::create_directories(dir);
  const std::vector<std::string> all = Written(dir / "all.csv", rows);
  ASSERT_EQ(all.size(), rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::vector<std::string> alone = Written(dir / "alone.csv", {rows[i]});
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(all[i], alone[0]) << "row " << i << ", value " << rows[i].value;
  }
  fs::remove_all(dir);
}

// Vessels that come to rest, move again, vanish at rest and come back under the same name, and
// rest until the end: holding each written row until the vessel's next gives every sample's
// row, and each vessel's rows span the samples it was there (first and last included).
TEST(TelemetryFile, RowsLeftOutAreThoseThatRepeatOnBothSides) {
  // per sample, each vessel's value; NaN: not there
  const double gone = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::vector<double>> samples = {
      {5, 1, 7}, {4, 1, 7}, {3, 1, 7}, {3, 1, 7}, {3, 1, 7},    {3, 2, gone}, {3, 2, gone},
      {3, 2, 9}, {2, 2, 9}, {3, 2, 9}, {3, 2, 9}, {3, 2, gone}, {3, 2, 8},    {3, 2, 8},
  };
  const char* const names[] = {"Lander", "Capsule", "Bus"};
  std::vector<Row> rows;
  for (std::size_t k = 0; k < samples.size(); ++k)
    for (std::size_t v = 0; v < 3; ++v)
      if (!std::isnan(samples[k][v])) rows.push_back({0.1 * static_cast<double>(k), names[v], samples[k][v]});

  const fs::path dir = fs::path(testing::TempDir()) / "telemetry_rest_test";
  fs::create_directories(dir);
  const std::vector<std::string> written = Written(dir / "rest.csv", rows);
  fs::remove_all(dir);
  // of the 39 rows, the 22 inside stretches of three or more alike are left out
  EXPECT_EQ(written.size(), 17u);
  // in time order; and read back as a reader does (between two rows of a vessel that read the
  // same, every sample held that row), every sample of every vessel and no other
  double last_t = -1;
  std::map<std::string, std::vector<std::pair<long, std::string>>> by_vessel;
  for (const std::string& line : written) {
    const std::size_t c1 = line.find(','), c2 = line.find(',', c1 + 1);
    const double t = std::stod(line.substr(0, c1));
    EXPECT_GE(t, last_t) << line;
    last_t = t;
    by_vessel[line.substr(c1 + 1, c2 - c1 - 1)].emplace_back(std::lround(t / 0.1), line.substr(c2));
  }
  for (std::size_t v = 0; v < 3; ++v) {
    std::map<long, std::string> read;
    const auto& kept = by_vessel[names[v]];
    for (std::size_t i = 0; i < kept.size(); ++i) {
      read[kept[i].first] = kept[i].second;
      if (i + 1 < kept.size() && kept[i + 1].second == kept[i].second)
        for (long k = kept[i].first + 1; k < kept[i + 1].first; ++k) read[k] = kept[i].second;
    }
    std::map<long, std::string> flown;
    for (std::size_t k = 0; k < samples.size(); ++k) {
      if (std::isnan(samples[k][v])) continue;
      const double t = 0.1 * static_cast<double>(k);
      const std::string alone =
          Written(fs::path(testing::TempDir()) / "alone.csv", {{t, names[v], samples[k][v]}}).at(0);
      flown[static_cast<long>(k)] = alone.substr(alone.find(',', alone.find(',') + 1));
    }
    EXPECT_EQ(read, flown) << names[v];
  }
}

}  // namespace
