// What a live session's two threads share: the messages the world's thread publishes for the
// pages (each vessel's geometry once, the events as they come, the latest state and frame), the
// commands the pages send to the world, and who the pages are. The world's thread never waits
// for a page: it replaces the latest frame and state, and each page is sent the newest one when
// its connection is ready for more, so a slow page drops frames rather than queueing them.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live_command.h"

namespace live {

using LiveMessage = std::shared_ptr<const std::string>;

class LiveHub {
 public:
  // ---- the world's thread
  // A message every page gets, in order, whenever it opens: a vessel's geometry (before the
  // first frame that shows it), events, notices.
  void Append(std::string message);
  void SetState(std::string message);
  void SetFrame(std::string message);
  // The last message: the session is over and its outputs are written.
  void SetEnded(std::string message);
  // Commands sent since the last call, in the order they came.
  std::vector<LiveCommand> TakeCommands();
  // Whether any wait (cheap: a run at full speed asks at every step).
  bool HasCommands() const { return has_commands_.load(std::memory_order_acquire); }
  // Waits until a command comes or `until`, whichever is first.
  void WaitForCommand(std::chrono::steady_clock::time_point until);
  // Pages that ever opened; a session starts its clock at the first.
  int PagesSeen() const;

  // ---- the network's thread
  // Called after every publication, from the world's thread: wakes the network's.
  void SetNotifier(std::function<void()> notify);
  // A page joins: its number. The first page drives; when the driver leaves, the page that came
  // next after it takes over; any page may take the controls.
  int Join();
  void Leave(int page);
  void TakeControls(int page);
  bool Drives(int page) const;
  // Only the driver's commands are taken (false: the page does not drive).
  bool Push(LiveCommand command);

  // What one page has been sent.
  struct Cursor {
    std::size_t log = 0;
    std::uint64_t state = 0, frame = 0, roster = 0;
    bool ended = false;
  };
  // The next message a page is due, or null: what was appended, the roster, then the newest
  // state and frame (those in between are skipped), the end.
  LiveMessage Next(Cursor& cursor, int page);

 private:
  void Notify();
  LiveMessage RosterFor(int page) const;

  mutable std::mutex mutex_;
  std::condition_variable commands_come_;
  std::function<void()> notify_;
  std::vector<LiveMessage> log_;
  LiveMessage state_, frame_, ended_;
  std::uint64_t state_seq_ = 0, frame_seq_ = 0, roster_seq_ = 1;
  std::deque<LiveCommand> commands_;
  std::atomic<bool> has_commands_{false};
  std::vector<int> pages_;  // open pages in the order they came
  int driver_ = 0, next_page_ = 1;
};

}  // namespace live
