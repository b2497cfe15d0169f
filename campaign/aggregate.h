// What a campaign's runs add up to: the success probability with its interval, the outcomes,
// the spread of the key figures, the touchdowns against the legs' limit, the landing ellipse,
// and which input drives failure.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "outcomes.h"
#include "sampling.h"

namespace campaign {

// Wilson score interval of k successes in n trials at z standard deviations.
void WilsonInterval(long k, long n, double z, double& low, double& high);
// The p-quantile (0..1) of sorted values, interpolated between order statistics.
double Quantile(const std::vector<double>& sorted, double p);
// Spearman's rank correlation (ties share their mean rank); NaN when either does not vary.
double RankCorrelation(const std::vector<double>& x, const std::vector<double>& y);

struct Percentiles {
  int figure = 0;
  long count = 0;  // runs that have the figure
  double p1 = 0, p50 = 0, p99 = 0;
};

struct Ellipse {
  long count = 0;                            // landed runs it is drawn from
  double center_down = 0, center_cross = 0;  // m
  double major = 0, minor = 0;               // semi-axes, m
  double angle = 0;                          // major axis from downrange toward crossrange, degrees
};

struct Driver {
  Quantity quantity{};
  double correlation = 0;                   // rank correlation of the input with landing (NaN: one outcome only)
  double vspeed_correlation = 0;            // ... with the touchdown speed, over the runs that touched down
  std::array<double, 10> decile_success{};  // success by decile of the input (NaN: empty)
  std::array<double, 10> decile_vspeed{};   // mean touchdown speed by decile, m/s (NaN: none)
  std::array<double, 11> decile_edges{};
};

struct Summary {
  long runs = 0, landed = 0;
  double probability = 0, low = 0, high = 0;  // 95 % Wilson interval
  std::array<long, kOutcomeCount> outcomes{};
  std::vector<Percentiles> percentiles;
  // The lander's touchdowns against the fastest its legs take (NaN: not known).
  double limit = 0;
  long touchdowns = 0, over_limit = 0;
  Ellipse ellipse;
  std::vector<Driver> drivers;               // the inputs that vary, the strongest first
  std::vector<long> cell_runs, cell_landed;  // by grid cell
  std::vector<Outcome> cell_outcome;         // by grid cell: its most frequent failure, else landed
  std::vector<double> cell_vspeed;           // by grid cell: its median touchdown speed (NaN: none)
};

// Figures whose percentiles the summary shows.
const std::vector<int>& KeyFigures();

// Takes the runs one at a time, in run order, and keeps of each only what the summary needs:
// its outcome (a byte), its inputs that vary, its key figures and its touchdown speed (4-byte
// floats: about 100 bytes a run at most); counts, the grid's cells and the landing ellipse as running sums.
class Tally {
 public:
  // `limit`: the fastest touchdown the lander's legs take, m/s (NaN: not known).
  Tally(long cells, double limit);
  void Add(const RunRow& r);
  Summary Finish() const;

 private:
  long cells_;
  Summary counts_;  // runs, outcomes, cells, touchdowns
  std::vector<std::array<std::uint32_t, kOutcomeCount>> cell_outcomes_;
  // the touchdown speeds of the cell under way (a cell's runs follow one another)
  long cell_ = -1;
  std::vector<double> cell_speeds_;
  void EndCell(Summary& s) const;
  std::vector<std::uint8_t> landed_;
  std::vector<float> vspeed_;  // touchdown speed, NaN where there was none
  // an input's column is kept from the first run whose value differs from the first run's
  std::array<double, kQuantityCount> first_{};
  std::array<bool, kQuantityCount> missing_{};  // NaN in some run: no driver
  std::array<std::vector<float>, kQuantityCount> inputs_;
  std::vector<std::vector<float>> figures_;  // by KeyFigures(): the values runs have
  // the landed runs' offsets: Welford's running means and co-moments
  double n_ = 0, mean_down_ = 0, mean_cross_ = 0, m_dd_ = 0, m_cc_ = 0, m_dc_ = 0;
};

// The summary of a whole set of runs at once.
Summary Aggregate(const std::vector<RunRow>& rows, long cells, double limit = NAN);

}  // namespace campaign
