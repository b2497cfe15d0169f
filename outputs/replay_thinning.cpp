#include "replay_thinning.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace outputs {

namespace {

using Held = ReplayThinner::Held;

// The loosest tolerances tried: 50 m near the ground, any attitude.
constexpr double kMaxScale = 1024;

// What may be lost between kept frames, at the first tolerance.
constexpr double kPosTolerance = 0.05;         // m, near the ground
constexpr double kPosPerAltitude = 2e-5;       // and per m of altitude
constexpr double kAttitudeTolerance = 0.0087;  // rad, half a degree
constexpr double kStateTolerance = 0.005;      // animation states
constexpr double kLevelTolerance = 0.02;       // thrust and stream levels
constexpr double kFigureTolerance = 0.5;       // m and m/s of the labels, and 0.1 % of them
constexpr double kAreaTolerance = 0.01;        // m^2 at no area, and 1 % of it
constexpr double kDirectionTolerance = 1e-3;   // the Sun's and the Earth's, from the kept frame's

// Cosines this close to the attitude's limit are decided by the angle itself: far wider than
// any rounding of either, so that both ways decide alike.
constexpr double kCosineMargin = 1e-9;

// The tolerances at one scale, and the cosine of half the attitude's limit (the test compares
// cosines where that is safe, which spares an arc cosine per vessel and frame).
struct Tolerance {
  explicit Tolerance(double s) : scale(s), cos_half(std::cos(0.5 * s * kAttitudeTolerance)) {}
  double scale, cos_half;
};

const ReplayVesselState* Find(const ReplayFrame& f, std::size_t vessel) {
  for (const ReplayVesselState& s : f.vessels)
    if (s.vessel == vessel) return &s;
  return nullptr;
}

double Lerp(double a, double b, double u) { return a + (b - a) * u; }

bool Within(const std::vector<double>& a, const std::vector<double>& b, const std::vector<double>& x, double u,
            double tol) {
  if (a.size() != x.size() || b.size() != x.size()) return false;
  for (std::size_t i = 0; i < x.size(); ++i)
    if (!(std::fabs(Lerp(a[i], b[i], u) - x[i]) <= tol)) return false;
  return true;
}

// Whether x is told well enough by interpolating from a to b at fraction u.
bool Interpolates(const ReplayVesselState& a, const ReplayVesselState& b, const ReplayVesselState& x, double u,
                  const Tolerance& tol) {
  const double scale = tol.scale;
  const double alt = std::max(0.0, x.alt);
  VECTOR3 p{Lerp(a.pos.x, b.pos.x, u), Lerp(a.pos.y, b.pos.y, u), Lerp(a.pos.z, b.pos.z, u)};
  if (!(length(p - x.pos) <= scale * (kPosTolerance + kPosPerAltitude * alt))) return false;
  // the page turns the shorter way between kept attitudes, as nlerp does here
  double q[4], dot = 0, norm = 0, s = 0;
  for (int i = 0; i < 4; ++i) dot += a.q[i] * b.q[i];
  for (int i = 0; i < 4; ++i) {
    q[i] = Lerp(a.q[i], dot < 0 ? -b.q[i] : b.q[i], u);
    norm += q[i] * q[i];
  }
  for (int i = 0; i < 4; ++i) s += q[i] * x.q[i];
  const double c = std::min(1.0, std::fabs(s) / std::sqrt(norm));
  if (!(c > tol.cos_half + kCosineMargin)) {
    if (c < tol.cos_half - kCosineMargin && scale * kAttitudeTolerance < 2) return false;
    if (!(2 * std::acos(c) <= scale * kAttitudeTolerance)) return false;
  }
  auto figure = [&](double va, double vb, double vx) {
    return std::fabs(Lerp(va, vb, u) - vx) <= scale * (kFigureTolerance + 1e-3 * std::fabs(vx));
  };
  if (!figure(a.alt, b.alt, x.alt) || !figure(a.airspeed, b.airspeed, x.airspeed)) return false;
  if (!Within(a.anims, b.anims, x.anims, u, scale * kStateTolerance)) return false;
  if (!Within(a.thrust, b.thrust, x.thrust, u, scale * kLevelTolerance)) return false;
  if (!Within(a.streams, b.streams, x.streams, u, scale * kLevelTolerance)) return false;
  if (!Within(a.refs, b.refs, x.refs, u, scale * kPosTolerance)) return false;
  for (std::size_t i = 0; i < x.areas.size(); ++i)
    if (a.areas.size() != x.areas.size() || b.areas.size() != x.areas.size() ||
        !(std::fabs(Lerp(a.areas[i], b.areas[i], u) - x.areas[i]) <= scale * kAreaTolerance * (1 + x.areas[i])))
      return false;
  return a.meshes == x.meshes && b.meshes == x.meshes && a.parent == x.parent && b.parent == x.parent;
}

// How far x strays from a, as a fraction of the smallest tolerance of each quantity at the
// first scale (the largest such fraction), or infinite where only the whole test can tell.
// Whatever lies within a fraction r of a is told, to within r + t, by any line between points
// within t of a; so frames that stray by r + t <= scale / 2 pass the whole test, with the other
// half for rounding, far below it at the magnitudes allowed here. The attitude is bounded by its
// quaternion's components near a unit quaternion: kQuaternionStray keeps the turn well inside
// its tolerance.
constexpr double kQuaternionStray = 2e-6;
constexpr double kLargest = 1e10;  // values beyond this go the whole way, as rounding grows with them

double Stray(const ReplayVesselState& a, const ReplayVesselState& x) {
  constexpr double kUnknown = std::numeric_limits<double>::infinity();
  if (x.anims.size() != a.anims.size() || x.thrust.size() != a.thrust.size() || x.streams.size() != a.streams.size() ||
      x.areas.size() != a.areas.size() || x.refs.size() != a.refs.size() || x.meshes != a.meshes ||
      x.parent != a.parent)
    return kUnknown;
  double r = length(x.pos - a.pos) / kPosTolerance;
  double largest = std::max({std::fabs(a.pos.x), std::fabs(a.pos.y), std::fabs(a.pos.z), std::fabs(x.pos.x),
                             std::fabs(x.pos.y), std::fabs(x.pos.z)});
  auto take = [&](double va, double vx, double tol) {
    const double d = std::fabs(vx - va) / tol;
    if (!(d <= r)) r = d;  // NaN too
    largest = std::max({largest, std::fabs(va), std::fabs(vx)});
  };
  auto take_all = [&](const std::vector<double>& va, const std::vector<double>& vx, double tol) {
    for (std::size_t i = 0; i < vx.size(); ++i) take(va[i], vx[i], tol);
  };
  double norm = 0;
  for (int i = 0; i < 4; ++i) {
    take(a.q[i], x.q[i], kQuaternionStray);
    norm += x.q[i] * x.q[i];
  }
  if (!(std::fabs(norm - 1) <= 1e-9)) return kUnknown;
  take(a.alt, x.alt, kFigureTolerance);
  take(a.airspeed, x.airspeed, kFigureTolerance);
  take_all(a.anims, x.anims, kStateTolerance);
  take_all(a.thrust, x.thrust, kLevelTolerance);
  take_all(a.streams, x.streams, kLevelTolerance);
  take_all(a.refs, x.refs, kPosTolerance);
  for (std::size_t i = 0; i < x.areas.size(); ++i) {
    if (!(x.areas[i] >= 0 && a.areas[i] >= 0)) return kUnknown;  // its tolerance grows with the area
    take(a.areas[i], x.areas[i], kAreaTolerance);
  }
  return largest <= kLargest && r <= kUnknown ? r : kUnknown;
}

// The stray of each of x's vessels from the same vessel in a, by a's index, into `out`. Returns
// whether x holds a's vessels; `agrees`, whether x agrees with a where every frame between kept
// ones must (the Sun's and the Earth's directions).
bool StrayOf(const ReplayFrame& a, const ReplayFrame& x, double scale, std::vector<double>& out, bool& agrees) {
  out.assign(a.vessels.size(), std::numeric_limits<double>::infinity());
  agrees =
      !(length(x.sun - a.sun) > scale * kDirectionTolerance || length(x.earth - a.earth) > scale * kDirectionTolerance);
  if (x.vessels.size() != a.vessels.size()) return false;
  for (const ReplayVesselState& s : x.vessels) {
    const ReplayVesselState* sa = Find(a, s.vessel);
    if (!sa) return false;
    out[static_cast<std::size_t>(sa - a.vessels.data())] = Stray(*sa, s);
  }
  return true;
}

// Whether every frame at(first)..at(last - 1), all between a and b, is told by interpolating
// from a to b; the vessels that `told` names (by their index in a) are known to be.
template <typename At, typename Told>
bool Bridges(const ReplayFrame& a, const ReplayFrame& b, std::size_t first, std::size_t last, At at,
             const Tolerance& tol, Told told) {
  for (std::size_t i = first; i < last; ++i) {
    const ReplayFrame& x = at(i).frame;
    if (x.vessels.size() != a.vessels.size() || x.vessels.size() != b.vessels.size()) return false;
    const double span = b.t - a.t;
    const double u = span > 0 ? (x.t - a.t) / span : 0;
    if (length(x.sun - a.sun) > tol.scale * kDirectionTolerance ||
        length(x.earth - a.earth) > tol.scale * kDirectionTolerance)
      return false;
    for (const ReplayVesselState& s : x.vessels) {
      const ReplayVesselState* sa = Find(a, s.vessel);
      const ReplayVesselState* sb = Find(b, s.vessel);
      if (!sa || !sb) return false;
      if (told(static_cast<std::size_t>(sa - a.vessels.data()))) continue;
      if (!Interpolates(*sa, *sb, s, u, tol)) return false;
    }
  }
  return true;
}

// From the first item on, the furthest later one that the last kept still bridges (one item
// at least, `gap` frames at most): the indices of those kept, the first and last included.
template <typename At>
std::vector<std::size_t> Greedy(std::size_t count, At at, const Tolerance& tol, std::size_t gap) {
  std::vector<std::size_t> kept;
  if (count == 0) return kept;
  std::size_t k = 0;
  kept.push_back(0);
  while (k + 1 < count) {
    std::size_t j = k + 1;
    while (j + 1 < count && at(j + 1).n - at(k).n <= gap &&
           Bridges(at(k).frame, at(j + 1).frame, k + 1, j + 1, at, tol, [](std::size_t) { return false; }))
      ++j;
    kept.push_back(j);
    k = j;
  }
  return kept;
}

}  // namespace

