// The reference mission's ground contacts: every contact step solved to its tolerance, at the
// default step and twice it, and the verdicts the design leads to: the lander lands as its law
// ends its descent, the rest meet the ground far too fast.
#include <fstream>
#include <sstream>
#include <string>

#include "physics_fixture.h"

namespace {

using physics_test::PhysicsTest;

TEST_F(PhysicsTest, ReferenceMissionSolvesEveryContactStepAndTheLanderLands) {
  for (double dt : {0.01, 0.02}) {
    world_.reset();
    std::ifstream in(testing_support::SourceDir() + "/data/scenarios/mars_edl.scn");
    std::stringstream text;
    text << in.rdbuf();
    Load(text.str());
    const long steps = std::lround(470 / dt);
    for (long i = 0; i < steps; ++i) {
      // the key script's release of the capsule, 10 s in
      if (i == std::lround(10 / dt)) World().PressKey(*World().FindByName("Bus"), OAPI_KEY_J);
      World().Step(dt);
    }
    int touchdowns = 0;
    for (const host::Event& e : World().Events().All()) {
      touchdowns += e.event == "touchdown";
      EXPECT_NE(e.event, "warning") << "at dt " << dt << ": " << e.vessel << " "
                                    << std::get<std::string>(*e.Find("message"));
    }
    EXPECT_EQ(touchdowns, 4) << "the bus, the heat shield, the capsule and the lander";
    for (const char* name : {"Bus", "KTX_Heatshield", "KTX_Capsule", "Velquin"}) {
      const host::Vessel* v = World().FindByName(name);
      ASSERT_NE(v, nullptr) << name;
      const bool lander = std::string(name) == "Velquin";
      EXPECT_EQ(v->state.crashed, !lander) << name << " at dt " << dt;
      if (lander) {
        EXPECT_TRUE(v->state.landed) << "at dt " << dt;
      }
    }
  }
}

}  // namespace
