#pragma once
// Power-of-two resampler made of cascaded 2× half-band stages.
//
// It converts between a rate and two or four times that rate, in either direction, with
// the operations of a general block resampler: it is created with both rates, the largest
// input block and three filter settings, and process() hands back a count and a pointer
// into the resampler's own output storage.
//
// Filter settings:
//  - transition band, in percent: the pass band reaches (1 − transitionBand/100) of the
//    Nyquist frequency of the lower rate;
//  - attenuation, in dB: every image (when interpolating) or alias (when decimating) that
//    would land inside that pass band is attenuated by at least this much;
//  - phase: kMinimumPhase builds each stage as an elliptic two-path all-pass half-band
//    (a few samples of delay), kLinearPhase as a linear-phase FIR half-band (constant
//    delay, much longer).
//
// The stage next to the lower rate carries the narrow transition band; the stage between
// 2× and 4× only has to keep the images and aliases of the pass band away from it, so its
// transition band is much wider and its filter much shorter.
//
// Threading: construction allocates and designs the filters (set-up time). process() and
// clear() allocate nothing, take no locks and make no system calls.

#include <vector>

namespace fenmoor
{
namespace halfband
{
struct IirStageView;
}

/** Phase response of the resampling filters (0 = linear, 1 = minimum phase). */
enum EPhaseResponse : int
{
  kLinearPhase = 0,
  kMinimumPhase = 1
};

class HalfBandResampler
{
public:
  /** Largest ratio between the two rates; the ratio must be 2 or 4 in either direction. */
  static constexpr int kMaxRatio = 4;

  /** srcSampleRate and dstSampleRate must differ by a factor of exactly 2 or 4; otherwise
   *  the resampler is invalid (isValid() is false) and process() delivers nothing.
   *  maxInLen is the largest input block process() accepts (at least 1). */
  HalfBandResampler(double srcSampleRate, double dstSampleRate, int maxInLen,
                    double transitionBand, double attenuationDb, EPhaseResponse phase);
  ~HalfBandResampler();

  HalfBandResampler(const HalfBandResampler&) = delete;
  HalfBandResampler& operator=(const HalfBandResampler&) = delete;

  bool isValid() const { return mStages > 0; }

  /** Resamples l input samples (at most the maximum input length; more are ignored) and
   *  sets op to the output, which stays valid until the next call. Returns the number of
   *  output samples: exactly l × ratio when interpolating; when decimating, one output per
   *  ratio inputs, the inputs of an incomplete group being kept for the next call. ip is
   *  only read. */
  int process(double* ip, int l, double*& op);

  /** process() on two resamplers at once: a takes ipA, b takes ipB, both l samples; the
   *  results are those of a.process(ipA, l, opA) and b.process(ipB, l, opB), and so is the
   *  return value (a's count, which equals b's when both were built alike and fed alike).
   *  Two resamplers built with the same settings that have been fed alike run together in
   *  one pass where the processor allows, at about the cost of one. */
  static int processPair(HalfBandResampler& a, HalfBandResampler& b, double* ipA, double* ipB, int l,
                         double*& opA, double*& opB);

  /** processPair into the caller's buffers: the outputs go to outA and outB, at most
   *  capacity samples each (the rest is lost), and the count written is returned. Saves the
   *  copy out of the resamplers' own storage where the two run together. */
  static int processPairInto(HalfBandResampler& a, HalfBandResampler& b, double* ipA, double* ipB, int l,
                             double* outA, double* outB, int capacity);

  /** Largest number of samples process() can deliver for an input of maxInLen samples. */
  int getMaxOutLen(int maxInLen) const;

  /** Whole input samples between an input sample and its appearance at output position
   *  reqOutPos: the integer part of latency + reqOutPos / (output rate / input rate). With
   *  getLatencyFrac() this gives the delay, in input samples, of low frequencies. */
  int getInLenBeforeOutPos(int reqOutPos) const;

  /** Fractional part of the delay in input samples. */
  double getLatencyFrac() const;

  /** Delay of low frequencies through the resampler, in input samples: for the IIR stages
   *  their group delay at DC, for the FIR stages their exact constant delay. */
  double getLatency() const { return mLatency; }

  /** Clears the filter memory and any held input, as after construction. */
  void clear();

  /** Number of 2× stages: 1 or 2, 0 when invalid. */
  int getStageCount() const { return mStages; }

  /** Coefficients of the given stage in processing order: all-pass coefficients for the
   *  minimum-phase stages, non-zero taps for the linear-phase ones. */
  int getCoefficientCount(int stage) const;

  // Filter stages; defined with the kernels that run them.
  struct IirStage;
  struct FirStage;

private:
  using IirKernel = void (*)(halfband::IirStageView*, const double*, int, double*);
  using IirPairKernel = void (*)(halfband::IirStageView*, halfband::IirStageView*, const double*, const double*,
                                 int, double*, double*);

  bool CanRunWith(const HalfBandResampler& other) const;
  void StageViews(halfband::IirStageView* views);
  int ProcessDownPair(HalfBandResampler& b, const double* inA, const double* inB, int frames);

  void RunIirKernel(const double* in, int count, double* out);
  int ProcessUp(const double* in, int frames);
  int ProcessDown(const double* in, int frames);
  void ProcessFirGroups(const double* in, int groups, double* out);

  bool mUpsampling = true;
  bool mLinearPhase = false;
  int mStages = 0;
  int mRatio = 1;
  int mMaxInLen = 0;
  double mLatency = 0.0;

  std::vector<IirStage> mIir;
  std::vector<FirStage> mFir;
  IirKernel mIirKernel = nullptr;
  IirPairKernel mIirPairKernel = nullptr; // null where the processor has none

  std::vector<double> mOutput;
  std::vector<double> mScratch; // between the two linear-phase stages
  double mHeld[kMaxRatio] = {};  // decimation inputs of an incomplete group
  int mHeldCount = 0;
};

} // namespace fenmoor
