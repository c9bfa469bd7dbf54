#include "HalfBandResampler.h"

#include "HalfBandDesign.h"
#include "HalfBandKernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace fenmoor
{

using halfband::kDenormalGuard;

namespace
{

bool PowerOfTwoRatio(double high, double low, int& ratio)
{
  for (int r = 2; r <= HalfBandResampler::kMaxRatio; r *= 2)
  {
    if (std::fabs(high - low * r) <= 1e-9 * high)
    {
      ratio = r;
      return true;
    }
  }
  return false;
}

int StageCountFor(int ratio) { return ratio == 4 ? 2 : (ratio == 2 ? 1 : 0); }

/** Transition width of stage s (0 = next to the low rate) as a fraction of its high rate.
 *  The pass band ends at (1 − t)·(low Nyquist) at every stage; a half-band at rate
 *  2^(s+1)·low mirrors that edge about its quarter rate, so its stop band starts where the
 *  images (or aliases) of the pass band would fall. */
double StageTransitionWidth(int stage, double transitionBand)
{
  const double t = std::clamp(transitionBand, 0.01, 45.0) / 100.0;
  return 0.5 - (1.0 - t) / static_cast<double>(2 << stage);
}

double Dot(const double* a, const double* b, int n)
{
  // Four independent partial sums break the dependency chain of a single running sum.
  double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
  int i = 0;
  for (; i + 4 <= n; i += 4)
  {
    s0 += a[i] * b[i];
    s1 += a[i + 1] * b[i + 1];
    s2 += a[i + 2] * b[i + 2];
    s3 += a[i + 3] * b[i + 3];
  }
  for (; i < n; ++i)
    s0 += a[i] * b[i];
  return (s0 + s2) + (s1 + s3);
}

} // namespace

// ---------------------------------------------------------------------------------------
// Stages

struct HalfBandResampler::IirStage
{
  int sections = 0;           // per path
  std::vector<double> coefs;  // (path 0, path 1) pair for each section
  std::vector<double> memory; // (path 0, path 1) pairs: each section's last input, then
                              // the last output
  double previousOdd = 0.0;   // decimation: path 1 takes the odd inputs one step late
  double restLevel = 0.0;     // where the memory settles in silence (the denormal guard)

  halfband::IirStageView View()
  {
    return {sections, coefs.data(), memory.data(), &previousOdd};
  }

  void Clear()
  {
    std::fill(memory.begin(), memory.end(), restLevel);
    previousOdd = restLevel;
  }
};

struct HalfBandResampler::FirStage
{
  int half = 0;                   // J: 2·J taps in the even phase, centre at 2·J − 1
  std::vector<double> taps;       // even-phase taps h[2k], k = 0 … 2J − 1 (symmetric)
  std::vector<double> history;    // last 2J inputs (interpolation) or even inputs
                                  // (decimation), stored twice so a window is contiguous
  std::vector<double> oddHistory; // decimation: last J odd inputs
  int position = 0;
  int oddPosition = 0;

  int Length() const { return 2 * half; }

  void Clear()
  {
    std::fill(history.begin(), history.end(), 0.0);
    std::fill(oddHistory.begin(), oddHistory.end(), 0.0);
    position = 0;
    oddPosition = 0;
  }

  /** Appends x; returns the window of the last 2J inputs, oldest first. */
  const double* Push(double x)
  {
    const int length = Length();
    history[static_cast<size_t>(position)] = x;
    history[static_cast<size_t>(position + length)] = x;
    position = position + 1 == length ? 0 : position + 1;
    return history.data() + position;
  }
};

// ---------------------------------------------------------------------------------------

HalfBandResampler::HalfBandResampler(double srcSampleRate, double dstSampleRate, int maxInLen,
                                     double transitionBand, double attenuationDb,
                                     EPhaseResponse phase)
{
  if (!(srcSampleRate > 0.0) || !(dstSampleRate > 0.0))
    return;
  int ratio = 0;
  if (PowerOfTwoRatio(dstSampleRate, srcSampleRate, ratio))
    mUpsampling = true;
  else if (PowerOfTwoRatio(srcSampleRate, dstSampleRate, ratio))
    mUpsampling = false;
  else
    return;

  mRatio = ratio;
  mStages = StageCountFor(ratio);
  mMaxInLen = std::max(1, maxInLen);
  mLinearPhase = phase == kLinearPhase;

  // Delay of each stage in samples of the low rate, summed over the cascade.
  double lowRateDelay = 0.0;
  if (mLinearPhase)
  {
    mFir.resize(static_cast<size_t>(mStages));
    for (int s = 0; s < mStages; ++s)
    {
      const FirHalfBand design = DesignFirHalfBand(StageTransitionWidth(s, transitionBand), attenuationDb);
      FirStage& stage = mFir[static_cast<size_t>(s)];
      const int centre = design.Centre();
      stage.half = (centre + 1) / 2;
      stage.taps.resize(static_cast<size_t>(stage.Length()));
      for (int k = 0; k < stage.Length(); ++k)
        stage.taps[static_cast<size_t>(k)] = design.taps[static_cast<size_t>(2 * k)];
      stage.history.assign(static_cast<size_t>(2 * stage.Length()), 0.0);
      if (!mUpsampling)
        stage.oddHistory.assign(static_cast<size_t>(stage.half), 0.0);
      lowRateDelay += centre / static_cast<double>(2 << s);
    }
    mScratch.assign(static_cast<size_t>(mMaxInLen) * 2, 0.0);
  }
  else
  {
    mIir.resize(static_cast<size_t>(mStages));
    for (int s = 0; s < mStages; ++s)
    {
      const IirHalfBand design = DesignIirHalfBand(StageTransitionWidth(s, transitionBand), attenuationDb);
      IirStage& stage = mIir[static_cast<size_t>(s)];
      stage.sections = std::min(halfband::kMaxSections, static_cast<int>(design.coefs.size() / 2));
      stage.coefs.assign(design.coefs.begin(), design.coefs.begin() + 2 * stage.sections);
      stage.memory.assign(static_cast<size_t>(2 * (stage.sections + 1)), 0.0);
      lowRateDelay += GroupDelayAtDc(IirHalfBand{stage.coefs}) / static_cast<double>(2 << s);
      // Decimating, the kernels scale the input by 1/ratio and each stage adds its two
      // paths, so the guard reaches the stage next to the high rate at 1/ratio of its size
      // and doubles from stage to stage.
      stage.restLevel = mUpsampling ? kDenormalGuard
                                    : kDenormalGuard / mRatio * static_cast<double>(1 << (mStages - 1 - s));
    }
    const halfband::IirKernels kernels =
      halfband::SelectIirKernels(mIir[0].sections, mStages > 1 ? mIir[1].sections : -1);
    mIirKernel = mUpsampling ? kernels.up : kernels.down;
    const halfband::IirPairKernels pairs =
      halfband::SelectIirPairKernels(mIir[0].sections, mStages > 1 ? mIir[1].sections : -1);
    mIirPairKernel = mUpsampling ? pairs.up : pairs.down;
  }

  // Interpolating, the input is at the low rate; decimating, at ratio times it.
  mLatency = mUpsampling ? lowRateDelay : lowRateDelay * mRatio;
  mOutput.assign(static_cast<size_t>(getMaxOutLen(mMaxInLen)), 0.0);
  clear();
}

HalfBandResampler::~HalfBandResampler() = default;

int HalfBandResampler::getMaxOutLen(int maxInLen) const
{
  if (!isValid() || maxInLen <= 0)
    return 0;
  if (mUpsampling)
    return maxInLen * mRatio;
  // Up to ratio − 1 held inputs may complete one more group.
  return (maxInLen + mRatio - 1) / mRatio;
}

int HalfBandResampler::getInLenBeforeOutPos(int reqOutPos) const
{
  const double outPerIn = mUpsampling ? mRatio : 1.0 / std::max(1, mRatio);
  return static_cast<int>(std::floor(mLatency + reqOutPos / outPerIn));
}

double HalfBandResampler::getLatencyFrac() const { return mLatency - std::floor(mLatency); }

int HalfBandResampler::getCoefficientCount(int stage) const
{
  if (stage < 0 || stage >= mStages)
    return 0;
  if (mLinearPhase)
    return mFir[static_cast<size_t>(stage)].Length() + 1;
  return 2 * mIir[static_cast<size_t>(stage)].sections;
}

void HalfBandResampler::clear()
{
  for (IirStage& stage : mIir)
    stage.Clear();
  for (FirStage& stage : mFir)
    stage.Clear();
  mHeldCount = 0;
}

int HalfBandResampler::process(double* ip, int l, double*& op)
{
  op = mOutput.data();
  if (!isValid() || ip == nullptr || l <= 0)
    return 0;
  l = std::min(l, mMaxInLen);
  return mUpsampling ? ProcessUp(ip, l) : ProcessDown(ip, l);
}

void HalfBandResampler::StageViews(halfband::IirStageView* views)
{
  for (int s = 0; s < mStages; ++s)
    views[s] = mIir[static_cast<size_t>(s)].View();
}

void HalfBandResampler::RunIirKernel(const double* in, int count, double* out)
{
  halfband::IirStageView views[2];
  StageViews(views);
  mIirKernel(views, in, count, out);
}

bool HalfBandResampler::CanRunWith(const HalfBandResampler& other) const
{
  if (!mIirPairKernel || mIirPairKernel != other.mIirPairKernel || mUpsampling != other.mUpsampling ||
      mRatio != other.mRatio || mMaxInLen != other.mMaxInLen || mHeldCount != other.mHeldCount ||
      mStages != other.mStages)
    return false;
  for (int s = 0; s < mStages; ++s)
    if (mIir[static_cast<size_t>(s)].coefs != other.mIir[static_cast<size_t>(s)].coefs)
      return false;
  return true;
}

int HalfBandResampler::processPair(HalfBandResampler& a, HalfBandResampler& b, double* ipA, double* ipB, int l,
                                   double*& opA, double*& opB)
{
  if (&a == &b || !a.isValid() || !b.isValid() || !ipA || !ipB || l <= 0 || !a.CanRunWith(b))
  {
    const int count = a.process(ipA, l, opA);
    b.process(ipB, l, opB);
    return count;
  }
  opA = a.mOutput.data();
  opB = b.mOutput.data();
  l = std::min(l, a.mMaxInLen);
  if (!a.mUpsampling)
    return a.ProcessDownPair(b, ipA, ipB, l);
  halfband::IirStageView viewsA[2], viewsB[2];
  a.StageViews(viewsA);
  b.StageViews(viewsB);
  a.mIirPairKernel(viewsA, viewsB, ipA, ipB, l, opA, opB);
  return l * a.mRatio;
}

int HalfBandResampler::processPairInto(HalfBandResampler& a, HalfBandResampler& b, double* ipA, double* ipB, int l,
                                       double* outA, double* outB, int capacity)
{
  if (&a != &b && a.isValid() && b.isValid() && ipA && ipB && l > 0 && a.mUpsampling && a.CanRunWith(b) &&
      std::min(l, a.mMaxInLen) * a.mRatio <= capacity)
  {
    l = std::min(l, a.mMaxInLen);
    halfband::IirStageView viewsA[2], viewsB[2];
    a.StageViews(viewsA);
    b.StageViews(viewsB);
    a.mIirPairKernel(viewsA, viewsB, ipA, ipB, l, outA, outB);
    return l * a.mRatio;
  }
  double* opA = nullptr;
  double* opB = nullptr;
  const int count = std::clamp(processPair(a, b, ipA, ipB, l, opA, opB), 0, std::max(capacity, 0));
  std::copy(opA, opA + count, outA);
  std::copy(opB, opB + count, outB);
  return count;
}

int HalfBandResampler::ProcessDownPair(HalfBandResampler& b, const double* inA, const double* inB, int frames)
{
  // ProcessDown for both at once; they hold the same number of inputs (CanRunWith).
  halfband::IirStageView viewsA[2], viewsB[2];
  StageViews(viewsA);
  b.StageViews(viewsB);
  int produced = 0;
  auto runGroups = [&](const double* groupA, const double* groupB, int groups) {
    if (groups <= 0)
      return;
    mIirPairKernel(viewsA, viewsB, groupA, groupB, groups, mOutput.data() + produced, b.mOutput.data() + produced);
    produced += groups;
  };

  int used = 0;
  if (mHeldCount > 0)
  {
    const int take = std::min(mRatio - mHeldCount, frames);
    std::copy(inA, inA + take, mHeld + mHeldCount);
    std::copy(inB, inB + take, b.mHeld + b.mHeldCount);
    mHeldCount += take;
    b.mHeldCount += take;
    used = take;
    if (mHeldCount == mRatio)
    {
      runGroups(mHeld, b.mHeld, 1);
      mHeldCount = 0;
      b.mHeldCount = 0;
    }
  }
  const int groups = (frames - used) / mRatio;
  runGroups(inA + used, inB + used, groups);
  used += groups * mRatio;
  std::copy(inA + used, inA + frames, mHeld + mHeldCount);
  std::copy(inB + used, inB + frames, b.mHeld + b.mHeldCount);
  mHeldCount += frames - used;
  b.mHeldCount += frames - used;
  return produced;
}

int HalfBandResampler::ProcessUp(const double* in, int frames)
{
  double* out = mOutput.data();
  if (!mLinearPhase)
  {
    RunIirKernel(in, frames, out);
    return frames * mRatio;
  }
  // Linear phase: stage by stage, through the scratch buffer when there are two.
  const double* stageIn = in;
  int count = frames;
  for (int s = 0; s < mStages; ++s)
  {
    FirStage& stage = mFir[static_cast<size_t>(s)];
    double* stageOut = s + 1 == mStages ? out : mScratch.data();
    const int length = stage.Length();
    for (int i = 0; i < count; ++i)
    {
      const double* window = stage.Push(stageIn[i]);
      // Even output: the even-phase taps (gain 2 restores the level lost to the inserted
      // zeros); odd output: the centre tap alone, a pure delay of J − 1 input samples.
      stageOut[2 * i] = 2.0 * Dot(window, stage.taps.data(), length);
      stageOut[2 * i + 1] = window[stage.half];
    }
    stageIn = stageOut;
    count *= 2;
  }
  return count;
}

void HalfBandResampler::ProcessFirGroups(const double* in, int groups, double* out)
{
  // Decimation runs the wide stage first (from the high rate), then the narrow one.
  const double* stageIn = in;
  int count = groups * mRatio;
  for (int s = mStages - 1; s >= 0; --s)
  {
    FirStage& stage = mFir[static_cast<size_t>(s)];
    double* stageOut = s == 0 ? out : mScratch.data();
    const int length = stage.Length();
    for (int i = 0; i < count / 2; ++i)
    {
      const double* window = stage.Push(stageIn[2 * i]);
      double& oldestOdd = stage.oddHistory[static_cast<size_t>(stage.oddPosition)];
      stageOut[i] = Dot(window, stage.taps.data(), length) + 0.5 * oldestOdd;
      oldestOdd = stageIn[2 * i + 1];
      stage.oddPosition = stage.oddPosition + 1 == stage.half ? 0 : stage.oddPosition + 1;
    }
    stageIn = stageOut;
    count /= 2;
  }
}

int HalfBandResampler::ProcessDown(const double* in, int frames)
{
  double* out = mOutput.data();
  int produced = 0;
  auto runGroups = [&](const double* groupIn, int groups) {
    if (groups <= 0)
      return;
    if (mLinearPhase)
      ProcessFirGroups(groupIn, groups, out + produced);
    else
      RunIirKernel(groupIn, groups, out + produced);
    produced += groups;
  };

  int used = 0;
  if (mHeldCount > 0)
  {
    const int take = std::min(mRatio - mHeldCount, frames);
    std::copy(in, in + take, mHeld + mHeldCount);
    mHeldCount += take;
    used = take;
    if (mHeldCount == mRatio)
    {
      runGroups(mHeld, 1);
      mHeldCount = 0;
    }
  }
  const int groups = (frames - used) / mRatio;
  runGroups(in + used, groups);
  used += groups * mRatio;
  std::copy(in + used, in + frames, mHeld + mHeldCount);
  mHeldCount += frames - used;
  return produced;
}

} // namespace fenmoor
