#include "hull.h"

#include <algorithm>
#include <cmath>

#include "math3.h"

namespace host {

namespace {

// Feet beyond this many do not widen the base the tipping verdict looks at.
constexpr std::size_t kMaxBaseFeet = 16;

double Cross2(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

bool HullCurrent(const HullShape& h, const VesselConfig& cfg) {
  if (!h.valid || !SameBits(h.size, cfg.size) || !SameBits(h.cross_sections, cfg.cross_sections) ||
      h.has_base != cfg.has_base || !SameBits(h.base_normal, cfg.base_normal) ||
      !SameBits(h.base_height, cfg.base_height) || h.feet.size() != cfg.touchdown.size())
    return false;
  for (std::size_t i = 0; i < h.feet.size(); ++i)
    if (!SameBits(h.feet[i], cfg.touchdown[i].pos)) return false;
  return true;
}

}  // namespace

void FitBase(VesselConfig& cfg) {
  cfg.has_base = false;
  const auto& td = cfg.touchdown;
  if (td.size() < 3) return;
  // the plane that fits the feet best: the eigenvector of the least eigenvalue of their scatter
  VECTOR3 centre{0, 0, 0};
  for (const TOUCHDOWNVTX& t : td) centre += t.pos;
  centre = centre / static_cast<double>(td.size());
  double c[3][3] = {};
  for (const TOUCHDOWNVTX& t : td) {
    const double d[3] = {t.pos.x - centre.x, t.pos.y - centre.y, t.pos.z - centre.z};
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) c[i][j] += d[i] * d[j];
  }
  const double trace = c[0][0] + c[1][1] + c[2][2];
  if (!(trace > 0) || !std::isfinite(trace)) return;
  // the least eigenvalue in closed form (the scatter is symmetric and not negative)
  const double q = trace / 3;
  const double off = c[0][1] * c[0][1] + c[0][2] * c[0][2] + c[1][2] * c[1][2];
  const double p = std::sqrt(
      ((c[0][0] - q) * (c[0][0] - q) + (c[1][1] - q) * (c[1][1] - q) + (c[2][2] - q) * (c[2][2] - q) + 2 * off) / 6);
  double least = q;
  if (p > 0) {
    double b[3][3];
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) b[i][j] = (c[i][j] - (i == j ? q : 0)) / p;
    const double det = b[0][0] * (b[1][1] * b[2][2] - b[1][2] * b[2][1]) -
                       b[0][1] * (b[1][0] * b[2][2] - b[1][2] * b[2][0]) +
                       b[0][2] * (b[1][0] * b[2][1] - b[1][1] * b[2][0]);
    least = q + 2 * p * std::cos(std::acos(std::clamp(det / 2, -1.0, 1.0)) / 3 + 2 * PI / 3);
  }
  // the normal is across the rows of (scatter - least): the longest of their cross products
  const VECTOR3 rows[3] = {
      {c[0][0] - least, c[0][1], c[0][2]}, {c[1][0], c[1][1] - least, c[1][2]}, {c[2][0], c[2][1], c[2][2] - least}};
  VECTOR3 best{0, 0, 0};
  for (int i = 0; i < 3; ++i)
    for (int j = i + 1; j < 3; ++j) {
      const VECTOR3 x = crossp(rows[i], rows[j]);
      if (dotp(x, x) > dotp(best, best)) best = x;
    }
  // feet in a line (or spread evenly in space) make no plane
  if (!(length(best) > 1e-9 * trace * trace)) return;
  VECTOR3 n = unit(best);

  // toward the ground is away from the vessel's mass (at its origin); with the mass in the
  // plane of its feet, the first three feet that make a triangle say which way
  double side = dotp(centre, n);
  if (std::fabs(side) <= 1e-9 * std::sqrt(trace)) {
    side = 0;
    for (std::size_t i = 2; i < td.size() && side == 0; ++i)
      side = dotp(crossp(td[1].pos - td[0].pos, td[i].pos - td[0].pos), n);
  }
  if (side < 0) n = n * -1.0;
  // the vessel stands on the feet farthest toward the ground
  double height = -1e300;
  for (const TOUCHDOWNVTX& t : td) height = std::max(height, dotp(t.pos, n));
  cfg.has_base = true;
  cfg.base_normal = n;
  cfg.base_height = height;
}

VECTOR3 HeadingAxis(const Vessel& v) {
  VECTOR3 n;
  double height = 0;
  if (BaseNormal(v, n, height) && std::fabs(n.z) >= 0.9) return {0, 1, 0};
  return {0, 0, 1};
}

