/*
 * Measures the levels of a stream of planar blocks as they arrive, and compares two such
 * measurements into a gain-reduction figure. StreamMeter::add feeds every frame into running peak
 * and sum-of-squares totals and, once the skip count is used up, into the current window;
 * closeWindow turns each full window into an RMS and peak entry. finish closes a partial last
 * window and returns the totals. When built with libebur128 and asked for loudness, the same
 * frames are also interleaved and passed to the loudness state, whose integrated value finish
 * reports. MeasureGainReduction then compares the input and output windows index by index.
 */
#include "Analysis.h"

#include "Text.h"

#include <algorithm>
#include <cmath>

#ifdef KESTREL_HAVE_EBUR128
#include <ebur128.h>
#endif

namespace krender
{

struct StreamMeter::Loudness
{
#ifdef KESTREL_HAVE_EBUR128
  ebur128_state* state = nullptr;
  std::vector<float> scratch32;
  std::vector<double> scratch64;
  ~Loudness()
  {
    if (state)
      ebur128_destroy(&state);
  }
#endif
};

bool HaveLoudness()
{
#ifdef KESTREL_HAVE_EBUR128
  return true;
#else
  return false;
#endif
}

// One hundredth of the rate, e.g. 480 frames at 48000 Hz; never below 1, so a rate under 200 Hz
// (or zero or negative) still gives a window of at least one frame.
uint32_t WindowFrames(int sampleRate)
{
  return static_cast<uint32_t>(std::max(1, sampleRate / 100));
}

// A window size of 0 is raised to 1, because the count test in addFrames would otherwise never
// close a window.
StreamMeter::StreamMeter(int sampleRate, int channels, uint32_t windowFrames, uint64_t skipFrames, bool loudness)
: channels_(channels), windowFrames_(std::max<uint32_t>(1, windowFrames)), skip_(skipFrames)
{
#ifdef KESTREL_HAVE_EBUR128
  if (loudness)
  {
    loudness_ = std::make_unique<Loudness>();
    loudness_->state = ebur128_init(static_cast<unsigned>(channels), static_cast<unsigned long>(sampleRate),
                                    EBUR128_MODE_I);
    // A mono file is heard on both loudspeakers.
    if (loudness_->state && channels == 1)
      ebur128_set_channel(loudness_->state, 0, EBUR128_DUAL_MONO);
    // If libebur128 could not create its state, loudness is dropped entirely, so addFrames and
    // finish skip it and no loudness is reported.
    if (!loudness_->state)
      loudness_.reset();
  }
#else
  (void)sampleRate;
  (void)loudness;
#endif
}

StreamMeter::~StreamMeter() = default;

template <class T>
void StreamMeter::addFrames(const T* const* channels, size_t frames)
{
  const size_t nch = static_cast<size_t>(channels_);
  for (size_t i = 0; i < frames; ++i)
  {
    // power is the sum of squares over all channels of one frame, and peak the largest absolute
    // sample of any channel; both go into the totals for every frame, skipped ones included.
    double power = 0;
    float peak = 0;
    for (size_t c = 0; c < nch; ++c)
    {
      const double x = static_cast<double>(channels[c][i]);
      power += x * x;
      peak = std::max(peak, static_cast<float>(std::fabs(x)));
    }
    sumSquares_ += power;
    peak_ = std::max(peak_, static_cast<double>(peak));
    ++frames_;

    // Skipped frames count toward the totals but not the windows; with skipFrames equal to the
    // output's delay, output window 0 starts at the first delayed frame, matching input window 0.
    if (skip_ > 0)
    {
      --skip_;
      continue;
    }
    windowSum_ += power;
    windowPeak_ = std::max(windowPeak_, peak);
    if (++windowCount_ == windowFrames_)
      closeWindow();
  }

#ifdef KESTREL_HAVE_EBUR128
  if (loudness_ && frames > 0)
  {
    std::vector<T>* scratch;
    if constexpr (sizeof(T) == sizeof(float))
      scratch = &loudness_->scratch32;
    else
      scratch = &loudness_->scratch64;
    // libebur128 takes interleaved frames, so the planar block is copied into a reusable scratch
    // buffer of the same sample type, frame i of channel c at i * nch + c; the skip does not apply
    // here.
    scratch->resize(frames * nch);
    for (size_t c = 0; c < nch; ++c)
      for (size_t i = 0; i < frames; ++i)
        (*scratch)[i * nch + c] = channels[c][i];
    if constexpr (sizeof(T) == sizeof(float))
      ebur128_add_frames_float(loudness_->state, scratch->data(), frames);
    else
      ebur128_add_frames_double(loudness_->state, scratch->data(), frames);
  }
#endif
}

void StreamMeter::add(const float* const* channels, size_t frames)
{
  addFrames(channels, frames);
}

void StreamMeter::add(const double* const* channels, size_t frames)
{
  addFrames(channels, frames);
}

void StreamMeter::closeWindow()
{
  // Mean power per sample over the window's frames and all channels, which makes the RMS
  // stereo-linked; e.g. 480 stereo frames of full-scale ±1 give windowSum 960, mean power 1 and
  // RMS 1.
  const double meanPower = windowSum_ / (static_cast<double>(windowCount_) * channels_);
  windows_.push_back({static_cast<float>(std::sqrt(meanPower)), windowPeak_});
  windowSum_ = 0;
  windowPeak_ = 0;
  windowCount_ = 0;
}

StreamLevels StreamMeter::finish()
{
  if (windowCount_ > 0)
    closeWindow();
  StreamLevels levels;
  levels.peak = peak_;
  levels.frames = frames_;
  // With no frames the RMS stays 0; otherwise the long double sum is divided by frames × channels
  // before the square root.
  if (frames_ > 0)
    levels.rms = std::sqrt(static_cast<double>(sumSquares_ / (static_cast<long double>(frames_) * channels_)));
  levels.windows = std::move(windows_);
#ifdef KESTREL_HAVE_EBUR128
  double lufs = 0;
  // A failed call or a non-finite result leaves loudness empty.
  if (loudness_ && ebur128_loudness_global(loudness_->state, &lufs) == EBUR128_SUCCESS && std::isfinite(lufs))
    levels.loudness = lufs;
#endif
  return levels;
}

GainReduction MeasureGainReduction(const StreamLevels& input, const StreamLevels& output)
{
  GainReduction result;
  // The -60 dB floor as a linear amplitude, 0.001; windows whose input RMS is at or below it stay
  // null and are left out of min, mean and max.
  const double floor = std::pow(10.0, kGainReductionFloorDb / 20.0);
  // Only windows present in both streams are compared, but perWindow has one slot per input
  // window, so input windows past the output's last stay null.
  const size_t count = std::min(input.windows.size(), output.windows.size());
  result.perWindow.assign(input.windows.size(), std::nullopt);
  double sum = 0;
  for (size_t w = 0; w < count; ++w)
  {
    const double in = input.windows[w].rms;
    if (in <= floor)
      continue;
    // Silence out of a loud input counts as the deepest reduction the report shows.
    const double out = std::max<double>(output.windows[w].rms, in * 1e-6);
    const double reduction = ToDb(in) - ToDb(out);
    result.perWindow[w] = static_cast<float>(reduction);
    result.min = std::min(result.min.value_or(reduction), reduction);
    result.max = std::max(result.max.value_or(reduction), reduction);
    sum += reduction;
    ++result.windows;
  }
  // With no window above the floor, min, mean and max stay empty and windows is 0.
  if (result.windows > 0)
    result.mean = sum / static_cast<double>(result.windows);
  return result;
}

} // namespace krender
