// A moment of a flight as a person names it ("parachute deployed", "Velquin crashed"): what the
// printed summary lists and the pages show in words, the raw events one click away.
#pragma once

#include <string>
#include <vector>

namespace outputs {

struct Moment {
  std::string what;
  std::string vessel;
  double t = 0, alt = 0, speed = 0;  // s since the start, m above the ground, airspeed m/s
  std::string kind;                  // "sequence", "crash" or "deleted"
  std::string detail;                // what the name leaves out: a crash's speed against its limit
  std::string phase;                 // the phase of the flight it begins ("powered descent"), or empty
};

// The moments as a JSON array of {t, what, vessel, alt, speed, kind, detail, phase}, appended.
void AppendMomentsJson(std::string& out, const std::vector<Moment>& moments);

}  // namespace outputs
