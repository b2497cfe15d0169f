// Which values run i flies: from (seed, i) alone, through a counter-based generator, so any
// number of processes or shards draws the same; or a deterministic grid of cells.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dispersions.h"
#include "mission.h"

namespace campaign {

// A uniform number in (0, 1) for (seed, run, stream): SplitMix64's finaliser over the three
// counters, 53 bits.
double UniformDraw(std::uint64_t seed, std::uint64_t run, std::uint64_t stream);
// The standard normal quantile, to double precision.
double NormalQuantile(double p);
// A value of a spread: u in (0, 1) through its inverse distribution (a normal one truncated
// to its bounds); `nominal` stands for a normal spread's absent mean.
double FromUniform(const Spread& s, double nominal, double u);

// One axis of a grid: `count` values from `from` to `to`, ends included.
struct GridAxis {
  Quantity quantity{};
  double from = 0, to = 0;
  int count = 1;
  double At(int k) const { return count == 1 ? from : from + (to - from) * k / (count - 1); }
};

// Parses "name=from:to:count,name=from:to:count". Throws HostError (64) naming what was wrong.
std::vector<GridAxis> ParseGrid(const std::string& text);

// "K/N", shard K of N, with 1 <= K <= N. Throws HostError (64) naming what was wrong.
void ParseShard(const std::string& text, long& k, long& n);

// What a campaign flies: the dispersions, the seed, the runs and how they are laid out.
struct Plan {
  Dispersions dispersions;
  std::uint64_t seed = 1;
  std::vector<GridAxis> grid;  // empty: dispersed runs only
  long per_cell = 0;           // grid: dispersed runs per cell; 0: one nominal run per cell
  long runs = 0;               // all runs of the campaign
  long Cells() const;
  long CellOf(long run) const { return grid.empty() ? 0 : run / (per_cell > 0 ? per_cell : 1); }
};

// The values of run i.
Values ValuesOf(const Plan& plan, const Mission& mission, long run);

}  // namespace campaign
