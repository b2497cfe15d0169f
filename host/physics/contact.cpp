#include "contact.h"

#include <algorithm>
#include <cmath>

#include "hull.h"

namespace host {

namespace {

// Newton iterations of one contact step; each is one 6x6 solve.
constexpr int kMaxIterations = 40;
// The solve has converged when Newton's next step would change no point's velocity by more than
// this fraction of the speeds in play (or 1e-9 m/s).
constexpr double kTolerance = 1e-9;
// Line search: it ends where the slope along the step is this fraction of the slope at its start,
// or after this many trials.
constexpr double kSlopeFraction = 0.1;
constexpr int kLineSearch = 30;
// Reach beyond the motion over a step, for round-off.
constexpr double kReachMargin = 1e-3;  // m
// A point no deeper than this at the start of a step is meeting the ground in it.
constexpr double kArrivalDepth = 1e-6;  // m

// Vectors of the solve: the velocity of the cg and the rate in standard form (a point moves as
// v + ws x r), both relative to the turning ground.
struct Vec6 {
  double e[6];
};

double Dot6(const Vec6& a, const Vec6& b) {
  double s = 0;
  for (int i = 0; i < 6; ++i) s += a.e[i] * b.e[i];
  return s;
}

// The velocity along d of the point at r: d . (v + ws x r) = (d, r x d) . u.
Vec6 Row(const VECTOR3& d, const VECTOR3& r) {
  const VECTOR3 m = crossp(r, d);
  return {{d.x, d.y, d.z, m.x, m.y, m.z}};
}

// A symmetric 6x6 matrix, kept whole.
struct Sym6 {
  double a[6][6];
};

// A += f x x^T
void AddOuter(Sym6& A, double f, const Vec6& x) {
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) A.a[i][j] += f * x.e[i] * x.e[j];
}

// A x - b
Vec6 Residual(const Sym6& A, const Vec6& b, const Vec6& x) {
  Vec6 r;
  for (int i = 0; i < 6; ++i) {
    r.e[i] = -b.e[i];
    for (int j = 0; j < 6; ++j) r.e[i] += A.a[i][j] * x.e[j];
  }
  return r;
}

// Solves A x = b for symmetric positive definite A (its lower triangle) by L D L^T. False if A
// is not.
bool SolveSpd(Sym6 A, const Vec6& b, Vec6& x) {
  double inv[6];  // 1 / D
  for (int j = 0; j < 6; ++j) {
    double d = A.a[j][j];
    for (int k = 0; k < j; ++k) d -= A.a[j][k] * A.a[j][k] * A.a[k][k];
    if (!(d > 0)) return false;
    A.a[j][j] = d;
    inv[j] = 1 / d;
    for (int i = j + 1; i < 6; ++i) {
      double s = A.a[i][j];
      for (int k = 0; k < j; ++k) s -= A.a[i][k] * A.a[j][k] * A.a[k][k];
      A.a[i][j] = s * inv[j];
    }
  }
  for (int i = 0; i < 6; ++i) {
    double s = b.e[i];
    for (int k = 0; k < i; ++k) s -= A.a[i][k] * x.e[k];
    x.e[i] = s;
  }
  for (int i = 5; i >= 0; --i) {
    double s = x.e[i] * inv[i];
    for (int k = i + 1; k < 6; ++k) s -= A.a[k][i] * x.e[k];
    x.e[i] = s;
  }
  return true;
}

// Coulomb's coefficient for a force along (a, b) in the point's (longitudinal, lateral) axes:
// the ellipse of the two coefficients.
double FrictionCoefficient(const ContactPoint& p, double a, double b) {
  if (p.mu_lng == p.mu_lat) return p.mu_lng;
  const double l = std::sqrt(a * a + b * b);
  if (!(l > 0)) return std::min(p.mu_lng, p.mu_lat);
  a /= l * std::max(p.mu_lng, 1e-9);
  b /= l * std::max(p.mu_lat, 1e-9);
  return 1.0 / std::sqrt(a * a + b * b);
}

// One point of the solve: its rows and the constants of its laws.
struct PointLaw {
  Vec6 jn, jt[2];  // normal and friction-axis velocities from u
  double a, b;     // normal force a - b vn, while positive
  double beta;     // friction force -(y0 + beta vt) while it sticks
  double y0[2];    // the friction spring's pull at the start
  double bound;    // Coulomb's limit on the friction force, lagged one iterate
};

// The ground at u: each point's normal force (zero while it does not press), the pull of its
// friction spring y (the friction force is -y within Coulomb's bound, -bound y/|y| beyond). They
// are minus the gradient of a convex potential (for bounds held fixed): for the normal force
// (a - b vn)^2 / 2b while positive, for the friction y^2 / 2 beta within the bound and
// (bound |y| - bound^2 / 2) / beta beyond it.
struct Ground {
  PointLaw* law;
  int count;
  double h;

