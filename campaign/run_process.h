// A run in a process of its own: started with its work, its one-line reply read through a pipe,
// killed once out of time, reaped with what became of it.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace campaign {

using Clock = std::chrono::steady_clock;

// A run's process: the pipe its reply comes through, and when it must have ended.
struct Child {
  pid_t pid = -1;
  int fd = -1;
  long index = 0;
  std::string reply;
  Clock::time_point started, deadline;
  double timeout = 0;        // s
  bool killed = false;       // out of time
  bool interrupted = false;  // its time cut short by a stop signal: not a result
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
// out of `running`.
std::vector<Child> Wait(std::vector<Child>& running, const sigset_t* open = nullptr);

// Reaps a child that is done and tells what became of it: "" when it replied and exited cleanly.
std::string Finish(Child& c);

}  // namespace campaign
