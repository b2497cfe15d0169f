/*
 * Runs a piece of work in a forked child process and gathers its one-line reply through a pipe.
 * The child ignores stop signals, dies with the campaign, writes its reply or "error " plus a
 * message, and exits with _exit. The campaign calls Wait over and over: it sleeps in ppoll under
 * the given signal mask, reads what has arrived, kills a child that is past its deadline, and
 * hands back the children that are done. Each child that Wait hands back must then go through
 * Finish exactly once, which closes its pipe, reaps it, and turns its status and reply into "" or
 * a reason.
 */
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
  // Ignoring these signals also throws away any that are pending once the inherited block is
  // lifted below.
  std::signal(SIGINT, SIG_IGN);
  std::signal(SIGTERM, SIG_IGN);
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  sigprocmask(SIG_UNBLOCK, &stop, nullptr);  // held by the campaign's loop (StopSignalsHeld)
  flight::ClearStopRequest();
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // If the campaign died before prctl took effect, no death signal would come, so the child checks
  // its parent itself.
  if (getppid() != campaign) _exit(1);
  const rlimit no_core{0, 0};
  setrlimit(RLIMIT_CORE, &no_core);
}

}  // namespace

// Starts `work` in a process of its own; its reply (one line) comes through a pipe.
Child Start(const std::function<std::string()>& work, long index, double timeout) {
  int fds[2];
  if (pipe(fds) != 0) throw host::HostError(host::kExitSoftware, std::string("pipe: ") + std::strerror(errno));
  // Flushes stdio first, so the child's copy of any buffered output is empty and nothing gets
  // printed twice.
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
      // Finish recognises the "error " prefix and reports the rest of the line as the reason.
      reply = std::string("error ") + e.what();
      code = 1;
    }
    // Finish counts a reply as complete only when it ends in a newline.
    reply += "\n";
    for (std::size_t done = 0; done < reply.size();) {
      const ssize_t n = write(fds[1], reply.data() + done, reply.size() - done);
      // A failed write leaves the reply short, and Finish then reports that the process ended
      // without its result.
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    // _exit skips the atexit handlers and static destructors of the campaign state copied into the
    // child.
    _exit(code);
  }
  // The campaign must close its copy of the write end, or read would never see end-of-file when
  // the child exits.
  close(fds[1]);
  Child c;
  c.pid = pid;
  c.fd = fds[0];
  c.index = index;
  c.started = Clock::now();
  c.timeout = timeout;
  // For example, a timeout of 2.5 sets the deadline 2.5 s after started.
  c.deadline = c.started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
  return c;
}

std::vector<Child> Wait(std::vector<Child>& running, const sigset_t* open) {
  Clock::time_point soonest = Clock::time_point::max();
  for (const Child& c : running) soonest = std::min(soonest, c.deadline);
  // duration_cast truncates, so one extra millisecond makes ppoll wake at or after the soonest
  // deadline rather than just before it.
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(soonest - Clock::now()).count() + 1;
  std::vector<pollfd> fds;
  for (const Child& c : running) fds.push_back({c.fd, POLLIN, 0});
  // A deadline already past gives 0, so ppoll returns at once; any wait is capped at a minute.
  const long long ms = std::clamp<long long>(wait, 0, 60000);
  const timespec timeout{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  const int ready = ppoll(fds.data(), fds.size(), &timeout, open);
  // EINTR means a stop signal came in; ready is then -1, so no pipe is read, but deadlines are
  // still checked below.
  if (ready < 0 && errno != EINTR)
    throw host::HostError(host::kExitSoftware, std::string("ppoll: ") + std::strerror(errno));
  std::vector<Child> done;
  const Clock::time_point now = Clock::now();
  // Goes backwards so that erasing running[i] never shifts the entries still to be visited, which
  // keeps fds[i] matched to running[i].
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
    if (!ended && now >= c.deadline) {
      kill(c.pid, SIGKILL);
      c.killed = true;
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
  // waitpid is retried when a signal interrupts it, so the child is always reaped.
  while (waitpid(c.pid, &status, 0) < 0 && errno == EINTR) {
  }
  // This is checked before WIFSIGNALED, because a child that was killed for its time would
  // otherwise be reported as dying of SIGKILL.
  if (c.killed) return "no result within " + Exact(c.timeout) + " s of wall-clock time: the run's process was killed";
  if (WIFSIGNALED(status))
    return std::string("the run's process died of signal ") + std::to_string(WTERMSIG(status)) + " (" +
           strsignal(WTERMSIG(status)) + ")";
  if (c.reply.rfind("error ", 0) == 0) return c.reply.substr(6, c.reply.find('\n') - 6);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || c.reply.empty() || c.reply.back() != '\n')
    return "the run's process ended without its result (exit " + std::to_string(WEXITSTATUS(status)) + ")";
  // Strips the newline, leaving the bare line for the caller to parse.
  c.reply.pop_back();
  return "";
}

}  // namespace campaign
