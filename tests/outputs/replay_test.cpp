// replay.html's frames as kept: whatever interpolation between kept frames would lose is kept,
// vessels' comings and goings and changes in steps (meshes, airspeed, attachments) are kept, a
// long run stays within its bound and its memory; a frame names a carrier by its geometry; and
// the page's data block survives any text a run can hold.
#include "replay.h"
#include "replay_recorder.h"
#include "replay_thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../physics/physics_fixture.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 3389.5e3;  // m, the planet's

// A vessel at time t: descending along a great circle, turning about its y axis, one animation
// running from 0 to 1 over the run, and its second mesh shown from `shown_at` on.
outputs::ReplayVesselState Vessel(std::size_t index, double t, double shown_at) {
  outputs::ReplayVesselState s;
  s.vessel = index;
  const double alt = std::max(0.0, 20e3 - 40 * t);
  const double angle = 2e-4 * t;  // rad along the great circle
  s.pos = {(kRadius + alt) * std::cos(angle), 0, (kRadius + alt) * std::sin(angle)};
  const double turn = 0.02 * t;  // rad about y
  s.q[0] = 0, s.q[1] = std::sin(turn / 2), s.q[2] = 0, s.q[3] = std::cos(turn / 2);
  s.alt = alt;
  s.airspeed = 100;
  s.anims = {std::min(1.0, t / 400)};
  s.meshes = {1, t >= shown_at ? 1 : 0};
  return s;
}

// 500 s at 0.1 s; a second vessel exists from 200 s to 300 s.
std::vector<outputs::ReplayFrame> Descent() {
  std::vector<outputs::ReplayFrame> frames;
  for (int n = 0; n <= 5000; ++n) {
    outputs::ReplayFrame f;
    f.t = 0.1 * n;
    f.sun = {1, 0, 0};
    f.vessels.push_back(Vessel(0, f.t, 123.4));
    if (f.t >= 200 - 1e-9 && f.t < 300 - 1e-9) f.vessels.push_back(Vessel(1, f.t, 1e9));
    frames.push_back(f);
  }
  return frames;
}

double Lerp(double a, double b, double u) { return a + (b - a) * u; }

// Every dropped frame, as the page interpolates it from the kept ones around it, within the
// first tolerances.
void ExpectToldByKept(const std::vector<outputs::ReplayFrame>& frames, const std::vector<std::size_t>& kept) {
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const outputs::ReplayFrame &a = frames[kept[k]], &b = frames[kept[k + 1]];
    for (std::size_t i = kept[k] + 1; i < kept[k + 1]; ++i) {
      const outputs::ReplayFrame& x = frames[i];
      const double u = (x.t - a.t) / (b.t - a.t);
      ASSERT_EQ(a.vessels.size(), x.vessels.size());
      ASSERT_EQ(b.vessels.size(), x.vessels.size());
      for (std::size_t v = 0; v < x.vessels.size(); ++v) {
        const outputs::ReplayVesselState &sa = a.vessels[v], &sb = b.vessels[v], &sx = x.vessels[v];
        const VECTOR3 p{Lerp(sa.pos.x, sb.pos.x, u), Lerp(sa.pos.y, sb.pos.y, u), Lerp(sa.pos.z, sb.pos.z, u)};
        ASSERT_LE(length(p - sx.pos), 0.05 + 2e-5 * sx.alt) << "t " << x.t;
        // normalised linear interpolation of the attitude, as the page turns
        double q[4], norm = 0, dot = 0;
        for (int c = 0; c < 4; ++c) {
          q[c] = Lerp(sa.q[c], sb.q[c], u);
          norm += q[c] * q[c];
        }
        for (int c = 0; c < 4; ++c) dot += q[c] * sx.q[c];
        ASSERT_LE(2 * std::acos(std::min(1.0, std::fabs(dot) / std::sqrt(norm))), 0.5 * kPi / 180 + 1e-6)
            << "t " << x.t;
        ASSERT_NEAR(Lerp(sa.anims[0], sb.anims[0], u), sx.anims[0], 0.005) << "t " << x.t;
        ASSERT_NEAR(Lerp(sa.airspeed, sb.airspeed, u), sx.airspeed, 0.5 + 1e-3 * std::fabs(sx.airspeed)) << "t " << x.t;
        ASSERT_TRUE(sa.meshes == sx.meshes && sb.meshes == sx.meshes) << "t " << x.t;
        ASSERT_TRUE(sa.parent == sx.parent && sb.parent == sx.parent) << "t " << x.t;
      }
    }
  }
}

