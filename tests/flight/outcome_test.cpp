// A run's outcome against its scenario's goal: a box dropped on still, airless Mars and flown by
// the run loop to rest, judged met, failed or open in the words a person reads, told once as an
// `outcome` event; impacts of discarded hardware marked so; a link to the goal's vessel ended by
// a deletion.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../physics/ground_fixture.h"
#include "flight.h"
#include "format.h"
#include "mission_watch.h"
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

// The watches fed by hand, without a flight.
class Watch : public physics_test::GroundTest {};

// A link ended by a deletion: the goal's vessel deleted on board is no release; its carrier
// deleted under it lets it go.
TEST_F(Watch, ALinkEndedByADeletion) {
  AddClass("test/carrier", std::string(physics_test::kBoxClass) + "Attachment = 0 0 0 -1 0 0 -1 0 1 0 C\n");
  AddClass("test/cargo", std::string(physics_test::kBoxClass) + "Attachment = 1 0 0 1 0 0 1 0 1 0 P\n");
  for (bool cargo_deleted : {true, false}) {
    SCOPED_TRACE(cargo_deleted ? "the cargo deleted" : "the carrier deleted");
    world_.reset();
    Load("BEGIN_ENVIRONMENT\n  Goal Landed Cargo\nEND_ENVIRONMENT\nBEGIN_SHIPS\nEND_SHIPS\n");
    const VECTOR3 r{Mars().radius + 1000, 0, 0};
    host::Vessel& carrier = Create("test/carrier", "Carrier", Mars(), r, {0, 0, 0});
    host::Vessel& cargo = Create("test/cargo", "Cargo", Mars(), r, {0, 0, 0});
    ASSERT_TRUE(World().Attach(carrier, *carrier.config.attachments[0], cargo, *cargo.config.attachments[0]));
    if (cargo_deleted)
      World().DeleteVessel(cargo, "Carrier");
    else
      World().DeleteVessel(carrier, "Carrier");

    flight::OutcomeWatch watch;
    for (const host::Event& e : World().Events().All()) watch.OnEvent(World(), e);
    const flight::Outcome o = watch.Judge(World(), false);
    EXPECT_TRUE(o.record.carried);
    EXPECT_EQ(o.record.released, !cargo_deleted);
    if (cargo_deleted) {
      EXPECT_EQ(o.verdict, flight::Verdict::kFailed);
      EXPECT_EQ(o.record.deleted_on, "Carrier");
      EXPECT_THAT(o.text, StartsWith("Goal failed: Cargo deleted by Carrier, which carried it, at t = 0.00 s, "));
    } else {
      EXPECT_EQ(o.verdict, flight::Verdict::kOpen);
      EXPECT_EQ(o.record.deleted_on, "");
      EXPECT_THAT(o.text, StartsWith("Goal open: Cargo in flight, "));
    }
  }
}

// A bounce touches down again, slower: the landing the outcome and the mission's figures tell is
// the first touchdown.
TEST_F(Watch, TheFirstTouchdownIsTheLanding) {
  Load("BEGIN_ENVIRONMENT\n  Goal Landed Velquin\nEND_ENVIRONMENT\nBEGIN_SHIPS\nEND_SHIPS\n");
  host::Vessel& lander = Create("test/box", "Velquin", Ground(), {Mars().radius + 100, 0, 0}, {0, 0, 0});
  flight::OutcomeWatch outcome;
  flight::MissionWatch mission;
  for (const host::Event& e : World().Events().All()) outcome.OnEvent(World(), e);
  for (double vspeed : {-2.5, -0.4}) {
    host::Event e = World().MakeEvent("touchdown", &lander);
    e.Add("class", std::string(flight::MissionWatch::kLanderClass)).Add("vspeed", vspeed).Add("hspeed", 0.0);
    outcome.OnEvent(World(), e);
    mission.OnEvent(World(), e);
  }
  EXPECT_EQ(outcome.Judge(World(), false).record.touchdown_vspeed, -2.5);
  double vspeed = 0, hspeed = 0;
  ASSERT_TRUE(mission.LanderTouchdown(vspeed, hspeed));
  EXPECT_EQ(vspeed, -2.5);
}

// A goal met and then lost again (the lander lifts off) is told open, and at the end not met.
TEST_F(Watch, AGoalMetThenLostEndsNotMet) {
  Load("BEGIN_ENVIRONMENT\n  Goal Landed Box\nEND_ENVIRONMENT\nBEGIN_SHIPS\nEND_SHIPS\n");
  host::Vessel& box = Create("test/box", "Box", Ground(), {Mars().radius + 100, 0, 0}, {0, 0, 0});
  flight::OutcomeWatch watch;
  for (const host::Event& e : World().Events().All()) watch.OnEvent(World(), e);
  for (bool landed : {true, false}) {
    box.state.landed = landed;
    watch.AfterStep(World());
  }
  const flight::Outcome o = watch.Finish(World());
  EXPECT_THAT(o.text, StartsWith("Goal not met by the end of the run"));
  const auto told = World().Events().Named("outcome");
  ASSERT_EQ(told.size(), 3u);
  EXPECT_EQ(*Text(*told[0], "verdict"), "met");
  EXPECT_EQ(*Text(*told[1], "verdict"), "open");
  EXPECT_EQ(*Text(*told[2], "text"), o.text);
}

// A run without a goal names what became of eight vessels and counts the rest.
TEST_F(Watch, ARunWithoutAGoalNamesEightVesselsAndCountsTheRest) {
  for (int i = 0; i < 10; ++i)
    Create("test/box", "B" + std::to_string(i), Ground(), {Mars().radius + 1000 + 10 * i, 0, 0}, {0, 0, 0});
  const flight::Outcome o = flight::OutcomeWatch().Judge(World(), true);
  EXPECT_EQ(o.text,
            "No goal stated: B0 in flight, B1 in flight, B2 in flight, B3 in flight, B4 in flight, "
            "B5 in flight, B6 in flight, B7 in flight, and 2 more");
}

}  // namespace
