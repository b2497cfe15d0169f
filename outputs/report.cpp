/*
 * Builds report.html from a run's ReportInput. ReportData writes the run as one JSON block, with
 * each plotted quantity delta-coded in whole steps, and WithSlots fills that block, the title, the
 * style and the script into the page template. HudKeeper, driven by OnSample, keeps the latest
 * head-up display of each vessel that held the focus. ReportHtml joins the page into one string,
 * while WriteReportHtml hands the filled pieces to the file writer without joining them.
 */
#include "report.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>

#include "hud_text.h"
#include "output_file.h"
#include "page.h"
#include "report_assets.h"

namespace outputs {

namespace {

// The step each plotted quantity is shown at. Smaller steps would only make the page bigger:
// a value is sent as the whole number of steps it changed by since the previous point, which
// is short for smooth data and 0 where it holds.
struct Plotted {
  const char* name;
  double step;
};
// The order here is the order of ReportTrack::columns and PlottedColumns, so a track's column c is
// named and scaled by entry c.
constexpr Plotted kPlotted[] = {
    {"alt", 0.1},    {"airspeed", 0.1}, {"vspeed", 0.01}, {"mass", 0.1},   {"propellant", 0.01}, {"drag", 1.0},
    {"thr0", 0.001}, {"thr1", 0.001},   {"thr2", 0.001},  {"mach", 0.001}, {"dynp", 1.0},        {"gload", 0.001},
    {"pitch", 0.1},  {"bank", 0.1},     {"heading", 0.1}, {"aoa", 0.1},
};

// to_chars cannot run out of room: 24 characters hold any long long with its sign, which needs at
// most 20.
void AppendInteger(std::string& out, long long n) {
  char buf[24];
  out.append(buf, std::to_chars(buf, buf + sizeof buf, n).ptr);
}

// Values as whole steps, each the change since the last finite value; a value that is not
// finite, or too large to count in steps, is null.
template <class Get>
void AppendSteps(std::string& out, const std::vector<SeriesPoint>& points, double step, Get get) {
  out += '[';
  // last is the count of the last finite value, so a null neither resets nor breaks the chain:
  // with step 0.1, the values 100.0, 100.2, NaN, 100.3 are sent as [1000,2,null,1], and the first
  // finite value is absolute.
  long long last = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    if (i) out += ',';
    double q = get(points[i]) / step;
    // The 1e15 limit keeps llround and the difference n - last within long long.
    if (!std::isfinite(q) || std::fabs(q) > 1e15) {
      out += "null";
      continue;
    }
    long long n = std::llround(q);
    AppendInteger(out, n - last);
    last = n;
  }
  out += ']';
}

// An empty column counts as all zero and is left out, while a column with any non-finite value is
// always sent, so its gaps show.
bool AllZero(const std::vector<SeriesPoint>& points, double step) {
  return std::all_of(points.begin(), points.end(),
                     [&](const SeriesPoint& p) { return std::isfinite(p.v) && std::llround(p.v / step) == 0; });
}

bool SameTimes(const std::vector<SeriesPoint>& a, const std::vector<SeriesPoint>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](const SeriesPoint& x, const SeriesPoint& y) { return x.t == y.t; });
}

}  // namespace

const std::vector<std::string>& PlottedColumns() {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> n;
    for (const Plotted& p : kPlotted) n.push_back(p.name);
    return n;
  }();
  return names;
}

void HudKeeper::SampleDue(host::World& world) {
  // Due advances the clock only when it returns true, so calls between grid points change nothing.
  if (clock_.Due(world.SimTime())) Sample(world);
}

void HudKeeper::Sample(host::World& world) {
  host::Vessel* focus = world.Focus();
  // No focus, or a display that drew nothing, leaves the vessel's last shot as it was.
  if (!focus) return;
  std::vector<host::HudText> texts = world.DrawHud(*focus);
  if (texts.empty()) return;
  auto shot = std::find_if(shots_.begin(), shots_.end(), [&](const HudShot& s) { return s.vessel == focus->name; });
  // A vessel's first shot is appended, which keeps Shots in first-drawn order; later shots replace
  // its time and texts in place.
  if (shot == shots_.end()) shot = shots_.insert(shots_.end(), HudShot{focus->name, 0, {}});
  shot->t = world.SimTime();
  shot->texts = std::move(texts);
}

