// The vessel operations on airfoils.
#include <cstddef>
#include <memory>

#include "vessel_api.h"
#include "world.h"

using host::Vessel;
using host::World;
using namespace host::vessel_entry;

// Adds and edits a vessel's airfoils, each held as a record the vessel owns, whose address is the
// handle the module gets back. CreateAirfoil3 refuses a negative or non-finite area and stores
// everything else as given. EditAirfoil accepts a handle only if it is the address of one of this
// vessel's records. It copies the fields the flag bits select and reports a configuration change
// only when some field really differs.
AIRFOILHANDLE VESSEL::CreateAirfoil3(AIRFOIL_ORIENTATION align, const VECTOR3& ref, AirfoilCoeffFuncEx cf,
                                     void* context, double c, double S, double A) const {
  Vessel* v = Rec(vessel_);
  if (!v) return nullptr;
  if (!FiniteNotNegative(S)) {
    Bad(v, "CreateAirfoil3", kBadArea);
    return nullptr;
  }
  auto a = std::make_unique<host::AirfoilRecord>();
  a->align = align;
  a->ref = ref;
  a->cf = cf;
  a->context = context;
  a->chord = c;
  a->area = S;
  a->aspect = A;
  v->config.airfoils.push_back(std::move(a));
  return v->config.airfoils.back().get();
}
bool VESSEL::EditAirfoil(AIRFOILHANDLE h, DWORD flag, const VECTOR3& ref, AirfoilCoeffFuncEx cf, double c, double S,
                         double A) const {
  Vessel* v = Rec(vessel_);
  host::AirfoilRecord* a = v ? Owned(v->config.airfoils, h) : nullptr;
  if (!a) {
    Bad(v, "EditAirfoil", "not an airfoil of this vessel");
    return false;
  }
  if ((flag & AIRFOIL_AREA) && !FiniteNotNegative(S)) {
    Bad(v, "EditAirfoil", kBadArea);
    return false;
  }
  host::AirfoilRecord before = *a;
  if (flag & AIRFOIL_REF) a->ref = ref;
  // A null coefficient function leaves the current one in place even when AIRFOIL_FUNC is set.
  if ((flag & AIRFOIL_FUNC) && cf) a->cf = cf;
  if (flag & AIRFOIL_CHORD) a->chord = c;
  if (flag & AIRFOIL_AREA) a->area = S;
  if (flag & AIRFOIL_ASPECT) a->aspect = A;
  // Comparing with the copy taken before the edit keeps an edit that writes the same values out of
  // the event log.
  if (a->ref.x != before.ref.x || a->ref.y != before.ref.y || a->ref.z != before.ref.z || a->cf != before.cf ||
      a->chord != before.chord || a->area != before.area || a->aspect != before.aspect) {
    // The airfoil's position in the list becomes the first logged argument. Owned has already
    // found a in the list, so this scan always ends.
    std::size_t idx = 0;
    while (v->config.airfoils[idx].get() != a) ++idx;
    ArgText args;
    args.Count(idx) << "ref" << a->ref << "chord" << a->chord << "area" << a->area << "aspect" << a->aspect;
    World::Current()->ConfigChanged(*v, "EditAirfoil", args.View());
  }
  return true;
}
