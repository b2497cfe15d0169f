// quarn: flies vessel modules without a screen.
#include <cstdio>
#include <exception>
#include <new>

#include "interrupt.h"
#include "options.h"
#include "run.h"
#include "world.h"

int main(int argc, char** argv) {
  flight::InstallStopHandlers();
  cli::CommandLine options;
  if (int code = cli::ParseCommandLine(argc, argv, options); code >= 0) return code;
  try {
    if (options.campaign) return campaign::RunCampaign(options.campaign_options);
    if (options.live) return live::RunLive(options, options.live_options);
    flight::RunReport report = flight::RunScenario(options);
    if (options.summary) {
      // the wall-clock figure stays out of the files, so that reruns write the same bytes
      const double t = report.flight.end_time;
      std::printf("%s  Simulated %.1f s in %.2f s of wall-clock time (%.0f times faster)\n", report.summary.c_str(), t,
                  report.wall_seconds, report.wall_seconds > 0 ? t / report.wall_seconds : 0.0);
    }
    std::fflush(stdout);
    // a stop asked for while the outputs were being written still counts: they are complete
    if (int sig = flight::StopSignal()) return flight::StopExitCode(sig);
    return 0;
  } catch (const host::HostError& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "quarn: %s\n", e.what());
    return e.code;
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "quarn: out of memory\n");
    return host::kExitSoftware;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "quarn: internal error: %s\n", e.what());
    return host::kExitSoftware;
  }
}