TEST(ReplayFrames, KeepWhatInterpolationWouldLose) {
  const std::vector<outputs::ReplayFrame> frames = Descent();
  const std::vector<std::size_t> kept = outputs::KeptFrames(frames, 4000);
  ASSERT_GE(kept.size(), 2u);
  EXPECT_LT(kept.size(), frames.size() / 10) << "a smooth run needs few frames";
  EXPECT_EQ(kept.front(), 0u);
  EXPECT_EQ(kept.back(), frames.size() - 1);

  auto is_kept = [&](std::size_t i) { return std::binary_search(kept.begin(), kept.end(), i); };
  // a step (the mesh shown at 123.4 s) and a vessel's coming and going, each on both sides
  for (double t : {123.4, 200.0, 300.0}) {
    const std::size_t i = static_cast<std::size_t>(std::lround(t / 0.1));
    EXPECT_TRUE(is_kept(i) && is_kept(i - 1)) << "the change at " << t << " s";
  }
  ExpectToldByKept(frames, kept);
}

// An airspeed that jumps (a canopy opening, a gust on the ground) and an attachment made and let
// go, on a vessel descending and on one at rest: each change is kept on both sides.
TEST(ReplayFrames, StepsAreKeptOnBothSides) {
  for (bool at_rest : {false, true}) {
    SCOPED_TRACE(at_rest ? "at rest" : "descending");
    std::vector<outputs::ReplayFrame> frames;
    for (int n = 0; n <= 3000; ++n) {
      outputs::ReplayFrame f;
      f.t = 0.1 * n;
      f.sun = {1, 0, 0};
      outputs::ReplayVesselState s = Vessel(0, at_rest ? 500 : f.t, 1e9);
      if (f.t >= 100 - 1e-9) s.airspeed += 20;
      if (f.t >= 150 - 1e-9 && f.t < 200 - 1e-9) s.parent = 1;
      f.vessels.push_back(s);
      frames.push_back(f);
    }
    const std::vector<std::size_t> kept = outputs::KeptFrames(frames, 4000);
    for (int i : {1000, 1500, 2000})
      EXPECT_TRUE(std::binary_search(kept.begin(), kept.end(), i) &&
                  std::binary_search(kept.begin(), kept.end(), i - 1))
          << "the change at frame " << i;
    ExpectToldByKept(frames, kept);
  }
}

TEST(ReplayFrames, AVesselThatBarelyMovesIsToldToo) {
  // on the ground and trembling in its position, its attitude or its animation, by a fraction
  // of its tolerance or by a few times as much, at periods of a few seconds
  constexpr double kTolerance[] = {0.05, 0.5 * kPi / 180, 0.005};  // m, rad, state
  for (int quantity = 0; quantity < 3; ++quantity) {
    for (double amplitude : {1e-3, 0.1, 0.4, 0.8, 2.0, 4.0}) {
      std::vector<outputs::ReplayFrame> frames;
      for (int n = 0; n <= 3000; ++n) {
        outputs::ReplayFrame f;
        f.t = 0.1 * n;
        f.sun = {1, 0, 0};
        outputs::ReplayVesselState s = Vessel(0, 500, 0);  // landed
        s.q[0] = 0, s.q[1] = 0, s.q[2] = 0, s.q[3] = 1;
        s.anims = {0.5};
        const double wobble = amplitude * kTolerance[quantity] * std::sin(f.t * 1.7);
        if (quantity == 0) s.pos.y += wobble;
        if (quantity == 1) s.q[0] = std::sin(wobble / 2), s.q[3] = std::cos(wobble / 2);
        if (quantity == 2) s.anims[0] += wobble;
        f.vessels.push_back(s);
        frames.push_back(f);
      }
      SCOPED_TRACE("quantity " + std::to_string(quantity) + ", amplitude " + std::to_string(amplitude));
      const std::vector<std::size_t> kept = outputs::KeptFrames(frames, 4000);
      ExpectToldByKept(frames, kept);
      if (amplitude <= 0.1 && quantity != 1) {
        EXPECT_LE(kept.size(), 32u) << "one frame in 10 s";
      }
    }
  }
}

