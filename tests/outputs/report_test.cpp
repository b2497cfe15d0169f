// report.html as written: the data block survives any text a run can hold, numbers come back
// to the step they are sent at, an empty run still gives a page, and however long a run, each
// plotted quantity keeps a bounded number of points with its peaks and the samples around
// its events.
#include "report.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "report_recorder.h"
#include "sample_clock.h"
#include "series.h"
#include "world.h"

namespace {

using nlohmann::json;

std::size_t Count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// What the page's script does with a column: sum the steps, null staying null.
std::vector<double> Decode(const json& steps, double step) {
  std::vector<double> out;
  long long sum = 0;
  for (const json& d : steps) {
    if (d.is_null()) {
      out.push_back(std::numeric_limits<double>::quiet_NaN());
      continue;
    }
    sum += d.get<long long>();
    out.push_back(static_cast<double>(sum) * step);
  }
  return out;
}

// One vessel whose plotted columns are all `fill` at the given times, with the given altitudes.
outputs::ReportTrack Track(std::string name, std::vector<double> t, std::vector<double> alt, double fill = 0) {
  outputs::ReportTrack k{std::move(name), "QUARN/test", t.front(), t.back(), {}};
  for (const std::string& c : outputs::PlottedColumns()) {
    std::vector<outputs::SeriesPoint> points;
    for (std::size_t i = 0; i < t.size(); ++i) points.push_back({t[i], c == "alt" ? alt[i] : fill});
    k.columns.push_back(points);
  }
  return k;
}

void AddEvent(outputs::ReportInput& in, const host::Event& e) {
  if (!in.events.empty()) in.events += ',';
  host::AppendEventJson(in.events, e);
}

TEST(Report, HostileTextStaysInsideTheDataBlock) {
  const std::string nasty = "Lander \"7\", </script><script>alert(1)</script> <!-- x";
  outputs::ReportInput in;
  in.scenario = "a<b>&\"c\"";
  in.summary = "Flight summary\n  ends </SCRIPT> here\n";
  in.outcome = "{\"text\":";
  host::AppendJsonString(in.outcome, nasty);
  in.outcome += "}";
  host::Event e;
  e.t = 1.5;
  e.event = "created";
  e.vessel = nasty;
  e.Add("class", std::string("QUARN/x"));
  AddEvent(in, e);
  in.tracks.push_back(Track(nasty, {0, 0.1}, {10, 11}));
  in.focus = nasty;
  in.huds.push_back({nasty, 1.5, {{0x66FFFF, 5, 7, nasty}}});

  const std::string data = outputs::ReportData(in);
  EXPECT_EQ(data.find('<'), std::string::npos);
  json j = json::parse(data);
  EXPECT_EQ(j["scenario"], in.scenario);
  EXPECT_EQ(j["summary"], in.summary);
  EXPECT_EQ(j["outcome"]["text"], nasty);
  EXPECT_EQ(j["events"][0]["vessel"], nasty);
  EXPECT_EQ(j["tracks"][0]["vessel"], nasty);
  EXPECT_EQ(j["focus"], nasty);
  EXPECT_EQ(j["huds"][0]["vessel"], nasty);
  // at its place, and the module's 0xBBGGRR yellow as a page colour
  EXPECT_EQ(j["huds"][0]["texts"][0], json::array({5, 7, "#ffff66", nasty}));

  // the page closes exactly its own style and script blocks, and escapes the title
  const std::string page = outputs::ReportHtml(in);
  EXPECT_EQ(Count(page, "</script>") + Count(page, "</SCRIPT>"), 2u);
  EXPECT_EQ(Count(page, "</style>"), 1u);
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;&quot;c&quot; "), std::string::npos);
  EXPECT_EQ(page.find("{{"), std::string::npos) << "a slot left unfilled";
}

TEST(Report, NumbersComeBackToTheirStep) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> alt = {125000.04, 124999.96, -3.25, nan, -3.05, inf, 0.0, 1e300, 7.0};
  std::vector<double> t;
  for (std::size_t i = 0; i < alt.size(); ++i) t.push_back(0.1 * static_cast<double>(i));
  outputs::ReportInput in;
  in.tracks.push_back(Track("Probe", t, alt, 2.5));
  host::Event e;
  e.t = 2;
  e.event = "touchdown";
  e.vessel = "Probe";
  e.near_body = true;
  e.alt = nan;
  e.Add("vspeed", -inf);
  AddEvent(in, e);

