/*
 * Gathers what report.html plots while the run flies. BeginSample opens each sample, and one Add
 * per vessel feeds the vessel's current track: a reducer per plotted quantity and a ring of the
 * latest rows. A vessel's event copies the ring's last minute into the track's detail and keeps
 * detail going for ten more seconds. Fill merges the reduced points and the detail for the page.
 */
#include "report_recorder.h"

#include <algorithm>
#include <cmath>

namespace outputs {

// The ring holds a minute of samples plus one, 601 rows at 0.1 s, and never more rows than the
// detail can take.
ReportRecorder::ReportRecorder(double sample_interval)
    : interval_(sample_interval),
      ring_size_(std::min(kDetailRows, static_cast<std::size_t>(std::ceil(kDetailBefore / sample_interval)) + 1)) {
  events_.reserve(1 << 16);
  const std::vector<std::string>& plotted = PlottedColumns();
  for (std::size_t p = 0; p < kPlottedCount; ++p) from_[p] = TelemetryColumn(plotted[p]);
}

void ReportRecorder::OnEvent(host::World&, const host::Event& e) {
  if (!events_.empty()) events_ += ',';
  host::AppendEventJson(events_, e);
  // Every event is sent to the page, but config and warning events and those with no vessel ask
  // for no detail.
  if (e.event == "config" || e.event == "warning" || e.vessel.empty()) return;
  // the vessel's current track: the last one under its name, if it has the latest sample
  for (auto it = tracks_.rbegin(); it != tracks_.rend(); ++it)
    if (it->vessel == e.vessel) {
      // samples_ counts BeginSample calls, so this test means the track took the current sample;
      // only the vessel's newest track is checked.
      if (it->last_sample + 1 == samples_) return MarkEvent(*it, e.t);
      break;
    }
  // Otherwise the event waits for a track to start in the next sample, and it is dropped after
  // that one sample.
  pending_.emplace_back(e.vessel, e.t);
}

void ReportRecorder::BeginSample(double t) {
  ++samples_;
  t_ = t;
  due_.swap(pending_);
  pending_.clear();
}

void ReportRecorder::Keep(Track& track, const Row& row) {
  // Only rows later than the last kept one go in, so overlapping windows add no row twice and
  // detail stays in time order.
  if (track.detail.size() < kDetailRows && (track.detail.empty() || row.t > track.detail.back().t))
    track.detail.push_back(row);
}

void ReportRecorder::MarkEvent(Track& track, double t) {
  // the samples of the minute before, oldest first, then those to come
  const std::size_t n = track.ring.size();
  for (std::size_t i = 0; i < n; ++i) {
    const Row& row = track.ring[(track.ring_at + i) % n];
    if (row.t >= t - kDetailBefore) Keep(track, row);
  }
  track.detail_until = std::max(track.detail_until, t + kDetailAfter);
}

void ReportRecorder::Add(const host::Vessel& vessel, const TelemetryValues& values) {
  // BeginSample must be called first; this is the 0-based index of the current sample.
  const std::size_t sample = samples_ - 1;
  // a vessel's samples continue its track; a name seen again after a gap starts a new one
  auto track = std::find_if(tracks_.rbegin(), tracks_.rend(),
                            [&](const Track& k) { return k.vessel == vessel.name && k.last_sample + 1 == sample; });
  if (track == tracks_.rend()) {
    tracks_.emplace_back();
    tracks_.back().vessel = vessel.name;
    tracks_.back().class_name = vessel.class_name;
    tracks_.back().first = t_;
    tracks_.back().ring.reserve(ring_size_);
    track = tracks_.rbegin();
    // A new track has an empty ring, so its queued events bring only the seconds after them.
    for (const auto& [name, t] : due_)
      if (name == vessel.name) track->detail_until = std::max(track->detail_until, t + kDetailAfter);
  }
  Track& k = *track;
  k.last_sample = sample;
  k.last = t_;

  Row row{t_, {}};
  for (std::size_t p = 0; p < kPlottedCount; ++p) row.v[p] = values[from_[p]];
  for (std::size_t p = 0; p < kPlottedCount; ++p) k.series[p].Add(t_, row.v[p]);

  if (k.ring.size() < ring_size_) {
    k.ring.push_back(row);
  } else {
    k.ring[k.ring_at] = row;
    k.ring_at = (k.ring_at + 1) % ring_size_;
  }
  if (t_ <= k.detail_until) Keep(k, row);
}

void ReportRecorder::Fill(ReportInput& in) const {
  in.sample_interval = interval_;
  in.samples = samples_;
  in.events = events_;
  in.tracks.clear();
  for (const Track& k : tracks_) {
    ReportTrack out{k.vessel, k.class_name, k.first, k.last, {}};
    for (std::size_t p = 0; p < kPlottedCount; ++p) {
      std::vector<SeriesPoint> reduced;
      k.series[p].AppendPoints(reduced);
      // the reduced points and the detail, merged in time order, each time once
      std::vector<SeriesPoint> points;
      points.reserve(reduced.size() + k.detail.size());
      auto r = reduced.begin();
      for (const Row& row : k.detail) {
        // Reduced times 0, 5 and 10 with detail rows at 4.9 and 5 give 0, 4.9, 5, 10, where the
        // detail row replaces the reduced point at 5.
        for (; r != reduced.end() && r->t < row.t; ++r) points.push_back(*r);
        if (r != reduced.end() && r->t == row.t) ++r;
        points.push_back({row.t, row.v[p]});
      }
      points.insert(points.end(), r, reduced.end());
      out.columns.push_back(std::move(points));
    }
    in.tracks.push_back(std::move(out));
  }
}

}  // namespace outputs