TEST(ReplayFrames, ALongRunStaysWithinItsMemory) {
  // 20,000 s at 0.1 s, the Sun turning over the planet as Mars turns: a descent of 500 s (a mesh
  // shown at 123.4 s), then at rest with the last digits of its position stirring
  const std::size_t max_frames = 300;
  outputs::ReplayThinner thinner(max_frames);
  std::size_t most = 0;
  const int count = 200000;
  for (int n = 0; n < count; ++n) {
    outputs::ReplayFrame f;
    f.t = 0.1 * n;
    const double turn = 7.088e-5 * f.t;  // rad
    f.sun = {std::cos(turn), 0, std::sin(turn)};
    f.vessels.push_back(Vessel(0, std::min(f.t, 500.0), 123.4));
    f.vessels[0].pos.x += 1e-9 * (n % 7);
    thinner.Add(f);
    most = std::max(most, thinner.InMemory());
  }
  EXPECT_LE(most, thinner.MaxInMemory());
  EXPECT_LT(most, 3 * max_frames + 3 * outputs::ReplayThinner::kWidestGap) << "bounded, whatever the length";

  const std::vector<outputs::ReplayThinner::Kept> kept = thinner.Frames();
  ASSERT_LE(kept.size(), max_frames);
  EXPECT_EQ(kept.front().n, 0u);
  EXPECT_EQ(kept.back().n, static_cast<std::size_t>(count - 1));
  std::vector<std::size_t> numbers;
  for (const auto& k : kept) numbers.push_back(k.n);
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_TRUE(std::binary_search(numbers.begin(), numbers.end(), 1234u) &&
              std::binary_search(numbers.begin(), numbers.end(), 1233u))
      << "the mesh shown, on both sides";
  const auto in_flight = std::count_if(numbers.begin(), numbers.end(), [](std::size_t n) { return n <= 5000; });
  const double even_share = static_cast<double>(max_frames) * 5000 / count;  // frames in flight if spread evenly
  EXPECT_GE(static_cast<double>(in_flight), 3 * even_share) << "the flight keeps its detail, the rest takes little";
}

TEST(ReplayFrames, FramesHandedOverAreKeptAsCopiedOnes) {
  // as a recorder hands them: one frame filled anew each sample, its storage traded for a spare
  const std::vector<outputs::ReplayFrame> frames = Descent();
  outputs::ReplayThinner copied(50), handed(50);
  outputs::ReplayFrame scratch;
  for (const outputs::ReplayFrame& f : frames) {
    copied.Add(f);
    scratch = f;
    handed.Add(std::move(scratch));
    ASSERT_EQ(handed.Latest().t, f.t);
  }
  const std::vector<outputs::ReplayThinner::Kept> a = copied.Frames(), b = handed.Frames();
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].n, b[i].n);
    EXPECT_EQ(b[i].frame->t, frames[b[i].n].t);
    ASSERT_EQ(b[i].frame->vessels.size(), frames[b[i].n].vessels.size());
    for (std::size_t v = 0; v < b[i].frame->vessels.size(); ++v) {
      EXPECT_EQ(b[i].frame->vessels[v].pos.y, frames[b[i].n].vessels[v].pos.y);
      EXPECT_EQ(b[i].frame->vessels[v].meshes, frames[b[i].n].vessels[v].meshes);
    }
  }
}

TEST(ReplayFrames, ARestlessRunStaysWithinItsBound) {
  // a vessel that jitters by 6 m at every sample, then one whose mesh flickers as well: nothing
  // interpolates, so the tolerances must give, and what they cannot take is thinned
  for (bool flicker : {false, true}) {
    std::vector<outputs::ReplayFrame> frames = Descent();
    for (std::size_t n = 0; n < frames.size(); ++n) {
      frames[n].vessels[0].pos.y = (n % 2) ? 3.0 : -3.0;
      if (flicker) frames[n].vessels[0].meshes[0] = static_cast<int>(n % 2);
    }
    outputs::ReplayThinner thinner(400);
    std::size_t most = 0;
    for (const outputs::ReplayFrame& f : frames) {
      thinner.Add(f);
      most = std::max(most, thinner.InMemory());
    }
    EXPECT_LE(most, thinner.MaxInMemory()) << "flicker " << flicker;
    std::vector<std::size_t> kept;
    for (const auto& k : thinner.Frames()) kept.push_back(k.n);
    EXPECT_LE(kept.size(), 400u) << "flicker " << flicker;
    if (flicker) {
      EXPECT_EQ(kept.size(), 400u) << "thinned to the bound, no further";
    }
    EXPECT_TRUE(std::is_sorted(kept.begin(), kept.end()));
    EXPECT_EQ(kept.front(), 0u);
    EXPECT_EQ(kept.back(), frames.size() - 1);
  }
}