ReplayThinner::ReplayThinner(std::size_t max_frames)
    : max_frames_(std::max<std::size_t>(max_frames, 2)), gap_(kFirstGap) {}

ReplayThinner::Held ReplayThinner::Spare(std::size_t n) {
  Held h;
  if (!spare_.empty()) {
    h = std::move(spare_.back());
    spare_.pop_back();
  }
  h.n = n;
  return h;
}

void ReplayThinner::Release(Held&& h) {
  if (spare_.size() < kWidestGap) spare_.push_back(std::move(h));
}

void ReplayThinner::Anchor() {
  stray_.assign(kept_.back().frame.vessels.size(), 0.0);
  agree_ = true;
}

void ReplayThinner::Add(const ReplayFrame& f) {
  Held h = Spare(added_++);
  h.frame = f;  // into the spare's storage
  Insert(std::move(h));
}

void ReplayThinner::Add(ReplayFrame&& f) {
  // with no spare storage f keeps its own, copied once at its sizes
  if (spare_.empty()) return Add(static_cast<const ReplayFrame&>(f));
  Held h = Spare(added_++);
  std::swap(h.frame, f);
  Insert(std::move(h));
}

void ReplayThinner::Insert(Held&& h) {
  const ReplayFrame& f = h.frame;
  const std::size_t n = h.n;
  if (kept_.empty()) {
    kept_.push_back(std::move(h));
    Anchor();
    return;
  }
  bool agrees = false;
  bool holds = StrayOf(kept_.back().frame, f, scale_, next_stray_, agrees);
  // the furthest frame that the anchor bridges is kept once the next one is beyond it
  if (!pending_.empty()) {
    const Held& anchor = kept_.back();
    // a vessel that strays little enough in every frame since the anchor and in this one is
    // told by interpolation whatever the frames between: only the others are tested
    const bool known = holds && agree_;
    auto told = [&](std::size_t k) { return known && stray_[k] + next_stray_[k] <= 0.5 * scale_; };
    bool all_told = known;
    for (std::size_t k = 0; k < stray_.size() && all_told; ++k) all_told = told(k);
    const bool bridged =
        n - anchor.n <= gap_ &&
        (all_told || Bridges(
                         anchor.frame, f, 0, pending_.size(), [&](std::size_t i) -> const Held& { return pending_[i]; },
                         Tolerance(scale_), told));
    if (!bridged) {
      kept_.push_back(std::move(pending_.back()));
      pending_.pop_back();
      for (Held& h : pending_) Release(std::move(h));
      pending_.clear();
      Anchor();
      holds = StrayOf(kept_.back().frame, f, scale_, next_stray_, agrees);
    }
  }
  pending_.push_back(std::move(h));
  agree_ = agree_ && holds && agrees;
  for (std::size_t k = 0; k < stray_.size(); ++k)
    if (!(next_stray_[k] <= stray_[k])) stray_[k] = next_stray_[k];
  if (kept_.size() > 2 * max_frames_) Compact();
}

