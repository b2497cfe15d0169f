// A run in a process of its own: started with its work, its one-line reply read through a pipe,
// killed once out of time, reaped with what became of it.
#pragma once

#include <signal.h>
#include <sys/types.h>
#include <time.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace campaign {

using Clock = std::chrono::steady_clock;

// A run's process: the pipe its reply comes through, and how long it may take. Its limit is its
// own CPU time, which does not depend on how many runs share the machine's cores; a run that uses
// next to none (less than kBusy) for as long in wall-clock time waits on something that will not
// come: it is stuck. A run waiting for a core gets far more than that, however busy the machine.
constexpr double kBusy = 0.01;  // s of CPU time
struct Child {
  enum class Killed { No, CpuTime, Stuck, Interrupted };
  pid_t pid = -1;
  int fd = -1;
  clockid_t clock{};  // its CPU time
  long index = 0;
  std::string reply;
  Clock::time_point started;
  Clock::time_point deadline = Clock::time_point::max();  // a stop signal's: then it is killed
  double timeout = 0;                                     // s of CPU time, and of wall-clock time without any
  double cpu = 0;  // s of CPU time it had used when last looked at (reaped: in all)
  // when it was last seen to have used kBusy more CPU time than then, and how much it had used
  Clock::time_point busy;
  double busy_cpu = 0;
  Killed killed = Killed::No;
};

// Starts `work` in a process of its own; its reply (one line) comes through a pipe.
Child Start(const std::function<std::string()>& work, long index, double timeout);

// Stop signals held back while the campaign works, let in only while it waits for its runs
// (ppoll): a signal that came just before the wait would otherwise leave it asleep until a run's
// deadline, a minute or more.
class StopSignalsHeld {
 public:
  StopSignalsHeld() {
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    sigprocmask(SIG_BLOCK, &stop, &open_);
  }
  ~StopSignalsHeld() { sigprocmask(SIG_SETMASK, &open_, nullptr); }
  StopSignalsHeld(const StopSignalsHeld&) = delete;
  StopSignalsHeld& operator=(const StopSignalsHeld&) = delete;
  const sigset_t* Open() const { return &open_; }

 private:
  sigset_t open_;
};

// Waits until a child has replied and ended, or is out of time (it is killed), or a signal
// comes (with `open` the signal mask to wait under); returns the children that are done, taken
// out of `running`. Looks at each child's CPU time at least every kLookEvery.
constexpr auto kLookEvery = std::chrono::milliseconds(250);
std::vector<Child> Wait(std::vector<Child>& running, const sigset_t* open = nullptr);

// Reaps a child that is done (its CPU time in all into `cpu`) and tells what became of it: "" when
// it replied and exited cleanly.
std::string Finish(Child& c);

}  // namespace campaign
