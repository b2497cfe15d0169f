// The base behaviour of the callback classes: what a vessel does where its
// module says nothing.
#include <cmath>

#include "dynamics.h"
#include "math3.h"
#include "oapi.h"
#include "scenario_io.h"
#include "world.h"

namespace host {

namespace {

// Builds the standard scenario lines from the host's record of the vessel. A landed vessel gets
// only its surface position and heading, and a flying one gets its position, velocity, attitude
// angles and rotation relative to its reference body. Both get tank levels, thruster levels,
// navigation modes and at most one parent attachment.
StandardLines CurrentLines(World& w, Vessel& v) {
  StandardLines s;
  const Kinematics& k = v.state.kin;
  // A vessel with no reference body is written as orbiting the Sun.
  s.body = k.ref ? k.ref->name : "Sun";
  s.landed = v.state.landed;
  s.crash = v.state.crash;
  if (s.landed) {
    double lon, lat, heading;
    SurfaceCoordinates(v, lon, lat, heading);
    s.has_pos = true;
    // Surface angles come out in radians and are stored in degrees through DEG.
    s.longitude = lon * DEG;
    s.latitude = lat * DEG;
    s.heading = heading * DEG;
  } else {
    s.has_rpos = s.has_rvel = s.has_arot = s.has_vrot = true;
    s.rpos = k.rpos;
    s.rvel = k.rvel;
    s.arot = AnglesFromMatrix(k.R) * DEG;
    s.vrot = k.omega * DEG;
  }
  // Tank levels are fractions of capacity, keyed by tank index: 250 kg in a 1000 kg tank gives
  // 0.25. A tank with no capacity is written as 0 rather than divided by zero.
  for (std::size_t i = 0; i < v.config.propellants.size(); ++i) {
    const PropellantRecord& p = *v.config.propellants[i];
    s.prplevel[static_cast<int>(i)] = p.max_mass > 0 ? p.mass / p.max_mass : 0;
  }
  // Only thrusters with a non-zero commanded level are written, so an absent index means 0.
  for (std::size_t i = 0; i < v.config.thrusters.size(); ++i)
    if (v.config.thrusters[i]->level != 0) s.thlevel[static_cast<int>(i)] = v.config.thrusters[i]->level;
  // Modes 1 to 7 are saved; slot 0 of navmode is never written.
  for (int m = 1; m < 8; ++m)
    if (v.state.navmode[m]) s.navmodes.push_back(m);
  // ci counts only the vessel's own to-parent points and pi only the parent's child points, so
  // each index is a position within its own kind. Child points [to-parent unjoined, to-parent
  // joined] give ci = 1. Only the first joined to-parent point is written.
  int ci = 0;
  for (const auto& a : v.config.attachments) {
    if (!a->toparent) continue;
    if (a->peer) {
      Vessel* parent = a->peer->owner;
      int pi = 0;
      for (const auto& b : parent->config.attachments) {
        if (b->toparent) continue;
        if (b.get() == a->peer) break;
        ++pi;
      }
      s.attached = true;
      s.attach_child_point = ci;
      s.attach_parent_point = pi;
      s.attach_parent = parent->name;
      break;
    }
    ++ci;
  }
  (void)w;
  return s;
}

}  // namespace

}  // namespace host

using host::World;

// Callbacks() casts to VESSEL2 only when version_ is at least 2, and DrawHud needs 3, so each
// constructor stamps its own level.
VESSEL2::VESSEL2(OBJHANDLE hVessel, int fmodel) : VESSEL(hVessel, fmodel) { version_ = 2; }
VESSEL2::~VESSEL2() = default;

void VESSEL2::clbkSetClassCaps(FILEHANDLE) {}

// The host record is reached through the current world by handle. Nothing is written without a
// world or record, or when the writer asks for the module's own lines only, so SaveModuleLines
// gets just what the module writes itself.
void VESSEL2::clbkSaveState(FILEHANDLE scn) {
  World* w = World::Current();
  host::Vessel* v = w ? w->Find(GetHandle()) : nullptr;
  const host::ScenarioBlockWriter* writer = host::AsWriter(scn);
  if (!v || (writer && writer->module_lines_only)) return;
  for (const auto& [key, value] : host::FormatStandardLines(host::CurrentLines(*w, *v)))
    oapiWriteScenario_string(scn, key.c_str(), value.c_str());
}

// Each remaining line of the block goes to ParseScenarioLineEx, so a module that does not override
// this still has its standard lines applied.
void VESSEL2::clbkLoadStateEx(FILEHANDLE scn, void* status) {
  char* line = nullptr;
  while (oapiReadScenario_nextline(scn, line)) ParseScenarioLineEx(line, status);
}

void VESSEL2::clbkReserved3() {}
void VESSEL2::clbkPostCreation() {}
void VESSEL2::clbkFocusChanged(bool, OBJHANDLE, OBJHANDLE) {}
void VESSEL2::clbkPreStep(double, double, double) {}
void VESSEL2::clbkPostStep(double, double, double) {}
void VESSEL2::clbkReserved8() {}
void VESSEL2::clbkReserved9() {}
void VESSEL2::clbkReserved10() {}
void VESSEL2::clbkReserved11() {}
void VESSEL2::clbkReserved12() {}
void VESSEL2::clbkReserved13() {}
void VESSEL2::clbkReserved14() {}
void VESSEL2::clbkReserved15() {}
void VESSEL2::clbkNavMode(int, bool) {}
void VESSEL2::clbkReserved17() {}
void VESSEL2::clbkReserved18() {}
// Returning 0 leaves the key unconsumed; PressKey passes this back as its result.
int VESSEL2::clbkConsumeDirectKey(char*) { return 0; }
int VESSEL2::clbkConsumeBufferedKey(DWORD, bool, char*) { return 0; }
void VESSEL2::clbkReserved21() {}
void VESSEL2::clbkReserved22() {}
void VESSEL2::clbkReserved23() {}
void VESSEL2::clbkReserved24() {}
void VESSEL2::clbkReserved25() {}
void VESSEL2::clbkReserved26() {}
void VESSEL2::clbkReserved27() {}

// version_ 3 lets DrawHud call clbkDrawHUD on this object.
VESSEL3::VESSEL3(OBJHANDLE hVessel, int fmodel) : VESSEL2(hVessel, fmodel) { version_ = 3; }
VESSEL3::~VESSEL3() = default;
void VESSEL3::clbkReserved28() {}
void VESSEL3::clbkReserved29() {}
void VESSEL3::clbkReserved30() {}
void VESSEL3::clbkReserved31() {}
bool VESSEL3::clbkDrawHUD(int, const HUDPAINTSPEC*, oapi::Sketchpad*) { return true; }