TEST(ReplayPage, HostileTextStaysInsideTheDataBlock) {
  const std::string nasty = "Lander \"7\", </script><script>alert(1)</script> <!-- x";
  outputs::ReplayRecorder none;
  host::Event e;
  e.t = 1.5;
  e.event = "created";
  e.vessel = nasty;
  none.Record(e);
  outputs::Moment moment;
  moment.what = nasty + " crashed";
  moment.vessel = nasty;
  std::string outcome = "{\"text\":";
  host::AppendJsonString(outcome, nasty);
  const outputs::ReplayInput in{"a<b>&\"c\"", 10, &none, outcome + "}", {moment}};

  const std::string data = outputs::ReplayData(in);
  EXPECT_EQ(data.find('<'), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(data);
  EXPECT_EQ(j["scenario"], in.scenario);
  EXPECT_EQ(j["events"][0]["vessel"], nasty);
  EXPECT_EQ(j["outcome"]["text"], nasty);
  EXPECT_EQ(j["moments"][0]["what"], moment.what);
  EXPECT_TRUE(j["tracks"].empty());

  const std::string page = outputs::ReplayHtml(in);
  std::size_t closes = 0;
  for (std::size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++closes;
  EXPECT_EQ(closes, 2u) << "the data block and the script, each closed once";
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;&quot;c&quot; "), std::string::npos);
  EXPECT_EQ(page.find("{{"), std::string::npos) << "a slot left unfilled";

  // written in pieces, the same page, a name that looks like a slot included
  const std::filesystem::path file = std::filesystem::path(testing::TempDir()) / "replay_test_page.html";
  for (const outputs::ReplayInput& written_in : {in, outputs::ReplayInput{"{{DATA}}", 10, &none, "", {}}}) {
    outputs::WriteReplayHtml(file.string(), written_in);
    std::ifstream written(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, outputs::ReplayHtml(written_in)) << written_in.scenario;
  }
  std::filesystem::remove(file);
}

class ReplayRecording : public physics_test::PhysicsTest {};

// A vessel carried names its carrier's geometry, which a slot freed by a deletion and taken by a
// new vessel does not tell.
TEST_F(ReplayRecording, AFrameNamesTheCarriersGeometry) {
  AddClass("test/physics_rig", "Module = quarn_physics_rig\n");
  const VECTOR3 r{Mars().radius + 1000, 0, 0};
  outputs::ReplayRecorder recorder;
  host::Vessel& gone = Create("test/physics_rig", "Gone", Mars(), r, {0, 0, 0});
  recorder.Sample(World());
  World().DeleteVessel(gone, "");
  host::Vessel& carrier = Create("test/physics_rig", "Carrier", Mars(), r, {0, 0, 0});
  host::Vessel& cargo = Create("test/physics_rig", "Cargo", Mars(), r, {0, 0, 0});
  ASSERT_EQ(carrier.slot, 0u) << "the slot the deleted vessel freed";
  ASSERT_TRUE(carrier.iface->AttachChild(World().Handle(cargo), carrier.iface->GetAttachmentHandle(false, 0),
                                         cargo.iface->GetAttachmentHandle(true, 0)));
  const outputs::ReplayFrame& f = recorder.Sample(World());
  const std::vector<outputs::ReplayGeometry>& g = recorder.Geometries();
  ASSERT_EQ(f.vessels.size(), 2u);
  EXPECT_EQ(g[f.vessels[0].vessel].vessel, "Carrier");
  EXPECT_EQ(f.vessels[0].parent, -1);
  EXPECT_EQ(g[f.vessels[1].vessel].vessel, "Cargo");
  ASSERT_GE(f.vessels[1].parent, 0);
  EXPECT_EQ(g[static_cast<std::size_t>(f.vessels[1].parent)].vessel, "Carrier");
}

}  // namespace