  double Normal(int i, const Vec6& u) const { return std::max(law[i].a - law[i].b * Dot6(law[i].jn, u), 0.0); }
  void Pull(int i, const Vec6& u, double y[2]) const {
    for (int k = 0; k < 2; ++k) y[k] = law[i].y0[k] + law[i].beta * Dot6(law[i].jt[k], u);
  }
  static void Friction(const double y[2], double bound, double f[2]) {
    const double l = std::sqrt(y[0] * y[0] + y[1] * y[1]);
    const double scale = l > bound ? bound / l : 1.0;
    f[0] = -y[0] * scale;
    f[1] = -y[1] * scale;
  }

  // The moments t in (0, 1), in order, at which a point starts or stops pressing at u + t step;
  // their number.
  int Kinks(const Vec6& u, const Vec6& step, double moments[kMaxContacts]) const {
    int n = 0;
    for (int i = 0; i < count; ++i) {
      const PointLaw& q = law[i];
      const double x0 = q.a - q.b * Dot6(q.jn, u), dx = -q.b * Dot6(q.jn, step);
      if (!(dx != 0)) continue;
      const double t = -x0 / dx;
      if (!(t > 0 && t < 1)) continue;
      int at = n++;
      for (; at > 0 && moments[at - 1] > t; --at) moments[at] = moments[at - 1];
      moments[at] = t;
    }
    return n;
  }

  // The slope of phi(u) = u A0 u / 2 - b0 u + the ground's potential at u + t step, along the
  // step, with the bounds as they stand.
  double Slope(const Sym6& A0, const Vec6& b0, const Vec6& u, const Vec6& step, double t) const {
    Vec6 x;
    for (int j = 0; j < 6; ++j) x.e[j] = u.e[j] + t * step.e[j];
    double slope = Dot6(Residual(A0, b0, x), step);
    for (int i = 0; i < count; ++i) {
      const PointLaw& q = law[i];
      double y[2], f[2];
      Pull(i, x, y);
      Friction(y, q.bound, f);
      slope -= h * (Normal(i, x) * Dot6(q.jn, step) + f[0] * Dot6(q.jt[0], step) + f[1] * Dot6(q.jt[1], step));
    }
    return slope;
  }
};

struct Gathering {
  const Body& body;
  const RigidState& s;
  double reach;       // how near the ground a point must be to take part, m
  MATRIX3 stretch_R;  // body-fixed axes to global at the start of the contact step
  ContactSet& set;
};

struct PointMake {
  double k, c, k_stick, c_stick, mu_lat, mu_lng;
  bool foot;
};

void AddPoint(Gathering& g, Vessel& owner, int index, const VECTOR3& p_root, const VECTOR3& cg,
              const VECTOR3& heading_g, const PointMake& make) {
  const VECTOR3 r = Mul(g.s.R, p_root - cg);
  const VECTOR3 at = g.s.r + r;
  const double d = length(at), height = d - g.body.radius;
  if (height > g.reach) return;
  // a full set keeps the points nearest the ground
  int slot = g.set.count;
  if (slot == kMaxContacts) {
    slot = 0;
    for (int i = 1; i < kMaxContacts; ++i)
      if (g.set.p[i].h > g.set.p[slot].h) slot = i;
    if (g.set.p[slot].h <= height) return;
  } else {
    ++g.set.count;
  }
  ContactPoint& p = g.set.p[slot];
  p.r = r;
  p.h = height;
  p.n = d > 0 ? at / d : VECTOR3{0, 1, 0};
  p.ground_v = g.body.SurfaceVelocity(at);
  VECTOR3 e = heading_g - p.n * dotp(heading_g, p.n);
  if (length(e) < 1e-9) {  // heading straight up or down: any axis in the plane
    VECTOR3 any = std::fabs(p.n.x) < 0.9 ? VECTOR3{1, 0, 0} : VECTOR3{0, 0, 1};
    e = any - p.n * dotp(any, p.n);
  }
  p.e_lng = unit(e);
  p.k = make.k;
  p.c = make.c;
  p.k_stick = make.k_stick;
  p.c_stick = make.c_stick;
  p.mu_lat = make.mu_lat;
  p.mu_lng = make.mu_lng;
  const VECTOR3 stretch = Mul(g.stretch_R, owner.state.stretch[index]);
  p.stretch = stretch - p.n * dotp(stretch, p.n);
  p.owner = &owner;
  p.index = index;
  p.foot = make.foot;
  p.absent = false;
  p.pressed = false;
}

}  // namespace

