// What a scenario counts as success, and what it leaves behind by design: facts of the scenario
// that the world keeps and writes back, and that whoever judges a run reads.
//
//   Goal Landed Velquin                        # success: Velquin ends at rest on the ground,
//                                              # within its class's limits, carried by nothing
//   Discarded Bus KTX_Heatshield KTX_Capsule   # their impacts are hardware thrown away
#pragma once

#include <string>
#include <vector>

namespace host {

struct Goal {
  std::string landed;                  // the vessel that must end landed; empty: no goal
  std::vector<std::string> discarded;  // vessels the mission leaves behind, in the order stated
  int line = 0;                        // the Goal line, for messages

  bool Stated() const { return !landed.empty(); }
  bool Discarded(const std::string& vessel) const;
};

constexpr const char* kGoalKey = "Goal";
constexpr const char* kLandedGoal = "Landed";
constexpr const char* kDiscardedKey = "Discarded";

// The environment lines that state `g`, each "  KEY ...\n"; nothing for an empty goal.
std::string FormatGoal(const Goal& g);

}  // namespace host
