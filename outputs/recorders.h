// Observers of a flight (flight_observer.h) that record what the files of a run hold: each
// records one thing, so that a caller picks the outputs it needs.
#pragma once

#include <vector>

#include <chrono>
#include <string>

#include "flight_observer.h"
#include "output_file.h"
#include "report_recorder.h"
#include "telemetry.h"

namespace outputs {

// events.jsonl: one JSON object a line. Written in blocks, and at least every half second of
// wall-clock time while anything waits, so that a run can be followed.
class EventFileRecorder : public FlightObserver {
 public:
  explicit EventFileRecorder(std::string path) : file_(std::move(path)) {}
  void OnEvent(host::World& world, const host::Event& e) override;
  void OnSample(host::World& world) override;
  void Finish() { file_.Finish(); }

 private:
  OutputFile file_;
  std::chrono::steady_clock::time_point flushed_ = std::chrono::steady_clock::now();
};

// Reads every vessel's telemetry once a sample and hands it to the file and the report, either
// of which may be absent (the report recorder also observes the events itself).
class TelemetrySampler : public FlightObserver {
 public:
  TelemetrySampler(TelemetryFile* file, ReportRecorder* report) : file_(file), report_(report) {}
  void OnSample(host::World& world) override;
  // What this sample read of a vessel at time t, for the outputs sampled after it at the same
  // moment; null if it read none then.
  const TelemetryValues* Reading(const host::Vessel& v, double t) const;

 private:
  struct Read {
    unsigned slot, generation;
    TelemetryValues values;
  };
  TelemetryFile* file_;
  ReportRecorder* report_;
  double t_ = 0;
  std::vector<Read> read_;
};

}  // namespace outputs