void ReplayThinner::Compact() {
  while (kept_.size() > max_frames_) {
    std::vector<std::size_t> keep;
    if (scale_ < kMaxScale) {
      scale_ *= 2;
      gap_ = std::min(2 * gap_, kWidestGap);
      keep = Greedy(
          kept_.size(), [&](std::size_t i) -> const Held& { return kept_[i]; }, Tolerance(scale_), gap_);
    } else {
      // what no tolerance lets go: every other frame, the first and the anchor kept
      for (std::size_t i = 0; i + 1 < kept_.size(); i += 2) keep.push_back(i);
      keep.push_back(kept_.size() - 1);
    }
    std::vector<Held> kept;
    kept.reserve(keep.size());
    std::size_t next = 0;
    for (std::size_t i = 0; i < kept_.size(); ++i) {
      if (next < keep.size() && keep[next] == i) {
        kept.push_back(std::move(kept_[i]));
        ++next;
      } else {
        Release(std::move(kept_[i]));
      }
    }
    kept_ = std::move(kept);
  }
}

std::vector<ReplayThinner::Kept> ReplayThinner::Frames() const {
  std::vector<const Held*> list;
  list.reserve(kept_.size() + 1);
  for (const Held& h : kept_) list.push_back(&h);
  if (!pending_.empty()) list.push_back(&pending_.back());  // the latest frame ends the run
  double scale = scale_;
  std::size_t gap = gap_;
  while (list.size() > max_frames_ && scale < kMaxScale) {
    scale *= 2;
    gap = std::min(2 * gap, kWidestGap);
    std::vector<const Held*> thinner;
    for (std::size_t i : Greedy(
             list.size(), [&](std::size_t i) -> const Held& { return *list[i]; }, Tolerance(scale), gap))
      thinner.push_back(list[i]);
    list = std::move(thinner);
  }
  if (list.size() > max_frames_) {
    // what no tolerance lets go (a mesh switched at every sample): evenly spread, the ends kept
    std::vector<const Held*> spread;
    for (std::size_t i = 0; i < max_frames_; ++i) spread.push_back(list[i * (list.size() - 1) / (max_frames_ - 1)]);
    list = std::move(spread);
  }
  std::vector<Kept> out;
  out.reserve(list.size());
  for (const Held* h : list) out.push_back({h->n, &h->frame});
  return out;
}

std::vector<std::size_t> KeptFrames(const std::vector<ReplayFrame>& frames, std::size_t max_frames) {
  ReplayThinner thinner(max_frames);
  for (const ReplayFrame& f : frames) thinner.Add(f);
  std::vector<std::size_t> kept;
  for (const ReplayThinner::Kept& k : thinner.Frames()) kept.push_back(k.n);
  return kept;
}

}  // namespace outputs