// b x spin = (-spin) x b: the right-hand turn about -spin
MATRIX3 GroundTurn(const VECTOR3& spin, double h) {
  const double rate = length(spin), angle = rate * h;
  if (!(angle > 0)) return Identity3();
  if (angle > 1e-3) return AxisAngle(spin / -rate, angle);
  // a planet turns a few millionths of a radian in a step: Rodrigues' formula by its series,
  // exact to far below rounding there, without its trigonometry
  const VECTOR3 a = spin / -rate;
  const double a2 = angle * angle, s = angle * (1 - a2 / 6), k = a2 / 2 * (1 - a2 / 12), c = 1 - k;
  return {c + a.x * a.x * k,       a.x * a.y * k - a.z * s, a.x * a.z * k + a.y * s,
          a.y * a.x * k + a.z * s, c + a.y * a.y * k,       a.y * a.z * k - a.x * s,
          a.z * a.x * k - a.y * s, a.z * a.y * k + a.x * s, c + a.z * a.z * k};
}

void GatherContacts(const Composite& c, const Body& body, const RigidState& s, double accel, double h,
                    ContactSet& set) {
  set.count = 0;

  // the members' bodies; how far from the cg any point lies, and so how fast any point moves
  const HullShape* hulls[kMaxMembers];
  double extent = 0;
  for (int i = 0; i < c.count; ++i) {
    const Member& mb = c.members[i];
    hulls[i] = &Hull(*mb.v);
    extent = std::max(extent, length(mb.pos - c.cg) + hulls[i]->reach);
  }
  // a point can reach the ground within h if it is nearer than twice its greatest speed over h,
  // plus the fall under everything but the ground; a composite beyond that reach costs no more
  const double speed = length(s.v - body.SurfaceVelocity(s.r)) + length(s.w) * extent;
  const double reach = 2 * h * speed + 0.5 * accel * h * h + kReachMargin;
  if (length(s.r) - body.radius - extent > reach) return;
  const VECTOR3 spin = body.pole * body.AngularRate();
  Gathering g{body, s, reach, Mul(Transpose(GroundTurn(spin, h)), body.Orientation()), set};

  for (int i = 0; i < c.count; ++i) {
    const Member& mb = c.members[i];
    Vessel& v = *mb.v;
    const VesselConfig& cfg = v.config;
    const int feet = static_cast<int>(cfg.touchdown.size());
    if (v.state.stretch.size() != static_cast<std::size_t>(feet + kBodyCorners))
      v.state.stretch.assign(feet + kBodyCorners, VECTOR3{0, 0, 0});
    VECTOR3 heading_g = Mul(s.R, Mul(mb.R, HeadingAxis(v)));
    const double m = v.Mass();
    // each point's share of the mass, for the springs that follow from it
    const double share = m / std::max(feet, 1);
    const double k_stick = share * kStickFrequency * kStickFrequency, c_stick = 2 * share * kStickFrequency;
    const double k_most = share * kRigidFrequency * kRigidFrequency, c_most = 2 * share * kRigidFrequency;
    for (int f = 0; f < feet; ++f) {
      const TOUCHDOWNVTX& td = cfg.touchdown[f];
      VECTOR3 p_root = mb.pos + Mul(mb.R, td.pos);
      PointMake make{std::clamp(td.stiffness, 0.0, k_most),
                     std::clamp(td.damping, 0.0, c_most),
                     k_stick,
                     c_stick,
                     td.mu,
                     td.mu_lng,
                     true};
      if (cfg.touchdown_derived)
        make = {share * kDerivedFrequency * kDerivedFrequency,
                2.0 * share * kDerivedFrequency,
                k_stick,
                c_stick,
                cfg.mu_lat,
                cfg.mu_lng,
                true};
      AddPoint(g, v, f, p_root, c.cg, heading_g, make);
    }
    const double corner_share = m / kBodyCornersBearing;
    const PointMake corner{corner_share * kBodyFrequency * kBodyFrequency,
                           2.0 * corner_share * kBodyFrequency,
                           corner_share * kStickFrequency * kStickFrequency,
                           2.0 * corner_share * kStickFrequency,
                           kBodyFriction,
                           kBodyFriction,
                           false};
    for (int k = 0; k < kBodyCorners; ++k)
      AddPoint(g, v, feet + k, mb.pos + Mul(mb.R, hulls[i]->corners[k]), c.cg, heading_g, corner);
  }
}

