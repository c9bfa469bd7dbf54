// Where the time of one block goes: every stage of the block path timed on its own, in the
// order the engine runs them, on the data the engine gives it (48 kHz stereo pink noise,
// 256-frame blocks, threshold −18.5 dB, ratio 4:1, Peak detection, feed-forward).
//
// Direct path: the host's 32-bit samples widened, the compressor's passes (the input copied
// in with its non-finite check in the pass that takes the pair level and runs the detector's
// one-pole, level in dB, gain computer, gain and statistics), copied out and narrowed back. 4× path:
// the widened input copied in with the check, the two upsamplers, the same passes on 1024
// samples at 192 kHz, the two downsamplers.
//
// Every stage call is timed on its own; a figure is the sum over the blocks of each block's
// smallest time across the rounds (so that work of other programs in one round is not
// counted), in ns per stereo frame at the host rate, less the cost of reading the clock.
// Each kernel build this processor runs is measured.
//
//   bench_stages [rounds]   (default 7)

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "IPlugSampleConversion.h"
#include "Kestrel.h"
#include "KestrelKernels.h"
#include "BenchSignals.h"

namespace
{

namespace kernels = fenmoor::kernels;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kFactor = 4;
constexpr size_t kSignalFrames = 48000 * 2;
constexpr size_t kBlocks = kSignalFrames / kBlock;
constexpr double kThresholdDb = -18.5;
constexpr double kRatio = 4.0;
constexpr double kPeakTimeMs = 0.0025;

double Seconds()
{
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + 1e-9 * static_cast<double>(ts.tv_nsec);
}

/** Per-stage, per-block smallest times. */
class StageTimes
{
public:
  explicit StageTimes(std::vector<std::string> names) : mNames(std::move(names))
  {
    mBest.assign(mNames.size() * kBlocks, std::numeric_limits<double>::infinity());
  }

  void Keep(size_t stage, size_t block, double seconds)
  {
    double& best = mBest[stage * kBlocks + block];
    best = std::min(best, seconds);
  }

  /** ns per host frame of one stage, less the clock's own cost per reading. */
  double NsPerFrame(size_t stage, double clockCost) const
  {
    double total = 0.0;
    for (size_t b = 0; b < kBlocks; ++b)
      total += std::max(0.0, mBest[stage * kBlocks + b] - clockCost);
    return total * 1e9 / static_cast<double>(kBlocks * kBlock);
  }

  const std::vector<std::string>& Names() const { return mNames; }

private:
  std::vector<std::string> mNames;
  std::vector<double> mBest;
};

/** Runs the timed body and keeps its time for stage s of block b. */
#define TIMED(s, body)                                                                                                \
  do                                                                                                                  \
  {                                                                                                                   \
    const double start_ = Seconds();                                                                                  \
    body;                                                                                                             \
    times.Keep((s), b, Seconds() - start_);                                                                           \
  } while (0)

std::vector<double> AttackCoefficients(double fs)
{
  std::vector<double> coefs(kernels::kAttackTableSize);
  for (int n = 0; n < kernels::kAttackTableSize; ++n)
  {
    const double seconds = n == 0 ? 1.0 : 0.60755 / (n * n) + 0.08924 / n - 0.00006;
    coefs[static_cast<size_t>(n)] = std::exp(-1.0 / (fs * seconds));
  }
  return coefs;
}

/** The compressor's passes over n samples, as Kestrel::ProcessDSPBlock runs them
 *  (feed-forward, in chunks), each pass timed as stages first … first + 3. */
struct Passes
{
  const kernels::Kernels* k;
  double coef;
  kernels::GainComputerRate rate;
  kernels::GainComputerState gc{};
  double detector = 0.0;
  double clockCost = 0.0;

