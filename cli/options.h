// The `quarn` command line: a run (`run`, `fly`), a live session or a campaign.
#pragma once

#include "live.h"
#include "run_options.h"
#include "runner.h"

namespace cli {

struct CommandLine : flight::RunOptions {
  bool campaign = false;  // `campaign`: fly campaign_options instead of a run
  campaign::CampaignOptions campaign_options;
  bool live = false;  // `live`: fly in real time from a page, with live_options
  live::LiveOptions live_options;
};

// Reads the command line into `options`. Returns -1 to go on, or the exit code to end with
// (0 after --help or --version, 64 for bad usage, with the message already printed).
int ParseCommandLine(int argc, char** argv, CommandLine& options);

}  // namespace cli
