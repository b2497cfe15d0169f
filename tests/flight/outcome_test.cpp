// A run's outcome against its scenario's goal: a box dropped on still, airless Mars and flown by
// the run loop to rest, judged met, failed or open in the words a person reads, told once as an
// `outcome` event; impacts of discarded hardware marked so; a goal's vessel deleted on board.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../physics/ground_fixture.h"
#include "flight.h"
#include "format.h"
#include "outcome.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Every event of a flight.
class Collect : public outputs::FlightObserver {
 public:
  void OnEvent(host::World&, const host::Event& e) override { events.push_back(e); }
  std::vector<const host::Event*> Named(const std::string& name) const {
    std::vector<const host::Event*> out;
    for (const host::Event& e : events)
      if (e.event == name) out.push_back(&e);
    return out;
  }
  std::vector<host::Event> events;
};

const std::string* Text(const host::Event& e, const char* key) {
  const auto* v = e.Find(key);
  return v ? std::get_if<std::string>(v) : nullptr;
}

struct Fall {
  const char* name;
  const char* goal_lines;  // the environment block's
  double gap, down, across;
  double until;  // s
  flight::Verdict verdict;
  const char* starts;  // the outcome's text
  const char* has;
};

class OutcomeTest : public physics_test::GroundTest, public testing::WithParamInterface<Fall> {
 protected:
  // The goal's lines, the box dropped as `d` says and flown to rest (or `until`).
  flight::FlightResult FlyBox(const Fall& d, Collect& seen) {
    Load(std::string("BEGIN_ENVIRONMENT\n  System Sol\n  Date MJD 61270.5\n") + d.goal_lines +
         "END_ENVIRONMENT\nBEGIN_SHIPS\nEND_SHIPS\n");
    host::Vessel& box = Create("test/box", "Box", Ground(), {Mars().radius + 100, 0, 0}, {0, 0, 0});
    Drop(box, host::Identity3(), d.gap, d.down, d.across);
    flight::FlightPlan plan;
    plan.until = d.until;
    plan.at_rest = true;
    return flight::Fly(World(), plan, {&seen});
  }
};

TEST_P(OutcomeTest, JudgedOnceInWordsAPersonReads) {
  const Fall& d = GetParam();
  Collect seen;
  const flight::FlightResult flown = FlyBox(d, seen);
  const flight::Outcome& o = flown.outcome;
  EXPECT_EQ(flight::VerdictName(o.verdict), std::string(flight::VerdictName(d.verdict)));
  EXPECT_THAT(o.text, StartsWith(d.starts));
  EXPECT_THAT(o.text, HasSubstr(d.has));
  // the last outcome event says it, and no verdict is told twice
  const auto told = seen.Named("outcome");
  ASSERT_FALSE(told.empty());
  EXPECT_EQ(*Text(*told.back(), "text"), o.text);
  for (std::size_t i = 1; i < told.size(); ++i) EXPECT_NE(*Text(*told[i], "verdict"), *Text(*told[i - 1], "verdict"));
  // a landing's speed is the touchdown the host wrote
  if (d.verdict == flight::Verdict::kMet) {
    const auto touchdown = seen.Named("touchdown");
    ASSERT_EQ(touchdown.size(), 1u);
    const double vspeed = std::get<double>(*touchdown[0]->Find("vspeed"));
    EXPECT_THAT(o.text, HasSubstr(outputs::Format("landed at %.2f m/s, limit 3", -vspeed)));
  }
  // the box's wreck is discarded hardware exactly when the scenario says so
  for (const host::Event* crash : seen.Named("crash"))
    EXPECT_EQ(crash->Find("discarded") != nullptr,
              std::string(d.goal_lines).find("Discarded Box") != std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Falls, OutcomeTest,
    testing::Values(Fall{"Landed", "  Goal Landed Box\n", 0.5, 2, 0, 60, flight::Verdict::kMet,
                         "Goal met: Box landed at ", "(0.00 m/s across, limit 6)"},
                    Fall{"HardDown", "  Goal Landed Box\n", 0.5, 5, 0, 60, flight::Verdict::kFailed,
                         "Goal failed: Box crashed at 5.", " m/s down, limit 3"},
                    Fall{"FastAcross", "  Goal Landed Box\n", 0.5, 0.5, 8, 60, flight::Verdict::kFailed,
                         "Goal failed: Box crashed at 8.", " m/s across, limit 6"},
                    Fall{"OpenAtTheEnd", "  Goal Landed Box\n", 5, 5, 0, 0.2, flight::Verdict::kOpen,
                         "Goal not met by the end of the run (t = 0.20 s): Box in flight, ", " m up"},
                    Fall{"NeverThere", "  Goal Landed Lander\n", 0.5, 5, 0, 60, flight::Verdict::kOpen,
                         "Goal not met by the end of the run", ": no vessel Lander yet"},
                    Fall{"Discarded", "  Discarded Box\n", 0.5, 5, 0, 60, flight::Verdict::kNone,
                         "No goal stated: Box discarded", ""},
                    Fall{"NoGoal", "", 0.5, 2, 0, 60, flight::Verdict::kNone, "No goal stated: Box landed", ""}),
    [](const testing::TestParamInfo<Fall>& info) { return std::string(info.param.name); });

class OnBoard : public physics_test::GroundTest {};

// A vessel deleted while another carries it: the link ends with it, which lets nothing go.
TEST_F(OnBoard, GoalVesselDeletedIsNoRelease) {
  AddClass("test/carrier", std::string(physics_test::kBoxClass) + "Attachment = 0 0 0 -1 0 0 -1 0 1 0 C\n");
  AddClass("test/cargo", std::string(physics_test::kBoxClass) + "Attachment = 1 0 0 1 0 0 1 0 1 0 P\n");
  Load("BEGIN_ENVIRONMENT\n  Goal Landed Cargo\nEND_ENVIRONMENT\nBEGIN_SHIPS\nEND_SHIPS\n");
  const VECTOR3 r{Mars().radius + 1000, 0, 0};
  host::Vessel& carrier = Create("test/carrier", "Carrier", Mars(), r, {0, 0, 0});
  host::Vessel& cargo = Create("test/cargo", "Cargo", Mars(), r, {0, 0, 0});
  ASSERT_TRUE(World().Attach(carrier, *carrier.config.attachments[0], cargo, *cargo.config.attachments[0]));
  World().DeleteVessel(cargo, "Carrier");

  flight::OutcomeWatch watch;
  for (const host::Event& e : World().Events().All()) watch.OnEvent(World(), e);
  const flight::Outcome o = watch.Judge(World(), false);
  EXPECT_EQ(o.verdict, flight::Verdict::kFailed);
  EXPECT_TRUE(o.record.carried);
  EXPECT_FALSE(o.record.released);
  EXPECT_EQ(o.record.deleted_on, "Carrier");
  EXPECT_THAT(o.text, StartsWith("Goal failed: Cargo deleted by Carrier, which carried it, at t = 0.00 s, "));
}

}  // namespace
