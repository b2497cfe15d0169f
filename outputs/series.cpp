/*
 * Reduces a stream of samples to a bounded list of buckets, each covering width_ consecutive
 * samples. A bucket keeps its lowest and highest finite values with their times, and the time of
 * its first non-finite value. When every bucket is full, neighbours merge in pairs and the width
 * doubles, so memory stays fixed however long the run. AppendPoints turns the buckets into
 * time-ordered points, framed by the first and last samples.
 */
#include "series.h"

#include <algorithm>
#include <cmath>

namespace outputs {

void SeriesReducer::Merge(Bucket& a, const Bucket& b) {
  if (b.any) {
    // The comparisons are strict, so on a tie a's point stays, which is the earlier one, since a
    // precedes b.
    if (!a.any || b.lo.v < a.lo.v) a.lo = b.lo;
    if (!a.any || b.hi.v > a.hi.v) a.hi = b.hi;
    a.any = true;
  }
  if (b.gap && !a.gap) {
    a.gap = true;
    a.gap_t = b.gap_t;
  }
}

void SeriesReducer::Add(double t, double v) {
  if (buckets_.empty()) buckets_.reserve(kBuckets);
  if (buckets_.empty() || in_last_ == width_) {
    if (buckets_.size() == kBuckets) {
      // every bucket is full: pairs become one, twice as wide
      for (std::size_t i = 0; i < kBuckets / 2; ++i) {
        Bucket merged = buckets_[2 * i];
        Merge(merged, buckets_[2 * i + 1]);
        buckets_[i] = merged;
      }
      buckets_.resize(kBuckets / 2);
      width_ *= 2;
    }
    buckets_.emplace_back();
    in_last_ = 0;
  }
  Bucket& b = buckets_.back();
  if (std::isfinite(v)) {
    if (!b.any) {
      b.lo = b.hi = {t, v};
      b.any = true;
    } else if (v < b.lo.v) {
      b.lo = {t, v};
    } else if (v > b.hi.v) {
      b.hi = {t, v};
    }
  } else if (!b.gap) {
    b.gap = true;
    b.gap_t = t;
  }
  ++in_last_;
  if (samples_ == 0) first_ = {t, v};
  last_ = {t, v};
  ++samples_;
}

void SeriesReducer::AppendPoints(std::vector<SeriesPoint>& out) const {
  if (samples_ == 0) return;
  const std::size_t start = out.size();
  out.push_back(first_);
  for (const Bucket& b : buckets_) {
    SeriesPoint p[3];
    int n = 0;
    if (b.any) {
      p[n++] = b.lo;
      if (b.hi.t != b.lo.t) p[n++] = b.hi;
    }
    // The NaN point marks where the plotted line breaks.
    if (b.gap) p[n++] = {b.gap_t, NAN};
    std::sort(p, p + n, [](const SeriesPoint& x, const SeriesPoint& y) { return x.t < y.t; });
    out.insert(out.end(), p, p + n);
  }
  out.push_back(last_);
  // the first and last samples are also some bucket's: keep each time once
  auto end = std::unique(out.begin() + static_cast<std::ptrdiff_t>(start), out.end(),
                         [](const SeriesPoint& a, const SeriesPoint& b) { return a.t == b.t; });
  out.erase(end, out.end());
}

}  // namespace outputs
