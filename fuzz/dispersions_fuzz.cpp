// The dispersion-file reader: any text is read or refused with its line (65), and what is read
// draws only values its quantities may take.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dispersions.h"
#include "sampling.h"
#include "world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  campaign::Dispersions d;
  try {
    d = campaign::ParseDispersions(std::string(reinterpret_cast<const char*>(data), size), "fuzz.toml");
  } catch (const host::HostError& e) {
    if (e.code != host::kExitDataErr) std::abort();
    return 0;
  }
  using campaign::Distribution;
  for (int q = 0; q < campaign::kQuantityCount; ++q) {
    const campaign::Spread& s = d.spreads[q];
    const auto quantity = static_cast<campaign::Quantity>(q);
    // what the file states: a fixed value, a uniform spread, a normal one with its mean and bounds
    const bool stated = s.distribution == Distribution::Uniform ||
                        (s.has_mean && (s.distribution == Distribution::Fixed || (s.min > -1e300 && s.max < 1e300)));
    if (!stated) continue;
    for (const double u : {1e-16, 0.25, 0.5, 0.75, 1 - 1e-16}) {
      const double v = campaign::FromUniform(s, s.mean, u);
      if (!campaign::InRange(quantity, v)) std::abort();
    }
  }
  return 0;
}
