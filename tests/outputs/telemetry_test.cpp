// telemetry.csv's rows: a number's text kept from an earlier row is the text it would be given
// afresh, whatever the row before held (the same digits from other bits, a zero changing its
// sign, values going the exact way, other vessels between).
#include "telemetry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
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

}  // namespace
