// A plotted quantity reduced for a page that stays small however long the run: the lowest and
// highest value of each stretch of samples, so that peaks survive whatever is dropped.
#pragma once

#include <cstddef>
#include <vector>

namespace outputs {

struct SeriesPoint {
  double t;  // s since the start
  double v;  // not finite: a gap
};

// Takes samples in time order and keeps at most 2 × kBuckets + 2 of them (and one more a
// stretch for a gap). Up to 2 × kBuckets samples are kept whole; beyond that the samples fall
// into kBuckets / 2 to kBuckets stretches of equal count (twice as long each time they fill),
// and each stretch keeps its lowest and highest value and its first gap. The first and the
// last sample are always kept.
class SeriesReducer {
 public:
  static constexpr std::size_t kBuckets = 1024;  // 2 points a pixel of a wide chart

  void Add(double t, double v);
  // The kept points in time order, appended.
  void AppendPoints(std::vector<SeriesPoint>& out) const;
  std::size_t Samples() const { return samples_; }

 private:
  struct Bucket {
    SeriesPoint lo{0, 0}, hi{0, 0};
    bool any = false;  // lo and hi hold a finite value
    bool gap = false;
    double gap_t = 0;  // the first non-finite sample
  };
  static void Merge(Bucket& a, const Bucket& b);

  std::vector<Bucket> buckets_;
  std::size_t width_ = 1;    // samples per bucket
  std::size_t in_last_ = 0;  // samples in the last bucket
  std::size_t samples_ = 0;
  SeriesPoint first_{0, 0}, last_{0, 0};
};

}  // namespace outputs
