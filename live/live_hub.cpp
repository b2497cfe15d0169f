#include "live_hub.h"

#include <algorithm>

namespace live {

namespace {

LiveMessage Shared(std::string text) { return std::make_shared<const std::string>(std::move(text)); }

}  // namespace

void LiveHub::Keep(std::string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    kept_.push_back(Shared(std::move(message)));
  }
  Notify();
}

void LiveHub::Append(std::string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    history_bytes_ += message.size();
    history_.push_back(Shared(std::move(message)));
    // the newest always stays, however large
    while (history_bytes_ > kHistoryBytes && history_.size() > 1) {
      history_bytes_ -= history_.front()->size();
      history_.pop_front();
      ++history_start_;
    }
  }
  Notify();
}

void LiveHub::SetState(std::string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = Shared(std::move(message));
    ++state_seq_;
  }
  Notify();
}

void LiveHub::SetFrame(std::string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    frame_ = Shared(std::move(message));
    ++frame_seq_;
  }
  Notify();
}

void LiveHub::SetEnded(std::string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended_ = Shared(std::move(message));
  }
  Notify();
}

std::vector<LiveCommand> LiveHub::TakeCommands() {
  std::vector<LiveCommand> out;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    out.assign(commands_.begin(), commands_.end());
    commands_.clear();
    has_commands_.store(false, std::memory_order_release);
  }
  if (!out.empty()) Notify();  // a page not read while they waited is read on
  return out;
}

void LiveHub::WaitForCommand(std::chrono::steady_clock::time_point until) {
  std::unique_lock<std::mutex> lock(mutex_);
  commands_come_.wait_until(lock, until, [&] { return !commands_.empty(); });
}

int LiveHub::PagesSeen() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return next_page_ - 1;
}

LiveHub::Page* LiveHub::Find(int page) {
  auto it = std::find_if(pages_.begin(), pages_.end(), [page](const Page& p) { return p.number == page; });
  return it == pages_.end() ? nullptr : &*it;
}

const LiveHub::Page* LiveHub::Find(int page) const { return const_cast<LiveHub*>(this)->Find(page); }

bool LiveHub::Reply(int page, std::string message) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Page* p = Find(page);
    if (!p || p->replies.size() >= kMaxReplies) return false;
    p->replies.push_back(Shared(std::move(message)));
  }
  Notify();
  return true;
}

void LiveHub::SetNotifier(std::function<void()> notify) {
  std::lock_guard<std::mutex> lock(mutex_);
  notify_ = std::move(notify);
}

void LiveHub::Notify() {
  std::function<void()> notify;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    notify = notify_;
  }
  if (notify) notify();
}

void LiveHub::Command(LiveCommand command) {
  commands_.push_back(std::move(command));
  has_commands_.store(true, std::memory_order_release);
}

int LiveHub::Join() {
  int page = 0;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pages_.size() >= kMaxPages) return 0;
    page = next_page_++;
    pages_.push_back({page, {}});
    pages_.back().replies.push_back(Shared("{\"type\":\"hello\",\"page\":" + std::to_string(page) + "}"));
    if (driver_ == 0) driver_ = page;
    ++roster_seq_;
  }
  Notify();
  return page;
}

void LiveHub::Leave(int page) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = std::find_if(pages_.begin(), pages_.end(), [page](const Page& p) { return p.number == page; });
    if (it == pages_.end()) return;
    it = pages_.erase(it);
    if (driver_ == page) driver_ = it != pages_.end() ? it->number : pages_.empty() ? 0 : pages_.front().number;
    ++roster_seq_;
    // whatever the page held down is let go: a closed page leaves no key held
    LiveCommand release;
    release.kind = LiveCommand::Release;
    release.page = page;
    Command(release);
  }
  commands_come_.notify_one();
}

void LiveHub::TakeControls(int page) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (driver_ == page || !Find(page)) return;
    // the old driver's keys are let go
    LiveCommand release;
    release.kind = LiveCommand::Release;
    release.page = driver_;
    Command(release);
    driver_ = page;
    ++roster_seq_;
  }
  commands_come_.notify_one();
}

bool LiveHub::Drives(int page) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return driver_ == page;
}

bool LiveHub::Busy(int page) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Page* p = Find(page);
  return (p && 2 * p->replies.size() >= kMaxReplies) || 2 * commands_.size() >= kMaxCommands;
}

LiveHub::Pushed LiveHub::Push(LiveCommand command) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (command.page != driver_) return Pushed::NotDriving;
    if (commands_.size() >= kMaxCommands) return Pushed::Full;
    command.received = std::chrono::steady_clock::now();
    Command(std::move(command));
  }
  commands_come_.notify_one();
  return Pushed::Taken;
}

LiveMessage LiveHub::RosterFor(int page) const {
  return Shared("{\"type\":\"roster\",\"page\":" + std::to_string(page) + ",\"driver\":" + std::to_string(driver_) +
                ",\"pages\":" + std::to_string(pages_.size()) + "}");
}

LiveMessage LiveHub::Next(Cursor& c, int page) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (Page* p = Find(page); p && !p->replies.empty()) {
    LiveMessage m = std::move(p->replies.front());
    p->replies.pop_front();
    return m;
  }
  if (c.kept < kept_.size()) return kept_[c.kept++];
  // a page further behind than the history reaches goes on from its oldest
  c.history = std::max(c.history, history_start_);
  if (c.history < history_start_ + history_.size()) return history_[c.history++ - history_start_];
  if (c.roster < roster_seq_) {
    c.roster = roster_seq_;
    return RosterFor(page);
  }
  if (state_ && c.state < state_seq_) {
    c.state = state_seq_;
    return state_;
  }
  if (frame_ && c.frame < frame_seq_) {
    c.frame = frame_seq_;
    return frame_;
  }
  if (ended_ && !c.ended) {
    c.ended = true;
    return ended_;
  }
  return nullptr;
}

}  // namespace live
