// Stop signals: the first only asks the run to stop, whichever it is; a second ends the process
// at once with the exit code of the signal that ended it.
#include "interrupt.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <string>

namespace {

struct Pair {
  int first, second, code;
  const char* said;
};

TEST(StopSignals, TheFirstAsksTheSecondEndsAtOnce) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const Pair& p : {Pair{SIGINT, SIGINT, 130, "second SIGINT: stopped at once"},
                        Pair{SIGTERM, SIGTERM, 143, "second SIGTERM: stopped at once"},
                        Pair{SIGINT, SIGTERM, 143, "second SIGTERM: stopped at once"}}) {
    SCOPED_TRACE(std::string(flight::SignalName(p.first)) + " then " + flight::SignalName(p.second));
    EXPECT_EXIT(
        {
          flight::InstallStopHandlers();
          std::raise(p.first);
          if (flight::StopSignal() != p.first) std::_Exit(1);  // the first ends nothing
          std::raise(p.second);
          std::_Exit(2);
        },
        testing::ExitedWithCode(p.code), p.said);
  }
}

}  // namespace
