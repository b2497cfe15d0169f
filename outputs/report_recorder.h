// What report.html shows of a run, gathered as it flies in bounded memory: every event, and
// each vessel's plotted quantities reduced (see series.h), at full resolution around the
// vessel's own events (the minute before and a few seconds after each).
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "events.h"
#include "flight_observer.h"
#include "report.h"
#include "series.h"
#include "telemetry.h"

namespace outputs {

constexpr std::size_t kPlottedCount = 16;  // PlottedColumns().size()

class ReportRecorder : public FlightObserver {
 public:
  static constexpr double kDetailBefore = 60;       // s of full resolution before an event
  static constexpr double kDetailAfter = 10;        // s after it
  static constexpr std::size_t kDetailRows = 4096;  // samples at full resolution per track, at most

  explicit ReportRecorder(double sample_interval);

  void OnEvent(host::World& world, const host::Event& e) override;
  // A new sample time, then each vessel's values at it.
  void BeginSample(double t);
  void Add(const host::Vessel& vessel, const TelemetryValues& values);

  // Fills the events, tracks and sample figures of the page's input.
  void Fill(ReportInput& in) const;

 private:
  struct Row {
    double t;
    std::array<double, kPlottedCount> v;
  };
  struct Track {
    std::string vessel, class_name;
    std::size_t last_sample = 0;
    double first = 0, last = 0;
    std::array<SeriesReducer, kPlottedCount> series;
    std::vector<Row> ring;  // the latest samples, oldest at ring_at
    std::size_t ring_at = 0;
    std::vector<Row> detail;  // full resolution around events, in time order
    double detail_until = -1;
  };
  void MarkEvent(Track& track, double t);
  static void Keep(Track& track, const Row& row);

  double interval_;
  std::size_t ring_size_;
  std::size_t samples_ = 0;
  double t_ = 0;
  std::string events_;
  std::vector<Track> tracks_;
  std::array<std::size_t, kPlottedCount> from_{};  // the telemetry column of each plotted one
  // events of vessels that had no track yet (made in the step): marked when their track starts
  std::vector<std::pair<std::string, double>> pending_, due_;
};

}  // namespace outputs
