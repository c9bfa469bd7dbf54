/*
 * Draws a 40-column bar with percent and elapsed seconds on stderr, rewriting the same line after
 * a carriage return. The constructor decides once whether the bar shows, and finish erases the
 * line only after something was drawn.
 */
#include "Progress.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace krender
{

// A sample rate of zero or less keeps the bar off, so update never divides by it.
ProgressBar::ProgressBar(uint64_t totalFrames, int sampleRate, bool quiet)
: total_(totalFrames), sampleRate_(sampleRate),
  enabled_(!quiet && isatty(STDERR_FILENO) && sampleRate > 0 &&
           static_cast<double>(totalFrames) / sampleRate > kProgressMinSeconds)
{
}

void ProgressBar::update(uint64_t frames)
{
  if (!enabled_ || total_ == 0)
    return;
  constexpr int kWidth = 40;
  const double fraction = std::min(1.0, static_cast<double>(frames) / static_cast<double>(total_));
  // Example: half done fills 20 of the 40 columns. fraction is capped at 1, so filled never
  // exceeds kWidth.
  const int filled = static_cast<int>(fraction * kWidth);
  const std::string bar = std::string(static_cast<size_t>(filled), '#') + std::string(static_cast<size_t>(kWidth - filled), '-');
  std::fprintf(stderr, "\r[%s] %3d%%  %.1f / %.1f s", bar.c_str(), static_cast<int>(fraction * 100),
               static_cast<double>(std::min(frames, total_)) / sampleRate_, static_cast<double>(total_) / sampleRate_);
  std::fflush(stderr);
  drawn_ = true;
}

void ProgressBar::finish()
{
  if (!drawn_)
    return;
  std::fprintf(stderr, "\r\033[K");
  std::fflush(stderr);
  drawn_ = false;
}

} // namespace krender
