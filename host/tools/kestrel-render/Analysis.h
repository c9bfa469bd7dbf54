#pragma once

// Levels of the input and the output of a render, measured while it runs: overall
// peak, RMS and integrated loudness, and per 10 ms window the RMS and peak that the
// report's gain reduction and the plot are made of.
//
// Gain reduction is measured here, not read from the plug-in: the plug-in's meter
// values go to its editor only. For each window it is the input RMS level minus the
// RMS level of the latency-aligned output, in dB.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace krender
{

// Linear amplitudes; stereo-linked (power averaged over channels).
struct WindowLevel
{
  float rms = 0;
  float peak = 0;
};

struct StreamLevels
{
  double peak = 0;
  double rms = 0;
  std::optional<double> loudness; // LUFS, when libebur128 is available and the stream long enough
  std::vector<WindowLevel> windows;
  uint64_t frames = 0;
};

struct GainReduction
{
  // dB, positive = quieter; over windows where the input is above the floor.
  std::optional<double> min, mean, max;
  size_t windows = 0;
  std::vector<std::optional<float>> perWindow; // same index as the input windows
};

inline constexpr double kGainReductionFloorDb = -60.0;

class StreamMeter
{
public:
  // skipFrames: frames left out of the windows (not of the totals), so that the
  // windows of a delayed output line up with those of the input.
  StreamMeter(int sampleRate, int channels, uint32_t windowFrames, uint64_t skipFrames, bool loudness);
  ~StreamMeter();
  StreamMeter(const StreamMeter&) = delete;
  StreamMeter& operator=(const StreamMeter&) = delete;

  void add(const float* const* channels, size_t frames);
  void add(const double* const* channels, size_t frames);
  StreamLevels finish();

private:
  template <class T>
  void addFrames(const T* const* channels, size_t frames);
  void closeWindow();

  struct Loudness;
  int channels_;
  uint32_t windowFrames_;
  uint64_t skip_;
  double peak_ = 0;
  long double sumSquares_ = 0;
  uint64_t frames_ = 0;
  // The window being filled.
  double windowSum_ = 0;
  float windowPeak_ = 0;
  uint32_t windowCount_ = 0;
  std::vector<WindowLevel> windows_;
  std::unique_ptr<Loudness> loudness_;
};

GainReduction MeasureGainReduction(const StreamLevels& input, const StreamLevels& output);

// Frames in one analysis window.
uint32_t WindowFrames(int sampleRate);

bool HaveLoudness();

} // namespace krender
