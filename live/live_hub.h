// What a live session's two threads share: the messages the world's thread publishes for the
// pages (each vessel's geometry once, the events as they come, the latest state and frame), the
// commands the pages send to the world, each page's own replies, and who the pages are. The
// world's thread never waits for a page: it replaces the latest frame and state, and each page is
// sent the newest one when its connection is ready for more, so a slow page drops frames rather
// than queueing them. Everything held is bounded: a page whose replies or commands pile up is not
// read until they are taken (its own sending waits), and a page that opens late is sent the
// newest events only.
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
  // Bounds: the pages open at once, the replies waiting for one page, the commands waiting for
  // the world, and the bytes of events and notices a page that opens is sent.
  static constexpr std::size_t kMaxPages = 32, kMaxReplies = 64, kMaxCommands = 1024, kHistoryBytes = 1 << 20;

  // ---- the world's thread
  // A message every page gets whenever it opens, in order: the world, each vessel's geometry
  // (before the first frame that shows it).
  void Keep(std::string message);
  // Events and notices: every open page gets them in order (after what is kept); a page that
  // opens later, the newest kHistoryBytes of them.
  void Append(std::string message);
  void SetState(std::string message);
  void SetFrame(std::string message);
  // The last message: the session is over and its outputs are written.
  void SetEnded(std::string message);
  // Commands sent since the last call, in the order they came (the network's thread is woken to
  // read on).
  std::vector<LiveCommand> TakeCommands();
  // Whether any wait (cheap: a run at full speed asks at every step).
  bool HasCommands() const { return has_commands_.load(std::memory_order_acquire); }
  // Waits until a command comes or `until`, whichever is first.
  void WaitForCommand(std::chrono::steady_clock::time_point until);
  // Pages that ever opened; a session starts its clock at the first.
  int PagesSeen() const;

  // ---- either thread
  // A message for one page alone (its number, an answer to what it sent), sent before anything
  // else it is due. False, and dropped, when the page is gone or has kMaxReplies waiting.
  bool Reply(int page, std::string message);

  // ---- the network's thread
  // Called after every publication and reply, from either thread: wakes the network's.
  void SetNotifier(std::function<void()> notify);
  // A page joins: its number, or 0 when kMaxPages are open. The first page drives; when the
  // driver leaves, the page that came next after it takes over; any page may take the controls.
  int Join();
  void Leave(int page);
  void TakeControls(int page);
  bool Drives(int page) const;
  // Whether a page should not be read for now: half its replies' room, or half the commands'
  // room, is taken.
  bool Busy(int page) const;
  // Only the driver's commands are taken, and no more than kMaxCommands wait.
  enum class Pushed { Taken, NotDriving, Full };
  Pushed Push(LiveCommand command);

  // What one page has been sent.
  struct Cursor {
    std::size_t kept = 0;
    std::uint64_t history = 0;  // the next event message, counted from the session's first
    std::uint64_t state = 0, frame = 0, roster = 0;
    bool ended = false;
  };
  // The next message a page is due, or null: its replies, what is kept, the events, the roster,
  // then the newest state and frame (those in between are skipped), the end.
  LiveMessage Next(Cursor& cursor, int page);

 private:
  struct Page {
    int number;
    std::deque<LiveMessage> replies;
  };
  void Notify();
  void Command(LiveCommand command);  // with the mutex held
  LiveMessage RosterFor(int page) const;
  Page* Find(int page);
  const Page* Find(int page) const;

  mutable std::mutex mutex_;
  std::condition_variable commands_come_;
  std::function<void()> notify_;
  std::vector<LiveMessage> kept_;
  std::deque<LiveMessage> history_;
  std::uint64_t history_start_ = 0;  // the number of the first message history_ holds
  std::size_t history_bytes_ = 0;
  LiveMessage state_, frame_, ended_;
  std::uint64_t state_seq_ = 0, frame_seq_ = 0, roster_seq_ = 1;
  std::deque<LiveCommand> commands_;
  std::atomic<bool> has_commands_{false};
  std::vector<Page> pages_;  // open pages in the order they came
  int driver_ = 0, next_page_ = 1;
};

}  // namespace live
