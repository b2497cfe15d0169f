#include "run_process.h"

#include <poll.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "interrupt.h"
#include "table.h"
#include "world.h"

namespace campaign {

namespace {

// A run's process leaves stop signals to the campaign (which lets it finish), dies with the
// campaign, and writes no core file (a thousand faulting runs would fill a disk; `quarn run`
// of the run's scenario reproduces it).
void BecomeRunProcess(pid_t campaign) {
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // held by the campaign's loop (StopSignalsHeld)
  flight::ClearStopRequest();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != campaign) _exit(1);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

}  // namespace

// Starts `work` in a process of its own; its reply (one line) comes through a pipe.
Child Start(const std::function<std::string()>& work, long index, double timeout) {
  int fds[2];
  if (pipe(fds) != 0) throw host::HostError(host::kExitSoftware, std::string("pipe: ") + std::strerror(errno));
  std::fflush(nullptr);
  const pid_t campaign = getpid();
  const pid_t pid = fork();
  if (pid < 0) throw host::HostError(host::kExitSoftware, std::string("fork: ") + std::strerror(errno));
  if (pid == 0) {
    close(fds[0]);
    BecomeRunProcess(campaign);
    std::string reply;
    int code = 0;
    try {
      reply = work();
    } catch (const std::exception& e) {
      reply = std::string("error ") + e.what();
      code = 1;
    }
    reply += "\n";
    for (std::size_t done = 0; done < reply.size();) {
      const ssize_t n = write(fds[1], reply.data() + done, reply.size() - done);
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    _exit(code);
  }
  close(fds[1]);
  Child c;
  c.pid = pid;
  c.fd = fds[0];
  if (clock_getcpuclockid(pid, &c.clock) != 0) c.clock = CLOCK_MONOTONIC;  // no such clock: wall time
  c.index = index;
  c.started = c.busy = Clock::now();
  c.timeout = timeout;
  return c;
}

namespace {

// Whether a child is out of its time: past its CPU time, using none for as long, or past a stop
// signal's deadline.
Child::Killed OutOfTime(Child& c, Clock::time_point now) {
  if (now >= c.deadline) return Child::Killed::Interrupted;
  timespec used{};
  if (clock_gettime(c.clock, &used) == 0)
    c.cpu = static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) * 1e-9;
  if (c.cpu > c.timeout) return Child::Killed::CpuTime;
  if (c.cpu - c.busy_cpu >= kBusy) {
    c.busy = now;
    c.busy_cpu = c.cpu;
  }
  if (std::chrono::duration<double>(now - c.busy).count() > c.timeout) return Child::Killed::Stuck;
  return Child::Killed::No;
}

}  // namespace

std::vector<Child> Wait(std::vector<Child>& running, const sigset_t* open) {
  Clock::time_point soonest = Clock::now() + kLookEvery;
  for (const Child& c : running) soonest = std::min(soonest, c.deadline);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count() + 1;
  std::vector<pollfd> fds;
  for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
  const long long ms = std::clamp<long long>(wait, 0, 60000);
  const timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  const int ready = ppoll(fds.data(), fds.size(), &timeout, open);
  if (ready < 0 && errno != EINTR)
    throw host::HostError(host::kExitSoftware, std::string("ppoll: ") + std::strerror(errno));
  std::vector<Child> done;
  const Clock::time_point now = Clock::now();
  for (std::size_t i = fds.size(); i-- > 0;) {
    Child& c = running[i];
    bool ended = false;
    if (ready > 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
      char buf[4096];
      const ssize_t n = read(c.fd, buf, sizeof buf);
      if (n > 0)
        c.reply.append(buf, static_cast<std::size_t>(n));
      else
        ended = n == 0 || errno != EINTR;
    }
    if (!ended && (c.killed = OutOfTime(c, now)) != Child::Killed::No) {
      kill(c.pid, SIGKILL);
      ended = true;
    }
    if (ended) {
      done.push_back(std::move(c));
      running.erase(running.begin() + static_cast<long>(i));
    }
  }
  return done;
}

// Reaps a child that is done and tells what became of it: "" when it replied and exited cleanly.
std::string Finish(Child& c) {
  close(c.fd);
  int status = 0;
  rusage usage{};
  while (wait4(c.pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  c.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  if (c.killed == Child::Killed::CpuTime)
    return "no result within " + Exact(c.timeout) + " s of CPU time: the run's process was killed";
  if (c.killed == Child::Killed::Stuck)
    return "next to no CPU time used in " + Exact(c.timeout) +
           " s of wall-clock time (it waits for what does not come): the run's process was killed";
  if (c.killed == Child::Killed::Interrupted) return "stopped by a signal: the run's process was killed";
  if (WIFSIGNALED(status))
    return std::string("the run's process died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  if (c.reply.rfind("error ", 0) == 0) return c.reply.substr(6, c.reply.find('\n') - 6);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || c.reply.empty() || c.reply.back() != '\n')
    return "the run's process ended without its result (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  c.reply.pop_back();
  return "";
}

}  // namespace campaign