void BodyCorners(const Vessel& v, VECTOR3 corners[kBodyCorners]) {
  const VesselConfig& cfg = v.config;
  const VECTOR3 a = cfg.cross_sections;
  const double size = cfg.size;
  VECTOR3 e{0.5 * size, 0.5 * size, 0.5 * size};
  if (a.x > 0 && a.y > 0 && a.z > 0)
    e = {0.5 * std::sqrt(a.y * a.z / a.x), 0.5 * std::sqrt(a.x * a.z / a.y), 0.5 * std::sqrt(a.x * a.y / a.z)};
  e = {std::min(e.x, size), std::min(e.y, size), std::min(e.z, size)};
  for (int i = 0; i < kBodyCorners; ++i) corners[i] = {i & 1 ? e.x : -e.x, i & 2 ? e.y : -e.y, i & 4 ? e.z : -e.z};

  VECTOR3 n;
  double height = 0;
  if (!BaseNormal(v, n, height)) return;
  // the base's radius: the farthest foot from the feet's centre, in the base's plane
  VECTOR3 centre{0, 0, 0};
  for (const TOUCHDOWNVTX& td : cfg.touchdown) centre += td.pos;
  centre = centre / static_cast<double>(cfg.touchdown.size());
  double radius = 0;
  for (const TOUCHDOWNVTX& td : cfg.touchdown) {
    VECTOR3 d = td.pos - centre;
    radius = std::max(radius, length(d - n * dotp(d, n)));
  }
  const double clearance = kBodyClearance * radius;
  for (int i = 0; i < kBodyCorners; ++i) {
    double above = height - dotp(corners[i], n);  // above the base, toward the vessel
    if (above < clearance) corners[i] += n * (above - clearance);
  }
}

const HullShape& Hull(const Vessel& v) {
  const VesselConfig& cfg = v.config;
  HullShape& h = cfg.hull;
  if (HullCurrent(h, cfg)) return h;
  h.size = cfg.size;
  h.cross_sections = cfg.cross_sections;
  h.has_base = cfg.has_base;
  h.base_normal = cfg.base_normal;
  h.base_height = cfg.base_height;
  h.feet.clear();
  for (const TOUCHDOWNVTX& td : cfg.touchdown) h.feet.push_back(td.pos);
  BodyCorners(v, h.corners);
  double far = 0;
  for (const VECTOR3& k : h.corners) far = std::max(far, dotp(k, k));
  for (const TOUCHDOWNVTX& td : cfg.touchdown) far = std::max(far, dotp(td.pos, td.pos));
  h.reach = std::sqrt(far);
  h.valid = true;
  return h;
}

bool BeyondBase(const Vessel& v, const VECTOR3& cg, const VECTOR3& down, double& tilt) {
  VECTOR3 n;
  double height = 0;
  tilt = 0;
  if (!BaseNormal(v, n, height)) return false;
  const double facing = dotp(n, down);
  tilt = std::acos(std::clamp(facing, -1.0, 1.0));
  if (!(facing > 1e-9)) return true;

  // where the vertical through the cg meets the base's plane, and the feet, in the plane's axes
  const auto& td = v.config.touchdown;
  const VECTOR3 p = cg + down * ((height - dotp(cg, n)) / facing);
  const VECTOR3 any = std::fabs(n.x) < 0.9 ? VECTOR3{1, 0, 0} : VECTOR3{0, 1, 0};
  const VECTOR3 u = unit(any - n * dotp(any, n));
  const VECTOR3 w = crossp(n, u);
  const std::size_t count = std::min(td.size(), kMaxBaseFeet);
  double qx[kMaxBaseFeet], qy[kMaxBaseFeet];
  for (std::size_t i = 0; i < count; ++i) qx[i] = dotp(td[i].pos, u), qy[i] = dotp(td[i].pos, w);
  const double px = dotp(p, u), py = dotp(p, w);

  // outside the feet's convex polygon: some line through two feet has every foot on one side
  // and the point on the other
  const double eps = 1e-9 * (1 + std::fabs(height));
  for (std::size_t i = 0; i < count; ++i) {
    for (std::size_t j = 0; j < count; ++j) {
      if (i == j) continue;
      const double ex = qx[j] - qx[i], ey = qy[j] - qy[i];
      bool edge = true;
      for (std::size_t k = 0; k < count && edge; ++k) edge = Cross2(ex, ey, qx[k] - qx[i], qy[k] - qy[i]) >= -eps;
      if (edge && Cross2(ex, ey, px - qx[i], py - qy[i]) < -eps) return true;
    }
  }
  return false;
}

}  // namespace host
