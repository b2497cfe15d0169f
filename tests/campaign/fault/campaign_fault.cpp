// A vessel for the campaign's fault tests. It stands on Mars and, once created, looks at the
// air around it, which a campaign disperses: in air thicker than 1.25 times the nominal it
// aborts its process, in air thinner than 0.75 times it never returns; otherwise it does
// nothing.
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
    if (density < 0.75 * kNominalDensity)
      for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
  }
};

}  // namespace

QUARN_VESSEL_MODULE(campaign_fault)
