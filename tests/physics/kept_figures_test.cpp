// Figures the step keeps from one step to the next because they follow from a set-up alone (a
// vessel's hull, an attachment's pose): each must be worked out again, to the bit, as soon as
// anything it follows from changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "hull.h"
#include "kinematics.h"
#include "math3.h"

namespace {

bool SameBits(const MATRIX3& a, const MATRIX3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

host::Vessel Box() {
  host::Vessel v;
  v.config.size = 2;
  v.config.cross_sections = {6, 6, 4};
  v.config.touchdown = {TOUCHDOWNVTX{{0, -1, 1}, 0, 0, 3, 0.1}, TOUCHDOWNVTX{{-1, -1, -0.5}, 0, 0, 3, 0.1},
                        TOUCHDOWNVTX{{1, -1, -0.5}, 0, 0, 3, 0.1}};
  host::FitBase(v.config);
  return v;
}

// What the hull must be: the corners BodyCorners gives now, and the farthest of them and of the
// feet from the origin.
void ExpectCurrent(const host::Vessel& v, const std::string& after) {
  VECTOR3 fresh[host::kBodyCorners];
  host::BodyCorners(v, fresh);
  double far = 0;
  for (const VECTOR3& k : fresh) far = std::max(far, dotp(k, k));
  for (const TOUCHDOWNVTX& td : v.config.touchdown) far = std::max(far, dotp(td.pos, td.pos));
  const host::HullShape& kept = host::Hull(v);
  for (int i = 0; i < host::kBodyCorners; ++i) EXPECT_TRUE(host::SameBits(kept.corners[i], fresh[i])) << after;
  EXPECT_TRUE(host::SameBits(kept.reach, std::sqrt(far))) << after;
}

TEST(KeptFiguresTest, HullFollowsEveryChangeOfTheSetUp) {
  const std::vector<std::pair<std::string, std::function<void(host::VesselConfig&)>>> changes = {
      {"size", [](host::VesselConfig& c) { c.size = 0.5; }},
      {"cross-sections",
       [](host::VesselConfig& c) {
         c.cross_sections = {1, 2, 3};
       }},
      {"a cross-section not positive", [](host::VesselConfig& c) { c.cross_sections.y = 0; }},
      {"a foot moved", [](host::VesselConfig& c) { c.touchdown[0].pos.y = -3; }},
      {"a foot added",
       [](host::VesselConfig& c) {
         c.touchdown.push_back(TOUCHDOWNVTX{{0, -1, -3}, 0, 0, 3, 0.1});
       }},
      {"feet in a line",
       [](host::VesselConfig& c) {
         c.touchdown[0].pos = {0, -1, -0.5};
       }},
      {"no feet", [](host::VesselConfig& c) { c.touchdown.clear(); }},
      {"a sign of zero", [](host::VesselConfig& c) { c.touchdown[1].pos.z = -0.0; }},
  };
  for (const auto& [what, change] : changes) {
    host::Vessel v = Box();
    ExpectCurrent(v, "as set up");
    ExpectCurrent(v, "asked again");
    change(v.config);
    host::FitBase(v.config);  // as whatever sets the points does
    ExpectCurrent(v, what);
  }
}

TEST(KeptFiguresTest, AttachmentPoseFollowsEveryChangeOfEitherPoint) {
  auto point = [](VECTOR3 pos, VECTOR3 dir, VECTOR3 rot) {
    host::AttachmentRecord a;
    a.pos = pos, a.dir = dir, a.rot = rot;
    return a;
  };
  const host::AttachmentRecord parent0 = point({0, 0, 1}, {0, 0, 1}, {0, 1, 0});
  const host::AttachmentRecord child0 = point({0, 0.5, 0}, {0, -1, 0}, {1, 0, 0});
  const std::vector<std::pair<std::string, std::function<void(host::AttachmentRecord&, host::AttachmentRecord&)>>>
      changes = {
          {"parent's position", [](auto& p, auto&) { p.pos.x = 2; }},
          {"parent's direction",
           [](auto& p, auto&) {
             p.dir = {1, 0, 0};
           }},
          {"parent's rotation",
           [](auto& p, auto&) {
             p.rot = {1, 1, 0};
           }},
          {"child's position", [](auto&, auto& c) { c.pos.z = -1; }},
          {"child's direction",
           [](auto&, auto& c) {
             c.dir = {0, 0, 1};
           }},
          {"child's rotation",
           [](auto&, auto& c) {
             c.rot = {0, 0, 1};
           }},
      };
  for (const auto& [what, change] : changes) {
    host::AttachmentRecord parent = parent0, child = child0;
    host::AttachmentPose(parent, child);  // kept with the parent's point
    change(parent, child);
    const host::RelPose kept = host::AttachmentPose(parent, child);
    // records made anew keep nothing: their pose is worked out from scratch
    host::AttachmentRecord p = point(parent.pos, parent.dir, parent.rot), c = point(child.pos, child.dir, child.rot);
    const host::RelPose fresh = host::AttachmentPose(p, c);
    EXPECT_TRUE(SameBits(kept.Rrel, fresh.Rrel)) << what;
    EXPECT_TRUE(host::SameBits(kept.pos, fresh.pos)) << what;
  }
}

}  // namespace
