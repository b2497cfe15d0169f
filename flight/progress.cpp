/*
 * Draws a progress bar for simulation time on standard error. It is shown only when the mode asks
 * for it, or when stderr is a terminal. Once the bar is shown, Update redraws it at most every 200
 * ms of wall time. Finish draws the final state and ends the line. Clear, which the destructor
 * also calls, blanks the line.
 */
#include "progress.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace flight {

namespace {

constexpr int kBarWidth = 30;
constexpr auto kRedrawInterval = std::chrono::milliseconds(200);

}  // namespace

Progress::Progress(ProgressMode mode, double total, bool until_rest)
    : enabled_(mode == ProgressMode::Bar || (mode == ProgressMode::Auto && ::isatty(STDERR_FILENO))),
      total_(total),
      until_rest_(until_rest) {}

Progress::~Progress() { Clear(); }

void Progress::Update(double t) {
  if (!enabled_) return;
  auto now = std::chrono::steady_clock::now();
  if (shown_ && now - last_ < kRedrawInterval) return;
  last_ = now;
  Draw(t);
}

void Progress::Clear() {
  if (!shown_) return;
  // Writes spaces over kBarWidth + 40 columns, enough to cover the drawn text.
  std::fprintf(stderr, "\r%*s\r", kBarWidth + 40, "");
  std::fflush(stderr);
  shown_ = false;
}

void Progress::Finish(double t) {
  if (!enabled_) return;
  Draw(t);
  std::fputc('\n', stderr);
  shown_ = false;
}

void Progress::Draw(double t) {
  // The standard output may be the same terminal: what it holds goes out before the bar.
  std::fflush(stdout);
  // A total of 0 shows the bar full. Example: t 45 of 60 gives 0.75, which is 22 filled cells and
  // 75%.
  double f = total_ > 0 ? std::clamp(t / total_, 0.0, 1.0) : 1.0;
  int filled = static_cast<int>(f * kBarWidth);
  std::string bar(static_cast<std::size_t>(filled), '#');
  bar.append(static_cast<std::size_t>(kBarWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %3d%%  t = %.1f / %.1f s%s", bar.c_str(), static_cast<int>(f * 100), t, total_,
               until_rest_ ? " or at rest" : "");
  std::fflush(stderr);
  shown_ = true;
}

}  // namespace flight