std::string ReportData(const ReportInput& in) {
  std::string out;
  std::size_t points = 0;
  for (const ReportTrack& k : in.tracks)
    for (const auto& c : k.columns) points += c.size();
  // This only sets capacity: about 12 characters per point is a guess, and a wrong guess costs
  // reallocations, not output.
  out.reserve(in.events.size() + 12 * points + 4096);
  out += "{\"scenario\":";
  host::AppendJsonString(out, in.scenario);
  out += ",\"end\":";
  host::AppendJsonNumber(out, in.end_time);
  out += ",\"stopped\":";
  host::AppendJsonString(out, in.stopped);
  out += ",\"summary\":";
  host::AppendJsonString(out, in.summary);
  out += ",\"outcome\":";
  // outcome is already a JSON object, so it goes in unquoted.
  out += in.outcome.empty() ? "null" : in.outcome;
  out += ",\"moments\":";
  AppendMomentsJson(out, in.moments);
  out += ",\"peaks\":{";
  for (std::size_t i = 0; i < in.peaks.size(); ++i) {
    const ReportPeak& p = in.peaks[i];
    out += i ? "," : "";
    host::AppendJsonString(out, p.name);
    out += ":{\"value\":";
    host::AppendJsonNumber(out, p.value);
    out += ",\"vessel\":";
    host::AppendJsonString(out, p.when.vessel);
    // Each peak's moment adds its time, altitude and speed as keys beside value and vessel.
    for (const auto& [key, v] :
         {std::pair{"t", p.when.t}, std::pair{"alt", p.when.alt}, std::pair{"speed", p.when.speed}}) {
      out += ",\"";
      out += key;
      out += "\":";
      host::AppendJsonNumber(out, v);
    }
    out += '}';
  }
  out += '}';
  out += ",\"interval\":";
  host::AppendJsonNumber(out, in.sample_interval);
  out += ",\"samples\":";
  AppendInteger(out, static_cast<long long>(in.samples));

  // steps gives the reader the factor for each sent count: t for every time list, then one per
  // plotted column.
  out += ",\"steps\":{\"t\":";
  host::AppendJsonNumber(out, in.time_step);
  for (const Plotted& c : kPlotted) {
    out += ',';
    host::AppendJsonString(out, c.name);
    out += ':';
    host::AppendJsonNumber(out, c.step);
  }

  // tracks: each plotted column as its own points, times and values in steps; a column that
  // is 0 throughout is left out, and one with the same times as an earlier column names it
  out += "},\"tracks\":[";
  for (std::size_t k = 0; k < in.tracks.size(); ++k) {
    const ReportTrack& track = in.tracks[k];
    if (k) out += ',';
    out += "{\"vessel\":";
    host::AppendJsonString(out, track.vessel);
    out += ",\"class\":";
    host::AppendJsonString(out, track.class_name);
    out += ",\"first\":";
    host::AppendJsonNumber(out, track.first);
    out += ",\"last\":";
    host::AppendJsonNumber(out, track.last);
    out += ",\"columns\":{";
    bool first = true;
    std::vector<std::size_t> sent;
    // A track with fewer columns than kPlotted sends only the ones it has.
    for (std::size_t c = 0; c < std::size(kPlotted) && c < track.columns.size(); ++c) {
      const std::vector<SeriesPoint>& points = track.columns[c];
      if (AllZero(points, kPlotted[c].step)) continue;
      out += first ? "" : ",";
      first = false;
      host::AppendJsonString(out, kPlotted[c].name);
      out += ":{\"t\":";
      // sent holds only columns that wrote their own times, so a reference always names a real
      // time list, never another reference.
      auto same =
          std::find_if(sent.begin(), sent.end(), [&](std::size_t s) { return SameTimes(track.columns[s], points); });
      if (same != sent.end()) {
        host::AppendJsonString(out, kPlotted[*same].name);
      } else {
        // Times are sent as counts of time_step: with 0.01 s and samples at 0.1, 0.2 and 0.3 s
        // this writes [10,10,10].
        AppendSteps(out, points, in.time_step, [](const SeriesPoint& p) { return p.t; });
        sent.push_back(c);
      }
      out += ",\"v\":";
      AppendSteps(out, points, kPlotted[c].step, [](const SeriesPoint& p) { return p.v; });
      out += '}';
    }
    out += "}}";
  }

  out += "],\"events\":[";
  out += in.events;
  out += "],\"focus\":";
  host::AppendJsonString(out, in.focus);
  out += ",\"huds\":[";
  for (std::size_t k = 0; k < in.huds.size(); ++k) {
    const HudShot& shot = in.huds[k];
    out += k ? ",{\"vessel\":" : "{\"vessel\":";
    host::AppendJsonString(out, shot.vessel);
    out += ",\"t\":";
    host::AppendJsonNumber(out, shot.t);
    out += ",\"texts\":[";
    for (std::size_t i = 0; i < shot.texts.size(); ++i) {
      const host::HudText& h = shot.texts[i];
      char head[64];
      // Each text is written as [x,y,"#rrggbb",text], with a comma before every text after the
      // first.
      std::snprintf(head, sizeof head, "%s[%d,%d,\"#%06x\",", i ? "," : "", h.x, h.y, HudRgb(h.colour));
      out += head;
      host::AppendJsonString(out, h.text);
      out += ']';
    }
    out += "]}";
  }
  out += "]}";

  return ScriptSafe(std::move(out));
}

namespace {

// The page's slots filled for `use`.
template <typename Use>
auto WithSlots(const ReportInput& in, Use use) {
  // The slots only view title and data, which live until use returns, so nothing built from the
  // slots may outlive use.
  const std::string title = HtmlText(in.scenario), data = ReportData(in);
  const std::map<std::string_view, std::string_view> slots = {
      {"TITLE", title},
      {"STYLE", kReportStyle},
      {"DATA", data},
      {"SCRIPT", kReportScript},
  };
  return use(slots);
}

}  // namespace

std::string ReportHtml(const ReportInput& in) {
  return WithSlots(in, [](const auto& slots) { return FillSlots(kReportPage, slots); });
}

void WriteReportHtml(const std::string& path, const ReportInput& in) {
  // The slots are the same, but the file is written piece by piece, so the page is never held as
  // one string.
  WithSlots(in, [&](const auto& slots) { WriteTextFile(path, SlotPieces(kReportPage, slots)); });
}

}  // namespace outputs