  json j = json::parse(outputs::ReportData(in));
  const json& alt_column = j["tracks"][0]["columns"]["alt"];
  const std::vector<double> got = Decode(alt_column["v"], j["steps"]["alt"]);
  ASSERT_EQ(got.size(), alt.size());
  for (std::size_t i = 0; i < alt.size(); ++i) {
    if (!std::isfinite(alt[i]) || std::fabs(alt[i]) > 1e12)
      EXPECT_TRUE(std::isnan(got[i])) << i << ": JSON has no NaN or infinity: null";
    else
      EXPECT_NEAR(got[i], alt[i], j["steps"]["alt"].get<double>() / 2 + 1e-9) << i;
  }
  const std::vector<double> times = Decode(alt_column["t"], j["steps"]["t"]);
  ASSERT_EQ(times.size(), alt.size());
  EXPECT_NEAR(times.back(), 0.8, 1e-9);
  // a column with the same times names the first that had them
  EXPECT_EQ(j["tracks"][0]["columns"]["mass"]["t"], "alt");

  EXPECT_TRUE(j["events"][0]["alt"].is_null());
  EXPECT_TRUE(j["events"][0]["vspeed"].is_null());
  in.tracks[0] = Track("Probe", t, alt, 0);
  j = json::parse(outputs::ReportData(in));
  // a column that is 0 throughout is left out; the page reads it as zeros from first to last
  EXPECT_FALSE(j["tracks"][0]["columns"].contains("drag"));
  EXPECT_EQ(j["tracks"][0]["first"], 0);
  EXPECT_NEAR(j["tracks"][0]["last"].get<double>(), 0.8, 1e-12);
}

TEST(Report, EmptyRunStillGivesAPage) {
  outputs::ReportInput in;
  in.scenario = "nothing";
  json j = json::parse(outputs::ReportData(in));
  EXPECT_TRUE(j["tracks"].empty());
  EXPECT_TRUE(j["events"].empty());
  EXPECT_TRUE(j["huds"].empty());
  EXPECT_EQ(j["summary"], "");
  EXPECT_TRUE(j["outcome"].is_null());
  const std::string page = outputs::ReportHtml(in);
  EXPECT_NE(page.find("id=\"quarn-data\""), std::string::npos);
  EXPECT_NE(page.find("uPlot"), std::string::npos) << "the chart library is inline";
}

constexpr std::size_t kMaxPoints = 2 * outputs::SeriesReducer::kBuckets + 2;

bool InTimeOrder(const std::vector<outputs::SeriesPoint>& points) {
  for (std::size_t i = 1; i < points.size(); ++i)
    if (!(points[i].t > points[i - 1].t)) return false;
  return true;
}

// A day at 0.1 s: a slow wave with one spike up, one down and a gap, each a single sample.
TEST(Series, ALongRunKeepsItsPeaksInBoundedPoints) {
  const std::size_t n = 864000;
  const std::size_t up = 123457, down = 700001, gap = 400003;
  outputs::SeriesReducer series;
  double top = -1e300, bottom = 1e300;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = 0.1 * static_cast<double>(i);
    double v = 100 * std::sin(t / 900);
    if (i == up) v = 5000;
    if (i == down) v = -7000;
    if (i == gap) v = std::numeric_limits<double>::quiet_NaN();
    series.Add(t, v);
    if (std::isfinite(v)) top = std::max(top, v), bottom = std::min(bottom, v);
  }
  std::vector<outputs::SeriesPoint> points;
  series.AppendPoints(points);
  EXPECT_LE(points.size(), kMaxPoints + 1);
  EXPECT_GE(points.size(), outputs::SeriesReducer::kBuckets) << "as many points as the page can use";
  ASSERT_TRUE(InTimeOrder(points));
  EXPECT_EQ(points.front().t, 0.0);
  EXPECT_DOUBLE_EQ(points.back().t, 0.1 * static_cast<double>(n - 1));
  auto has = [&](std::size_t i, double v) {
    for (const outputs::SeriesPoint& p : points)
      if (std::fabs(p.t - 0.1 * static_cast<double>(i)) < 1e-9) return std::isnan(v) ? std::isnan(p.v) : p.v == v;
    return false;
  };
  EXPECT_TRUE(has(up, top));
  EXPECT_TRUE(has(down, bottom));
  EXPECT_TRUE(has(gap, std::numeric_limits<double>::quiet_NaN())) << "a gap stays a gap";
  // between the spikes the wave keeps its own extremes: +-100 within a bucket's width
  double wave_top = -1e300;
  for (const outputs::SeriesPoint& p : points)
    if (std::isfinite(p.v) && p.v < 1000) wave_top = std::max(wave_top, p.v);
  EXPECT_NEAR(wave_top, 100, 1e-6);
}

