// report.html: one self-contained page that shows a run (timeline, charts, head-up display),
// with the chart library and the run's data inline so that it opens from disk offline.
#pragma once

#include <string>
#include <vector>

#include "events.h"
#include "flight_observer.h"
#include "moment.h"
#include "sample_clock.h"
#include "series.h"
#include "world.h"

namespace outputs {

// What a vessel showed on its head-up display at a moment.
struct HudShot {
  std::string vessel;
  double t = 0;  // s since the start
  std::vector<host::HudText> texts;
};

// The last display each vessel drew while it had the focus, so that a vessel that handed the
// focus on (the bus, after the release) is still shown.
class HudKeeper : public FlightObserver {
 public:
  static constexpr double kInterval = 1.0;  // s between looks

  void OnSample(host::World& world) override { SampleDue(world); }
  // Looks at the focus vessel's display if a look is due at the world's time.
  void SampleDue(host::World& world);
  // Looks now, whatever the time: the run's last moment.
  void Sample(host::World& world);
  // In the order the vessels first drew something; vessels that drew nothing are left out.
  const std::vector<HudShot>& Shots() const { return shots_; }

 private:
  std::vector<HudShot> shots_;
  SampleClock clock_{kInterval};
};

// The quantities the page plots, telemetry columns (telemetry.h), in its order: alt, airspeed,
// vspeed, mass, propellant, drag, thr0, thr1, thr2, mach, dynp, gload, pitch, bank, heading, aoa.
const std::vector<std::string>& PlottedColumns();

// One vessel's plotted quantities while it flew under one name.
struct ReportTrack {
  std::string vessel, class_name;
  double first = 0, last = 0;                     // s, its first and last sample
  std::vector<std::vector<SeriesPoint>> columns;  // as PlottedColumns(), each in time order
};

// The largest value of a load over every step of the run, and where it was; the plotted lines,
// sampled, may top out lower.
struct ReportPeak {
  std::string name;  // "drag" (N), "deceleration" (m/s^2)
  double value = 0;  // 0: none
  Moment when;
};

struct ReportInput {
  std::string scenario;         // its name, the page's title
  double end_time = 0;          // s since the start
  std::string stopped;          // what stopped the run before its end ("SIGINT (Ctrl-C)"), or empty
  std::string summary;          // shown preformatted when not empty
  std::string outcome;          // against the scenario's goal, one JSON object; empty: none
  std::vector<Moment> moments;  // the flight's moments in words, in time order
  std::vector<ReportPeak> peaks;
  double sample_interval = 0.1;  // s between telemetry samples
  std::size_t samples = 0;       // telemetry sample times of the run
  double time_step = 0.01;       // s, the resolution times are sent at
  std::string events;            // every event as a JSON object, separated by commas
  std::vector<ReportTrack> tracks;
  std::string focus;          // the vessel with the focus at the end, empty for none
  std::vector<HudShot> huds;  // as HudKeeper keeps them
};

// The data block of the page: one JSON object in which no '<' appears, so that nothing in
// it (a vessel named "</script>", say) can end the block it sits in.
std::string ReportData(const ReportInput& in);

// The whole page.
std::string ReportHtml(const ReportInput& in);
// The page written to path as it is assembled, without joining it first. Throws HostError (73).
void WriteReportHtml(const std::string& path, const ReportInput& in);

}  // namespace outputs
