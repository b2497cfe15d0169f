// The frames a replay page carries, chosen as they come: every frame whose state cannot be told,
// within what the eye sees, from its neighbours' by interpolation (position to a few cm near the
// ground, attitude to half a degree, animation states, thrust levels, the Sun's and the Earth's
// directions), the first and the latest, and every frame where a vessel comes or goes. However
// long the run, a thinner holds at most about twice its bound of frames: past that the
// tolerances double (the kept frames thinned again with them) and what no tolerance lets go is
// halved; the frames waiting for a decision are bounded by the widest gap bridged.
#pragma once

#include <cstddef>
#include <vector>

#include "replay_frame.h"

namespace outputs {

class ReplayThinner {
 public:
  // A page of the whole mission stays near a megabyte of data at this many frames.
  static constexpr std::size_t kMaxFrames = 4000;
  // Frames a kept frame bridges at most: at the first tolerance (10 s of samples), and ever.
  static constexpr std::size_t kFirstGap = 100, kWidestGap = 16 * kFirstGap;

  explicit ReplayThinner(std::size_t max_frames = kMaxFrames);

  // The next frame of the run, later than the last.
  void Add(const ReplayFrame& f);
  // The same, taking f's contents where it can: f is left holding storage of a frame let go
  // (or its own), to be filled anew.
  void Add(ReplayFrame&& f);

  struct Kept {
    std::size_t n;  // the frame's number in the run, 0 for the first added
    const ReplayFrame* frame;
  };
  // The frames to carry, in time order: at most the bound, the first and the latest included.
  // Valid until the next Add.
  std::vector<Kept> Frames() const;

  std::size_t Added() const { return added_; }
  // The frame added last; valid until the next Add. Only once one is added.
  const ReplayFrame& Latest() const { return pending_.empty() ? kept_.back().frame : pending_.back().frame; }
  // Frames in memory now (kept, waiting and spare storage).
  std::size_t InMemory() const { return kept_.size() + pending_.size() + spare_.size(); }
  // The most it ever holds.
  std::size_t MaxInMemory() const { return 2 * max_frames_ + 1 + 2 * kWidestGap; }

  struct Held {
    std::size_t n = 0;
    ReplayFrame frame;
  };

 private:
  // Storage for frame number n: a spare one, or new.
  Held Spare(std::size_t n);
  void Insert(Held&& h);
  void Release(Held&& h);
  void Compact();
  // Starts the frames waiting after a new anchor.
  void Anchor();

  std::size_t max_frames_;
  double scale_ = 1;  // the tolerances' factor
  std::size_t gap_;   // frames a kept frame may bridge at most
  std::size_t added_ = 0;
  std::vector<Held> kept_;     // decided; the last one anchors what follows
  std::vector<Held> pending_;  // since the anchor, each bridged from it
  std::vector<Held> spare_;    // storage of frames let go, for the next ones
  // how far the waiting frames stray from the anchor, each of its vessels (see Stray), and
  // whether they all agree with it in what must match exactly
  std::vector<double> stray_;
  bool agree_ = true;
  std::vector<double> next_stray_;  // the same of the frame being added
};

// The frames of a whole run that a thinner keeps, by their indices.
std::vector<std::size_t> KeptFrames(const std::vector<ReplayFrame>& frames,
                                    std::size_t max_frames = ReplayThinner::kMaxFrames);

}  // namespace outputs
