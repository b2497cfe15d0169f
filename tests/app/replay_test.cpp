// replay.html's frames as kept: whatever interpolation between kept frames would lose is kept,
// vessels' comings and goings and changes in steps are kept, a long run stays within its bound;
// and the page's data block survives any text a run can hold.
#include "replay.h"
#include "replay_thinning.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kRadius = 3389.5e3;  // m, the planet's

// A vessel at time t: descending along a great circle, turning about its y axis, one animation
// running from 0 to 1 over the run, and its second mesh shown from `shown_at` on.
app::ReplayVesselState Vessel(std::size_t index, double t, double shown_at) {
  app::ReplayVesselState s;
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
std::vector<app::ReplayFrame> Descent() {
  std::vector<app::ReplayFrame> frames;
  for (int n = 0; n <= 5000; ++n) {
    app::ReplayFrame f;
    f.t = 0.1 * n;
    f.sun = {1, 0, 0};
    f.vessels.push_back(Vessel(0, f.t, 123.4));
    if (f.t >= 200 - 1e-9 && f.t < 300 - 1e-9) f.vessels.push_back(Vessel(1, f.t, 1e9));
    frames.push_back(f);
  }
  return frames;
}

double Lerp(double a, double b, double u) { return a + (b - a) * u; }

TEST(ReplayFrames, KeepWhatInterpolationWouldLose) {
  const std::vector<app::ReplayFrame> frames = Descent();
  const std::vector<std::size_t> kept = app::KeptFrames(frames, 4000);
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

  // every dropped frame, as the page interpolates it from the kept ones around it
  for (std::size_t k = 0; k + 1 < kept.size(); ++k) {
    const app::ReplayFrame &a = frames[kept[k]], &b = frames[kept[k + 1]];
    for (std::size_t i = kept[k] + 1; i < kept[k + 1]; ++i) {
      const app::ReplayFrame& x = frames[i];
      const double u = (x.t - a.t) / (b.t - a.t);
      ASSERT_EQ(a.vessels.size(), x.vessels.size());
      ASSERT_EQ(b.vessels.size(), x.vessels.size());
      for (std::size_t v = 0; v < x.vessels.size(); ++v) {
        const app::ReplayVesselState &sa = a.vessels[v], &sb = b.vessels[v], &sx = x.vessels[v];
        const VECTOR3 p{Lerp(sa.pos.x, sb.pos.x, u), Lerp(sa.pos.y, sb.pos.y, u), Lerp(sa.pos.z, sb.pos.z, u)};
        EXPECT_LE(length(p - sx.pos), 0.05 + 2e-5 * sx.alt) << "t " << x.t;
        // normalised linear interpolation of the attitude, as the page turns
        double q[4], norm = 0, dot = 0;
        for (int c = 0; c < 4; ++c) {
          q[c] = Lerp(sa.q[c], sb.q[c], u);
          norm += q[c] * q[c];
        }
        for (int c = 0; c < 4; ++c) dot += q[c] * sx.q[c];
        EXPECT_LE(2 * std::acos(std::min(1.0, std::fabs(dot) / std::sqrt(norm))), 0.5 * kPi / 180 + 1e-6)
            << "t " << x.t;
        EXPECT_NEAR(Lerp(sa.anims[0], sb.anims[0], u), sx.anims[0], 0.005) << "t " << x.t;
        EXPECT_EQ(sa.meshes, sx.meshes) << "t " << x.t;
      }
    }
  }
}

TEST(ReplayFrames, ARestlessRunStaysWithinItsBound) {
  // a vessel that jitters by 6 m at every sample, then one whose mesh flickers as well: nothing
  // interpolates, so the tolerances must give, and what they cannot take is thinned
  for (bool flicker : {false, true}) {
    std::vector<app::ReplayFrame> frames = Descent();
    for (std::size_t n = 0; n < frames.size(); ++n) {
      frames[n].vessels[0].pos.y = (n % 2) ? 3.0 : -3.0;
      if (flicker) frames[n].vessels[0].meshes[0] = static_cast<int>(n % 2);
    }
    const std::vector<std::size_t> kept = app::KeptFrames(frames, 400);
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
  app::ReplayRecorder none;
  host::Event e;
  e.t = 1.5;
  e.event = "created";
  e.vessel = nasty;
  none.Record(e);
  const app::ReplayInput in{"a<b>&\"c\"", 10, &none};

  const std::string data = app::ReplayData(in);
  EXPECT_EQ(data.find('<'), std::string::npos);
  const nlohmann::json j = nlohmann::json::parse(data);
  EXPECT_EQ(j["scenario"], in.scenario);
  EXPECT_EQ(j["events"][0]["vessel"], nasty);
  EXPECT_TRUE(j["tracks"].empty());

  const std::string page = app::ReplayHtml(in);
  std::size_t closes = 0;
  for (std::size_t at = page.find("</script>"); at != std::string::npos; at = page.find("</script>", at + 1)) ++closes;
  EXPECT_EQ(closes, 2u) << "the data block and the script, each closed once";
  EXPECT_NE(page.find("<title>a&lt;b&gt;&amp;&quot;c&quot; "), std::string::npos);
  EXPECT_EQ(page.find("{{"), std::string::npos) << "a slot left unfilled";
}

}  // namespace