  void Run(const double* srcL, const double* srcR, double* l, double* r, int n, StageTimes& times, size_t first,
           size_t b)
  {
    alignas(64) double levels[kernels::kChunkSize];
    alignas(64) double work[kernels::kChunkSize];
    double sums[4] = {};
    for (int start = 0; start < n; start += kernels::kChunkSize)
    {
      const int m = std::min(kernels::kChunkSize, n - start);
      double* cl = l + start;
      double* cr = r + start;
      double dummy = 0.0;
      kernels::GainStats stats;
      double t[5];
      t[0] = Seconds();
      dummy = k->copyFinitePairLevelSmooth(srcL + start, srcR + start, cl, cr, levels, m, coef, detector);
      t[1] = Seconds();
      k->overshoot(levels, work, m, kThresholdDb);
      t[2] = Seconds();
      k->smoothOvershoot(work, work, m, gc, rate);
      t[3] = Seconds();
      stats = k->applyGain(work, cl, cr, m, kRatio, false, 1.0);
      t[4] = Seconds();
      if (dummy < 0.0 || stats.minGain < 0.0)
        std::abort();
      // Each of the four intervals contains one clock reading; the caller subtracts one per
      // block, so the extra readings of further chunks are taken off here.
      for (int p = 0; p < 4; ++p)
        sums[p] += t[p + 1] - t[p] - (start > 0 ? clockCost : 0.0);
    }
    for (size_t p = 0; p < 4; ++p)
      times.Keep(first + p, b, sums[p]);
  }
};

void Measure(const kernels::Kernels& k, int rounds)
{
  std::vector<float> in32[2];
  for (int c = 0; c < 2; ++c)
  {
    const std::vector<double> src = kestrel::bench::PinkNoise(kSignalFrames, static_cast<unsigned>(c + 1));
    in32[c].assign(src.begin(), src.end());
  }
  std::vector<double> scratch[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<double> direct[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<double> out[2] = {std::vector<double>(kBlock), std::vector<double>(kBlock)};
  std::vector<float> out32[2] = {std::vector<float>(kBlock), std::vector<float>(kBlock)};
  std::vector<double> over[2] = {std::vector<double>(kBlock * kFactor), std::vector<double>(kBlock * kFactor)};

  StageTimes times({"widen 32 -> 64 bit (2 ch)", "copy in, non-finite check (2 ch; 4x only)",
                    "copy in, check, pair level (sqrt), detector", "level in dB (log)", "gain computer (serial)",
                    "gain (exp), apply, statistics", "copy out (2 ch)", "narrow 64 -> 32 bit (2 ch)",
                    "upsample 4x (2 ch)", "check, pair level (sqrt), detector", "level in dB (log)",
                    "gain computer (serial)", "gain (exp), apply, statistics", "downsample 4x (2 ch)"});

  const std::vector<double> attack48 = AttackCoefficients(kRate);
  const std::vector<double> attack192 = AttackCoefficients(kRate * kFactor);
  double clockCost = std::numeric_limits<double>::infinity();
  for (int i = 0; i < 1000; ++i)
  {
    const double a = Seconds();
    clockCost = std::min(clockCost, Seconds() - a);
  }

  // One engine state for all rounds, as in a host: the signal loops, the state carries on.
  Passes direct48{&k, std::exp(-1000.0 / (kRate * kPeakTimeMs)), {kRate, attack48.data()}, {}, 0.0, clockCost};
  Passes over192{&k, std::exp(-1000.0 / (kRate * kFactor * kPeakTimeMs)), {kRate * kFactor, attack192.data()}, {}, 0.0,
                 clockCost};
  fenmoor::Oversampler<2> os(kFactor, fenmoor::Kestrel::kRealtimeQuality, kRate, kBlock);
  os.BuildResamplers();

  for (int round = 0; round <= rounds; ++round) // round 0 warms up and is counted like the rest
  {
    for (size_t b = 0; b < kBlocks; ++b)
    {
      const size_t pos = b * kBlock;
      // Direct path.
      TIMED(0, for (int c = 0; c < 2; ++c) iplug::ConvertToDouble(in32[c].data() + pos, scratch[c].data(), kBlock));
      TIMED(1, for (int c = 0; c < 2; ++c) k.copyFinite(scratch[c].data(), direct[c].data(), kBlock));
      direct48.Run(scratch[0].data(), scratch[1].data(), direct[0].data(), direct[1].data(), kBlock, times, 2, b);
      TIMED(6, for (int c = 0; c < 2; ++c) std::copy_n(direct[c].data(), kBlock, out[c].data()));
      TIMED(7, for (int c = 0; c < 2; ++c) iplug::ConvertToFloat(out[c].data(), out32[c].data(), kBlock));

      // 4× path, on the same widened input.
      int count = 0;
      TIMED(8, count = fenmoor::HalfBandResampler::processPairInto(*os.GetUpsampler(0), *os.GetUpsampler(1),
                                                                   scratch[0].data(), scratch[1].data(), kBlock,
                                                                   over[0].data(), over[1].data(), kBlock * kFactor));
      over192.Run(over[0].data(), over[1].data(), over[0].data(), over[1].data(), count, times, 9, b);
      TIMED(13, {
        double* downA = nullptr;
        double* downB = nullptr;
        os.DownsampleBlockPair(over[0].data(), over[1].data(), count, kBlock, downA, downB);
        if (!downA || !downB)
          std::abort();
      });
    }
  }

  std::printf("\n%s kernels (ns per stereo frame at 48 kHz; clock reading %.1f ns subtracted)\n", k.name,
              clockCost * 1e9);
  double directTotal = 0.0;
  double overTotal = 0.0;
  for (size_t s = 0; s < times.Names().size(); ++s)
  {
    const double ns = times.NsPerFrame(s, clockCost);
    const bool direct = s < 8;
    if (s == 0)
      std::printf("  direct path\n");
    if (s == 8)
      std::printf("  4x path (widening and conversions as above)\n");
    std::printf("    %-44s %8.2f\n", times.Names()[s].c_str(), ns);
    // The direct path copies its input in with the first pass; the 4× path before upsampling.
    if (s != 1)
      (direct ? directTotal : overTotal) += ns;
  }
  const double conversions = times.NsPerFrame(0, clockCost) + times.NsPerFrame(1, clockCost) +
                             times.NsPerFrame(6, clockCost) + times.NsPerFrame(7, clockCost);
  std::printf("  direct total %.2f, 4x total %.2f (with the conversions and copies)\n", directTotal,
              overTotal + conversions);
}

} // namespace

int main(int argc, char** argv)
{
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
  Measure(kernels::GenericKernels(), rounds);
  if (const kernels::Kernels* avx2 = kernels::Avx2Kernels())
    Measure(*avx2, rounds);
  else
    std::printf("\nno AVX2/FMA on this processor: the AVX2 kernels not measured\n");
  if (const kernels::Kernels* avx512 = kernels::Avx512Kernels())
    Measure(*avx512, rounds);
  else
    std::printf("\nno AVX-512 on this processor: the AVX-512 kernels not measured\n");
  return 0;
}
