// One moment of the 3-D replay: every vessel's state at a sample time. A frame stands on its
// own, so frames can be written to a page at the end of a run or sent one by one as the world
// runs. Frames are in the frame of the replay's planet (see replay_recorder.h).
#pragma once

#include <array>
#include <cstddef>
#include <vector>

#include "types.h"

namespace outputs {

// The host's flight data a frame carries for the pages' flight-data panel, beyond altitude and
// airspeed: these telemetry columns (telemetry.h), in this order.
constexpr const char* kFlightData[] = {"vspeed", "groundspeed", "mach", "dynp",    "gload",
                                       "pitch",  "bank",        "aoa",  "heading", "propellant"};
constexpr std::size_t kFlightDataCount = sizeof kFlightData / sizeof kFlightData[0];
// The decimals each is written with: a centimetre a second, a thousandth of Mach and of g, a
// pascal, a tenth of a degree, a tenth of a kilogram.
constexpr int kFlightDecimals[kFlightDataCount] = {2, 2, 3, 0, 3, 1, 1, 1, 1, 1};

// One vessel at one moment.
struct ReplayVesselState {
  std::size_t vessel = 0;                         // index into the recorder's geometries
  VECTOR3 pos{0, 0, 0};                           // m, planet frame
  double q[4] = {0, 0, 0, 1};                     // x, y, z, w: vessel to planet frame
  double alt = 0;                                 // m above the ground
  double airspeed = 0;                            // m/s
  std::vector<double> anims;                      // state of each animation
  std::vector<double> thrust;                     // effective level of each thruster, 0..1
  std::vector<double> streams;                    // level of each plume whose thruster is -1
  std::vector<double> areas;                      // m^2, each airfoil's wing area
  std::vector<double> refs;                       // each airfoil's reference point, x y z
  std::vector<int> meshes;                        // each mesh's visibility mode, -1 once deleted
  int parent = -1;                                // the vessel it is attached to (index as `vessel`), -1 for none
  std::array<double, kFlightDataCount> flight{};  // as kFlightData
  int navmodes = 0;                               // bit n set: navigation mode n is on
};

struct ReplayFrame {
  double t = 0;                          // s since the start
  VECTOR3 sun{0, 0, 0}, earth{0, 0, 0};  // unit directions from the planet, planet frame (0: none)
  std::vector<ReplayVesselState> vessels;
};

}  // namespace outputs
