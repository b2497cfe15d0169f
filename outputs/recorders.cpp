#include "recorders.h"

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
  if (file_.Buffer().empty()) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - flushed_ < kFollowInterval) return;
  file_.Flush();
  flushed_ = now;
}

void TelemetrySampler::OnSample(host::World& world) {
  const double t = world.SimTime();
  if (report_) report_->BeginSample(t);
  for (std::size_t i = 0; i < world.VesselCount(); ++i) {
    host::Vessel* v = world.VesselByIndex(i);
    if (!v || !v->iface) continue;
    ReadTelemetry(*v, values_);
    if (file_) file_->Row(t, v->name, values_);
    if (report_) report_->Add(*v, values_);
  }
}

}  // namespace outputs
