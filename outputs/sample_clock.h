// The grid of sample times of a run (every `interval` seconds from the start), counted rather
// than summed so that it stays on its grid however long the run.
#pragma once

#include <cmath>

namespace outputs {

class SampleClock {
 public:
  // A time within this of a grid point has reached it (step times carry rounding).
  static constexpr double kTolerance = 1e-6;  // s

  explicit SampleClock(double interval) : interval_(interval) {}

  // Whether a sample is due at time t (the first step boundary at or after a grid point); if
  // so, the clock moves past the grid point reached. The same tolerance serves both: a smaller
  // one in the second took a time just short of a grid point for the point before, and sampled
  // again a step later.
  bool Due(double t) {
    if (t < static_cast<double>(next_) * interval_ - kTolerance) return false;
    next_ = static_cast<long>(std::floor((t + kTolerance) / interval_)) + 1;
    return true;
  }

 private:
  double interval_;
  long next_ = 0;  // index of the next grid point
};

}  // namespace outputs
