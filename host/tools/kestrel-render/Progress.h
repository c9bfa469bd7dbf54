#pragma once

// A one-line progress bar on stderr, redrawn in place; shown only to a terminal and
// only for files long enough to be worth it.

#include <cstdint>

namespace krender
{

inline constexpr double kProgressMinSeconds = 5.0;

class ProgressBar
{
public:
  // Enabled when not quiet, stderr is a terminal and the audio lasts longer than
  // kProgressMinSeconds.
  ProgressBar(uint64_t totalFrames, int sampleRate, bool quiet);
  ~ProgressBar() { finish(); }
  ProgressBar(const ProgressBar&) = delete;
  ProgressBar& operator=(const ProgressBar&) = delete;

  bool enabled() const { return enabled_; }
  void update(uint64_t frames);
  // Erases the bar, leaving the line for what follows.
  void finish();

private:
  uint64_t total_;
  int sampleRate_;
  bool enabled_;
  bool drawn_ = false;
};

} // namespace krender
