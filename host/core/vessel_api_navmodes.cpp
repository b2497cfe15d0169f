// The vessel operations on navigation modes: each change is an event and a callback.
#include <utility>

#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using host::World;
using namespace host::vessel_entry;

// Switches a vessel's navigation modes 1 to 7 on and off. A change sets the flag, emits a navmode
// event with the mode and its new state, then calls the module's clbkNavMode. Asking for the state
// a mode already has returns true with no event or callback. A mode outside 1..7 returns false.
bool VESSEL::ActivateNavmode(int mode) const {
  Vessel* v = Rec(vessel_);
  if (!v || mode <= 0 || mode >= 8) return false;
  if (v->state.navmode[mode]) return true;
  v->state.navmode[mode] = true;
  World* w = World::Current();
  host::Event e = w->MakeEvent("navmode", v);
  e.Add("mode", static_cast<double>(mode)).Add("on", true);
  w->Events().Emit(std::move(e));
  // The callback runs after the event, with the flag already changed.
  if (VESSEL2* cb = v->Callbacks()) cb->clbkNavMode(mode, true);
  return true;
}
bool VESSEL::DeactivateNavmode(int mode) const {
  Vessel* v = Rec(vessel_);
  if (!v || mode <= 0 || mode >= 8) return false;
  if (!v->state.navmode[mode]) return true;
  v->state.navmode[mode] = false;
  World* w = World::Current();
  host::Event e = w->MakeEvent("navmode", v);
  e.Add("mode", static_cast<double>(mode)).Add("on", false);
  w->Events().Emit(std::move(e));
  if (VESSEL2* cb = v->Callbacks()) cb->clbkNavMode(mode, false);
  return true;
}
bool VESSEL::GetNavmodeState(int mode) const {
  Vessel* v = Rec(vessel_);
  return v && mode > 0 && mode < 8 && v->state.navmode[mode];
}