TEST(Series, AShortRunIsKeptWhole) {
  outputs::SeriesReducer series;
  const std::size_t n = 2 * outputs::SeriesReducer::kBuckets;
  for (std::size_t i = 0; i < n; ++i) series.Add(0.1 * static_cast<double>(i), static_cast<double>(i % 7));
  std::vector<outputs::SeriesPoint> points;
  series.AppendPoints(points);
  ASSERT_EQ(points.size(), n);
  for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(points[i].v, static_cast<double>(i % 7)) << i;
}

// A long run of one vessel with one event in the middle: every sample of the minute before it
// and the seconds after it is there, the rest reduced.
TEST(ReportRecorder, EveryEventKeepsTheSamplesAroundIt) {
  const double interval = 0.1;
  outputs::ReportRecorder recorder(interval);
  host::World world({"", "", 61270.5});  // the recorder takes only what it is handed
  host::Vessel probe;
  probe.name = "Probe";
  probe.class_name = "QUARN/test";
  outputs::TelemetryValues values{};
  const std::size_t alt = outputs::TelemetryColumn("alt");
  const std::size_t n = 200000, event_at = 150000;
  for (std::size_t i = 0; i < n; ++i) {
    const double t = interval * static_cast<double>(i);
    if (i == event_at) {
      host::Event e;
      e.t = t - 0.05;  // during the step before this sample
      e.event = "touchdown";
      e.vessel = "Probe";
      recorder.OnEvent(world, e);
    }
    recorder.BeginSample(t);
    values[alt] = std::fmod(static_cast<double>(i) * 7.3, 11.0);  // no two neighbours alike
    recorder.Add(probe, values);
  }
  outputs::ReportInput in;
  recorder.Fill(in);
  ASSERT_EQ(in.tracks.size(), 1u);
  EXPECT_EQ(in.samples, n);
  const std::vector<outputs::SeriesPoint>& points = in.tracks[0].columns[0];
  ASSERT_TRUE(InTimeOrder(points));
  EXPECT_LE(points.size(), kMaxPoints + outputs::ReportRecorder::kDetailRows);
  const double te = interval * static_cast<double>(event_at) - 0.05;
  std::size_t around = 0;
  for (const outputs::SeriesPoint& p : points)
    if (p.t >= te - outputs::ReportRecorder::kDetailBefore && p.t <= te + outputs::ReportRecorder::kDetailAfter)
      ++around;
  EXPECT_EQ(around, static_cast<std::size_t>(
                        (outputs::ReportRecorder::kDetailBefore + outputs::ReportRecorder::kDetailAfter) / interval));
  EXPECT_NE(in.events.find("\"touchdown\""), std::string::npos);
}

// Step times drift from the grid by rounding: a time a little short of a grid point reaches it,
// and the next step does not take that point again.
TEST(SampleClock, EachGridPointOnceWhateverTheRounding) {
  outputs::SampleClock clock(0.1);
  EXPECT_TRUE(clock.Due(0));
  EXPECT_FALSE(clock.Due(0.05));
  EXPECT_TRUE(clock.Due(0.1 - 5e-7));
  EXPECT_FALSE(clock.Due(0.11 - 5e-7)) << "the point at 0.1 s was taken already";
  EXPECT_FALSE(clock.Due(0.2 - 2e-6)) << "short by more than the rounding";
  EXPECT_TRUE(clock.Due(0.2 + 0.01 - 2e-6)) << "the first boundary after it";
  EXPECT_TRUE(clock.Due(0.75)) << "a long step: the point reached";
  EXPECT_FALSE(clock.Due(0.79));
  EXPECT_TRUE(clock.Due(0.8));
}

}  // namespace
