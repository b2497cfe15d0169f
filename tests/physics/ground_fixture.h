// Vessels meeting the ground of a still, airless Mars: put at a height and attitude with a
// speed at the moment of contact, then judged by the events the host writes.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <variant>

#include "hull.h"
#include "physics_fixture.h"

namespace physics_test {

// A box 2 m wide and high and 3 m long on three feet given by position only (2 Hz springs,
// friction 0.1 along its +z heading, 0.5 across): the front foot and the middle of the rear
// pair 1 m below the cg and 1 m and 0.5 m from it, so each foot carries a third of the weight.
// Its feet are skids that may meet the ground sliding at up to 6 m/s.
constexpr const char* kBoxClass =
    "EmptyMass = 1000\n"
    "MaxHorizontalImpactSpeed = 6\n"
    "Size = 2\n"
    "PMI = 1.08 1.08 0.67\n"
    "CrossSections = 6 6 4\n"
    "Touchdown = 0 -1 1\n"
    "Touchdown = -1 -1 -0.5\n"
    "Touchdown = 1 -1 -0.5\n";
constexpr double kBoxMass = 1000, kBoxPitchInertia = 1.08 * 1000, kBoxFootDepth = 1;

class GroundTest : public PhysicsTest {
 protected:
  void SetUp() override {
    PhysicsTest::SetUp();
    AddClass("test/box", kBoxClass);
    Ground();
  }
  // Still Mars without air (the world's, made anew after world_.reset()); the local frame at
  // 10 N 20 E.
  host::Body& Ground() {
    host::Body& mars = Mars();
    SetAir(mars, nullptr);
    StopSpin(mars);
    up_ = Up(mars, 10, 20);
    north_ = unit(mars.pole - up_ * dotp(mars.pole, up_));
    return mars;
  }
  // An attitude given in the local frame (x east, y up, z north) in global axes.
  MATRIX3 Local(const MATRIX3& a) const { return host::Mul(host::FromCols(crossp(up_, north_), up_, north_), a); }
  // In the local frame: +y up and +z (the heading) north, turned by `tilt` (rad) about x,
  // nose down; and +z (a heat-shield side) down, +y north.
  static MATRIX3 Tilted(double tilt) { return host::AxisAngle({1, 0, 0}, tilt); }
  static MATRIX3 ZDown() { return host::FromCols({1, 0, 0}, {0, 0, 1}, {0, -1, 0}); }
  double G() { return Mars().gm / (Mars().radius * Mars().radius); }

  // Puts v with attitude `a` (local frame) so that its lowest point (a touchdown point or a
  // corner of its body) is `gap` above the ground, falling so that it meets the ground at `down`
  // m/s and moving north at `across` m/s.
  void Drop(host::Vessel& v, const MATRIX3& a, double gap, double down, double across = 0) {
    host::Body& mars = Ground();  // after a load, which turns the still planet to its date
    const MATRIX3 R = Local(a);
    VECTOR3 corners[host::kBodyCorners];
    host::BodyCorners(v, corners);
    double lowest = 0;
    for (const VECTOR3& k : corners) lowest = std::min(lowest, dotp(host::Mul(R, k), up_));
    for (const TOUCHDOWNVTX& td : v.config.touchdown) lowest = std::min(lowest, dotp(host::Mul(R, td.pos), up_));
    VECTOR3 r = up_ * (mars.radius + gap - lowest);
    double start = std::sqrt(std::max(down * down - 2 * G() * gap, 0.0));
    World().Place(v, mars, r, up_ * -start + north_ * across, R, {0, 0, 0});
  }

  // The cause of the first crash of a vessel, "" for none.
  std::string Verdict(const std::string& vessel) {
    for (const host::Event* e : World().Events().Named("crash")) {
      if (e->vessel != vessel) continue;
      const host::Event::Value* cause = e->Find("cause");
      return cause ? std::get<std::string>(*cause) : std::string("crash");
    }
    return "";
  }

  // Height of the vessel's origin above the ground, m.
  double OriginHeight(const host::Vessel& v) { return length(v.state.kin.rpos) - Mars().radius; }

  VECTOR3 up_{0, 1, 0}, north_{0, 0, 1};
};

}  // namespace physics_test
