/*
 * Synthesises a stereo drum-and-bass loop into two double tracks, one sixteenth-note step at a
 * time, then normalises it into interleaved floats. Each step adds kick, snare, hat and bass hits
 * through AddHit. AddHit mixes one voice lambda into both channels with equal-power panning and
 * stops at the end of the buffer. One Noise generator feeds snares and hats in step order, so
 * reordering the hits changes the output. WriteDemo splits the loop into planar channels for
 * OutputFile.
 */
#include "DemoSignal.h"

#include "AudioFile.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace krender
{

namespace
{

constexpr double kTempo = 120.0;
// At 120 BPM a step is 0.125 s, which is 6000 frames at 48 kHz.
constexpr double kStep = 60.0 / kTempo / 4.0; // a sixteenth note
constexpr double kTwoPi = 6.283185307179586;

// Sixteen steps per bar.
constexpr std::array<bool, 16> kKick{1, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0};
constexpr std::array<bool, 16> kSnare{0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 1};
// Bass notes in semitones from A1 (55 Hz), one per eighth note; four bars.
constexpr int R = 99; // a rest
constexpr std::array<std::array<int, 8>, 4> kBass{{
    {0, R, 0, 12, R, 0, 3, 5},
    {-4, R, -4, 8, R, -4, -2, R},
    {-9, R, -9, 3, R, -9, -7, -5},
    {-2, R, -2, 10, R, 0, 3, 7},
}};

class Noise
{
public:
  double next()
  {
    // Xorshift steps on the 64-bit state; a zero state would stay zero, so the seed is non-zero.
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<double>(state_ >> 11) / 4503599627370496.0 - 1.0; // -1 … 1
  }

private:
  uint64_t state_ = 0x9E3779B97F4A7C15ull;
};

// Adds one hit starting at frame start, t in seconds since the hit.
template <class Voice>
void AddHit(std::vector<double>& left, std::vector<double>& right, size_t start, double seconds, double pan,
            Voice voice)
{
  const size_t length = static_cast<size_t>(seconds * kDemoSampleRate);
  // Equal-power pan: pan -1 gives angle 0 (left only), while pan 0 gives π/4, where cos and sin
  // are both 0.707 and the √2 below makes both gains 1.
  const double gainL = std::cos((pan + 1) * kTwoPi / 8), gainR = std::sin((pan + 1) * kTwoPi / 8);
  // Hits that run past the end are cut off, not wrapped.
  for (size_t i = 0; i < length && start + i < left.size(); ++i)
  {
    const double v = voice(static_cast<double>(i) / kDemoSampleRate);
    left[start + i] += v * gainL * std::sqrt(2.0);
    right[start + i] += v * gainR * std::sqrt(2.0);
  }
}

} // namespace

std::vector<float> MakeDemoLoop(double seconds)
{
  const size_t frames = static_cast<size_t>(seconds * kDemoSampleRate);
  std::vector<double> left(frames, 0.0), right(frames, 0.0);
  Noise noise;

  // The extra step catches a partial final step: 8.1 s is 64.8 steps, so step 64 starts at frame
  // 384000, inside 388800 frames; at exactly 8 s it starts at the end and adds nothing.
  const size_t steps = static_cast<size_t>(seconds / kStep) + 1;
  for (size_t step = 0; step < steps; ++step)
  {
    const size_t start = static_cast<size_t>(static_cast<double>(step) * kStep * kDemoSampleRate);
    const size_t inBar = step % 16;

    if (kKick[inBar])
    {
      // A sine falling from 160 to 48 Hz, with a click at the front.
      double phase = 0;
      // The phase is summed per sample because the frequency changes over the hit.
      AddHit(left, right, start, 0.45, 0, [&](double t) {
        const double f = 48 + 112 * std::exp(-t / 0.035);
        phase += kTwoPi * f / kDemoSampleRate;
        return std::sin(phase) * std::exp(-t / 0.16) + 0.3 * std::exp(-t / 0.002);
      });
    }
    if (kSnare[inBar])
    {
      const double level = inBar == 15 ? 0.35 : 0.75; // a ghost note before the bar line
      double previous = 0;
      AddHit(left, right, start, 0.3, 0.1, [&](double t) {
        const double n = noise.next();
        const double bright = n - 0.6 * previous; // tilted towards the highs
        previous = n;
        return level * (0.55 * bright * std::exp(-t / 0.07) + 0.5 * std::sin(kTwoPi * 190 * t) * std::exp(-t / 0.05));
      });
    }
    {
      // Hats on every sixteenth, accented on the eighths, alternating sides.
      const double level = inBar % 2 == 0 ? 0.22 : 0.12;
      const double decay = inBar == 14 ? 0.12 : 0.025; // an open hat before the last beat
      double previous = 0;
      // Steps 0 and 1 of each beat pan left and steps 2 and 3 pan right; the length is six decay
      // times, 0.72 s for the open hat.
      AddHit(left, right, start, 6 * decay, inBar % 4 < 2 ? -0.4 : 0.4, [&](double t) {
        const double n = noise.next();
        const double high = n - previous;
        previous = n;
        return level * 0.5 * high * std::exp(-t / decay);
      });
    }
    if (inBar % 2 == 0)
    {
      // Bass notes are indexed by eighth (inBar / 2), and the four bars repeat.
      const size_t bar = (step / 16) % kBass.size();
      const int note = kBass[bar][inBar / 2];
      if (note != R)
      {
        // A saw through a gently closing one-pole low-pass.
        const double f = 55.0 * std::pow(2.0, note / 12.0);
        double phase = 0, state = 0;
        AddHit(left, right, start, 2 * kStep * 0.95, 0, [&](double t) {
          phase += f / kDemoSampleRate;
          phase -= std::floor(phase);
          const double saw = 2 * phase - 1;
          const double cutoff = 180 + 900 * std::exp(-t / 0.06);
          state += (1 - std::exp(-kTwoPi * cutoff / kDemoSampleRate)) * (saw - state);
          const double envelope = std::min(1.0, t / 0.004) * (0.75 + 0.25 * std::exp(-t / 0.1));
          return 0.32 * state * envelope;
        });
      }
    }
  }

  double peak = 0;
  for (size_t i = 0; i < frames; ++i)
    peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
  // The scale puts the peak at -1 dBFS (factor 0.891 / peak); silence keeps a scale of 1 rather
  // than dividing by zero.
  const double scale = peak > 0 ? std::pow(10.0, -1.0 / 20.0) / peak : 1.0;
  std::vector<float> interleaved(frames * 2);
  for (size_t i = 0; i < frames; ++i)
  {
    interleaved[2 * i] = static_cast<float>(left[i] * scale);
    interleaved[2 * i + 1] = static_cast<float>(right[i] * scale);
  }
  return interleaved;
}

void WriteDemo(const std::string& path, double seconds)
{
  const std::vector<float> loop = MakeDemoLoop(seconds);
  const size_t frames = loop.size() / 2;
  // OutputFile::write takes one pointer per channel, so the loop is de-interleaved first.
  std::vector<float> left(frames), right(frames);
  for (size_t i = 0; i < frames; ++i)
  {
    left[i] = loop[2 * i];
    right[i] = loop[2 * i + 1];
  }
  OutputFile file(path, AudioFormat{kDemoSampleRate, 2, SF_FORMAT_WAV | SF_FORMAT_PCM_24});
  const float* channels[] = {left.data(), right.data()};
  file.write(channels, frames);
  file.commit();
}

} // namespace krender
