// A vessel for the campaign's fault tests. It stands on Mars and, once created, looks at the
// air around it, which a campaign disperses: in air thicker than 1.25 times the nominal it
// aborts its process; from 1.1 to 1.25 times it first uses half a second of CPU time; in air
// thinner than 0.75 times it never returns, waiting on nothing from 0.3 times, computing below;
// otherwise it does nothing.
#include <time.h>

#include <cstdlib>
#include <thread>

#include "module_frame.h"

namespace {

constexpr double kNominalDensity = 0.020;  // kg/m^3, Mars's air at the datum

class campaign_fault : public VESSEL3 {
 public:
  campaign_fault(OBJHANDLE h, int fmodel) : VESSEL3(h, fmodel) {}

  void clbkSetClassCaps(FILEHANDLE) override {
    SetEmptyMass(100);
    SetSize(1);
    SetPMI(_V(1, 1, 1));
    SetCrossSections(_V(1, 1, 1));
    SetTouchdownPoints(_V(0, -0.5, 1), _V(-1, -0.5, -1), _V(1, -0.5, -1));
  }

  void clbkPostCreation() override {
    const double density = GetAtmDensity();
    if (density > 1.25 * kNominalDensity) std::abort();
    if (density > 1.1 * kNominalDensity) Compute(0.5);
    if (density < 0.3 * kNominalDensity) Compute(1e9);
    if (density < 0.75 * kNominalDensity)
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }

 private:
  // Uses `seconds` of the process's CPU time.
  static void Compute(double seconds) {
    for (;;) {
      timespec t{};
      clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
      if (static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 > seconds) return;
    }
  }
};

}  // namespace

QUARN_VESSEL_MODULE(campaign_fault)
