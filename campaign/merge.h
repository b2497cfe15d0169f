// `quarn campaign merge`: shards joined into exactly what one whole campaign writes.
#pragma once

#include "runner.h"

namespace campaign {

// Checks that options.merge are the shards 1/N to N/N of one campaign (same facts), whole, and
// writes into options.out their runs in order, their failed runs' inputs and the summaries of
// them all. Returns 0. Throws HostError.
int Merge(const CampaignOptions& options);

}  // namespace campaign