double TimeToContact(const ContactSet& set, const RigidState& s, double g, double h) {
  VECTOR3 ws = Mul(s.R, s.w) * -1.0;
  double first = h;
  for (int i = 0; i < set.count; ++i) {
    const ContactPoint& p = set.p[i];
    if (p.h <= 0) return 0;
    // height p.h + vn t - g t^2 / 2 reaches zero
    double vn = dotp(s.v + crossp(ws, p.r) - p.ground_v, p.n);
    double t = g > 0 ? (vn + std::sqrt(vn * vn + 2 * g * p.h)) / g : vn < 0 ? p.h / -vn : h;
    first = std::min(first, t);
  }
  return first;
}

ContactOutcome ContactStep(ContactSet& set, const ContactLoads& L, const VECTOR3& spin, RigidState& s, double h) {
  // In the frame that turns with the ground (its axes the global ones at the start of the step)
  // the ground stands still, and a vessel at rest on it has no velocity at all; the frame's
  // turn adds the centrifugal and Coriolis forces. The rate is in standard form, ws = -R w.
  const VECTOR3 om = spin * -1.0;  // the ground's rate, standard form
  const MATRIX3 Ig = Mul(Mul(s.R, L.inertia), Transpose(s.R));
  const MATRIX3 Dg = Mul(Mul(s.R, L.damping), Transpose(s.R));
  const VECTOR3 v0 = s.v - crossp(om, s.r);
  const VECTOR3 ws0 = Mul(s.R, s.w) * -1.0 - om;
  // everything but the ground, held over the step
  const VECTOR3 force = L.force - crossp(om, crossp(om, s.r)) * L.mass - crossp(om, v0) * (2 * L.mass);
  const VECTOR3 torque = Mul(s.R, L.torque + crossp(s.w, Mul(L.inertia, s.w))) * -1.0 - Mul(Ig, crossp(om, ws0));

  // the rigid body: A0 u = b0 without the ground (rotational drag implicit)
  Sym6 A0{};
  const double I[3][3] = {{Ig.m11 + h * Dg.m11, Ig.m12 + h * Dg.m12, Ig.m13 + h * Dg.m13},
                          {Ig.m21 + h * Dg.m21, Ig.m22 + h * Dg.m22, Ig.m23 + h * Dg.m23},
                          {Ig.m31 + h * Dg.m31, Ig.m32 + h * Dg.m32, Ig.m33 + h * Dg.m33}};
  for (int i = 0; i < 3; ++i) {
    A0.a[i][i] = L.mass;
    for (int j = 0; j < 3; ++j) A0.a[3 + i][3 + j] = I[i][j];
  }
  const VECTOR3 p0 = v0 * L.mass + force * h;
  const VECTOR3 l0 = Mul(Ig, ws0) + torque * h;
  const Vec6 b0{{p0.x, p0.y, p0.z, l0.x, l0.y, l0.z}};
  const Vec6 u0{{v0.x, v0.y, v0.z, ws0.x, ws0.y, ws0.z}};

  // each point: its rows, laws and the speeds it came at the ground with
  PointLaw law[kMaxContacts];
  double vt0[kMaxContacts];
  ContactOutcome out;
  double extent = 0;
  for (int i = 0; i < set.count; ++i) {
    ContactPoint& p = set.p[i];
    PointLaw& q = law[i];
    const VECTOR3 e_lat = crossp(p.n, p.e_lng);
    q.jn = Row(p.n, p.r);
    q.jt[0] = Row(p.e_lng, p.r);
    q.jt[1] = Row(e_lat, p.r);
    // an absent point has no force: no spring, no damper
    const double present = p.absent ? 0.0 : 1.0;
    // the normal force -k d - c r, d the height at the end of the step and r its rate; a point
    // clear of the ground at the start comes into it only within the step, so its rate is
    // taken over the depth it reaches: then it presses only if it ends the step in the ground
    q.a = (-p.k * p.h - p.c * std::max(p.h, 0.0) / h) * present;
    q.b = (p.c + h * p.k) * present;
    q.beta = (p.c_stick + h * p.k_stick) * present;
    q.y0[0] = p.k_stick * dotp(p.stretch, p.e_lng) * present;
    q.y0[1] = p.k_stick * dotp(p.stretch, e_lat) * present;
    q.bound = 0;
    p.vn_start = Dot6(q.jn, u0);
    const double a = Dot6(q.jt[0], u0), b = Dot6(q.jt[1], u0);
    vt0[i] = std::sqrt(a * a + b * b);
    extent = std::max(extent, length(p.r));
    out.deepest = std::max(out.deepest, -p.h);
  }
  Ground ground{law, set.count, h};
  const double tolerance =
      kTolerance * (1 + length(v0) + length(ws0) * extent + h * length(force) / std::max(L.mass, 1e-300));
  // a lower bound of the inertia's least eigenvalue (Gershgorin's; not positive: none)
  double least_inertia = 1e300;
  for (int i = 0; i < 3; ++i) {
    double bound = A0.a[3 + i][3 + i];
    for (int j = 0; j < 3; ++j)
      if (j != i) bound -= std::fabs(A0.a[3 + i][3 + j]);
    least_inertia = std::min(least_inertia, bound);
  }
  if (!(least_inertia > 0)) least_inertia = 0;

  // Newton's method on phi(u) = u A0 u / 2 - b0 u + the ground's potential, whose gradient is
  // the momentum balance; Coulomb's bounds lag one iterate
  Vec6 u = u0;
  out.converged = false;
  double pull[kMaxContacts][2];  // each point's friction pull at u
  for (int it = 0; it < kMaxIterations; ++it) {
    // the gradient at u, each point's bound taken from its normal force there
    Vec6 grad = Residual(A0, b0, u);
    for (int i = 0; i < set.count; ++i) {
      PointLaw& q = law[i];
      const double fn = ground.Normal(i, u);
      double* y = pull[i];
      double f[2];
      ground.Pull(i, u, y);
      q.bound = FrictionCoefficient(set.p[i], y[0], y[1]) * fn;
      if (!(fn > 0)) continue;
      Ground::Friction(y, q.bound, f);
      for (int j = 0; j < 6; ++j) grad.e[j] -= h * (fn * q.jn.e[j] + f[0] * q.jt[0].e[j] + f[1] * q.jt[1].e[j]);
    }
    // no point's velocity would change by more than the tolerance: done without a solve, as a
    // vessel at rest mostly is. H is A0 and more, so Newton's step d = -H^-1 grad has
    // d A0 d <= d H d = -grad d <= grad A0^-1 grad <= e, and so |dv|^2 <= e / m and
    // |dws|^2 <= e / (least inertia)
    const double e = (grad.e[0] * grad.e[0] + grad.e[1] * grad.e[1] + grad.e[2] * grad.e[2]) / L.mass +
                     (grad.e[3] * grad.e[3] + grad.e[4] * grad.e[4] + grad.e[5] * grad.e[5]) / least_inertia;
    if (std::sqrt(e / L.mass) + std::sqrt(e / least_inertia) * extent <= tolerance) {
      out.converged = true;
      break;
    }
    // the curvature at u
    Sym6 H = A0;
    for (int i = 0; i < set.count; ++i) {
      const PointLaw& q = law[i];
      if (!(ground.Normal(i, u) > 0)) continue;
      AddOuter(H, h * q.b, q.jn);
      const double* y = pull[i];
      const double l = std::sqrt(y[0] * y[0] + y[1] * y[1]);
      if (l <= q.bound) {
        AddOuter(H, h * q.beta, q.jt[0]);
        AddOuter(H, h * q.beta, q.jt[1]);
      } else if (l > 0) {
        // sliding: the bound across the direction of the pull, none along it
        const double g = h * q.beta * q.bound / l;
        const double c0 = -y[1] / l, c1 = y[0] / l;
        Vec6 across;
        for (int j = 0; j < 6; ++j) across.e[j] = c0 * q.jt[0].e[j] + c1 * q.jt[1].e[j];
        AddOuter(H, g, across);
      }
    }
    Vec6 step, minus;
    for (int j = 0; j < 6; ++j) minus.e[j] = -grad.e[j];
    if (!SolveSpd(H, minus, step)) break;  // not finite: reported as unconverged
    const double size = std::sqrt(step.e[0] * step.e[0] + step.e[1] * step.e[1] + step.e[2] * step.e[2]) +
                        std::sqrt(step.e[3] * step.e[3] + step.e[4] * step.e[4] + step.e[5] * step.e[5]) * extent;
    if (!std::isfinite(size)) break;
    if (size <= tolerance) {
      for (int j = 0; j < 6; ++j) u.e[j] += step.e[j];
      out.converged = true;
      break;
    }
    // the step along which phi is least. phi is convex, so its slope along the step only grows;
    // between the moments a point starts or stops pressing it grows smoothly, at a point's
    // moment by as much as its spring is stiff: the bracket of its zero is narrowed to one such
    // stretch first, then found by regula falsi
    const double d0 = Dot6(grad, step);
    double t = 1, d = ground.Slope(A0, b0, u, step, 1);
    double lo = 0, d_lo = d0, hi = 1, d_hi = d;
    if (d > 0) {
      double moments[kMaxContacts];
      const int n = ground.Kinks(u, step, moments);
      for (int k = 0; k < n; ++k) {
        const double dk = ground.Slope(A0, b0, u, step, moments[k]);
        if (dk >= 0) {
          hi = moments[k], d_hi = dk;
          break;
        }
        lo = moments[k], d_lo = dk;
      }
      t = hi, d = d_hi;
    }
    int side = 0;
    for (int k = 0; d > 0 && d_lo < 0 && k < kLineSearch; ++k) {
      t = lo + (hi - lo) * d_lo / (d_lo - d_hi);
      d = ground.Slope(A0, b0, u, step, t);
      if (std::fabs(d) <= kSlopeFraction * -d0) break;
      // Illinois: an end kept twice has its slope halved, so the bracket closes from both sides
      if (d < 0) {
        lo = t, d_lo = d;
        if (side < 0) d_hi *= 0.5;
        side = -1;
      } else {
        hi = t, d_hi = d;
        if (side > 0) d_lo *= 0.5;
        side = 1;
      }
    }
    for (int j = 0; j < 6; ++j) u.e[j] += t * step.e[j];
  }

  // the points at the velocities the solve ended with: who presses, the friction springs, and
  // the fastest a point that met the ground in this step came at it
  const MATRIX3 Q = GroundTurn(spin, h);
  for (int i = 0; i < set.count; ++i) {
    ContactPoint& p = set.p[i];
    PointLaw& q = law[i];
    const double fn = ground.Normal(i, u);
    double y[2];
    ground.Pull(i, u, y);
    q.bound = FrictionCoefficient(p, y[0], y[1]) * fn;
    p.vn_end = Dot6(q.jn, u);
    p.pressed = fn > 0;
    if (!p.pressed) {
      p.stretch_end = {0, 0, 0};
      continue;
    }
    const VECTOR3 e_lat = crossp(p.n, p.e_lng);
    VECTOR3 stretch = p.stretch + (p.e_lng * Dot6(q.jt[0], u) + e_lat * Dot6(q.jt[1], u)) * h;
    const double l = length(stretch), most = q.bound / std::max(p.k_stick, 1e-300);
    if (l > most) stretch = stretch * (most / l);
    p.stretch_end = Mul(Q, stretch);
    ++out.active;
    out.body |= !p.foot;
    out.later |= p.h > kArrivalDepth;
    if (p.h > -kArrivalDepth) {
      out.arrival = std::max(out.arrival, -p.vn_start);
      out.across = std::max(out.across, vt0[i]);
    }
  }

  // move with the end velocities, then turn with the ground back into the global frame
  const VECTOR3 v1{u.e[0], u.e[1], u.e[2]}, ws1{u.e[3], u.e[4], u.e[5]};
  const VECTOR3 r1 = s.r + v1 * h;
  const MATRIX3 R1 = Rotate(s.R, TMul(s.R, ws1) * -1.0, h);
  s.r = Mul(Q, r1);
  s.R = Mul(Q, R1);
  s.v = Mul(Q, v1) + crossp(om, s.r);
  s.w = TMul(s.R, Mul(Q, ws1) + om) * -1.0;
  return out;
}

