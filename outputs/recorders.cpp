/*
 * Holds two flight observers. One appends each event as a JSON line to events.jsonl and, at sample
 * times, flushes at most every 500 ms. The other reads the telemetry of every vessel with an
 * interface at each sample, passes it to an optional file and report, and keeps the readings for
 * lookups at that same sample time.
 */
#include "recorders.h"

#include "math3.h"

namespace outputs {

namespace {

constexpr auto kFollowInterval = std::chrono::milliseconds(500);

}  // namespace

void EventFileRecorder::OnEvent(host::World&, const host::Event& e) {
  host::AppendEventJson(file_.Buffer(), e);
  file_.Buffer() += '\n';
  file_.Written();
}

void EventFileRecorder::OnSample(host::World&) {
  // With nothing waiting to be written, the clock is not read.
  if (file_.Buffer().empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - flushed_ < kFollowInterval) return;
  file_.Flush();
  flushed_ = now;
}

void TelemetrySampler::OnSample(host::World& world) {
  const double t = world.SimTime();
  if (report_) report_->BeginSample(t);
  t_ = t;
  std::size_t used = 0;
  for (std::size_t i = 0; i < world.VesselCount(); ++i) {
    host::Vessel* v = world.VesselByIndex(i);
    if (!v || !v->iface) continue;
    // Read entries are reused from sample to sample. The vector grows only when more vessels are
    // read than before, and it is cut back after the loop.
    if (used == read_.size()) read_.emplace_back();
    Read& r = read_[used++];
    r.slot = v->slot;
    r.generation = v->generation;
    ReadTelemetry(*v, r.values);
    if (file_) file_->Row(t, v->name, r.values);
    if (report_) report_->Add(*v, r.values);
  }
  read_.resize(used);
}

const TelemetryValues* TelemetrySampler::Reading(const host::Vessel& v, double t) const {
  // Exact bit comparison, so a reading serves only lookups at the very time it was sampled.
  if (!host::SameBits(t, t_)) return nullptr;
  for (const Read& r : read_)
    if (r.slot == v.slot && r.generation == v.generation) return &r.values;
  return nullptr;
}

}  // namespace outputs