void KeepStretch(const Composite& c, const Body& body, const ContactSet& set) {
  for (int i = 0; i < c.count; ++i)
    std::fill(c.members[i].v->state.stretch.begin(), c.members[i].v->state.stretch.end(), VECTOR3{0, 0, 0});
  const MATRIX3 O = body.Orientation();
  for (int i = 0; i < set.count; ++i) {
    const ContactPoint& p = set.p[i];
    if (p.pressed) p.owner->state.stretch[p.index] = TMul(O, p.stretch_end);
  }
}

double FirstMeeting(ContactSet& set, const ContactLoads& loads, const VECTOR3& spin, const RigidState& s, double h) {
  bool pressed[kMaxContacts];
  VECTOR3 stretch_end[kMaxContacts];
  double vn_end[kMaxContacts];
  for (int i = 0; i < set.count; ++i) {
    ContactPoint& p = set.p[i];
    pressed[i] = p.pressed;
    stretch_end[i] = p.stretch_end;
    vn_end[i] = p.vn_end;
    p.absent = p.pressed && p.h > kArrivalDepth;
  }
  RigidState free = s;
  ContactStep(set, loads, spin, free, h);
  double first = h;
  for (int i = 0; i < set.count; ++i) {
    ContactPoint& p = set.p[i];
    if (p.absent) {
      // p.h + vn_start t + (vn_end - vn_start) t^2 / 2h reaches zero
      const double a = 0.5 * (p.vn_end - p.vn_start) / h, b = p.vn_start, c = p.h;
      double t = h;
      if (std::fabs(a) > 1e-12 * std::fabs(b) / h) {
        const double disc = b * b - 4 * a * c;
        if (disc >= 0) {
          // the root where it first comes down to the ground
          const double q = -0.5 * (b + std::copysign(std::sqrt(disc), b));
          const double r1 = q / a, r2 = q != 0 ? c / q : h;
          for (double r : {r1, r2})
            if (r > 0 && r < t) t = r;
        }
      } else if (b < 0) {
        t = c / -b;
      }
      first = std::min(first, t);
    }
    p.absent = false;
    p.pressed = pressed[i];
    p.stretch_end = stretch_end[i];
    p.vn_end = vn_end[i];
  }
  return first;
}

}  // namespace host
