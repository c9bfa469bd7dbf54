#pragma once
// The audio side of a plug-in: allowed bus layouts, channel records with their scratch
// buffers, the attachment of the host's 32- or 64-bit buffers and the call into the
// plug-in's ProcessBlock with 64-bit channel pointers.
//
// Threads: the constructor, SetBlockSize, SetSampleRate, SetLatency, InitLatencyDelay and the
// layout queries run on the main thread while processing is stopped. The channel-connection
// calls, AttachBuffers, ProcessBuffers, PassThroughBuffers and ZeroScratchBuffers run on the
// audio thread and never allocate, lock or throw.

#include <atomic>
#include <span>
#include <string>
#include <vector>

#include "IPlugChannelData.h"
#include "IPlugConfig.h"
#include "IPlugConstants.h"
#include "IPlugIOConfig.h"
#include "IPlugMidi.h"
#include "IPlugTimeInfo.h"

namespace iplug
{

/** Largest channel count of one bus, and of one direction of a layout, in a channel I/O string. */
constexpr int kMaxIOChannels = 1024;
/** Largest number of buses of one direction of a layout in a channel I/O string. */
constexpr int kMaxIOBuses = 128;

class IPlugProcessor
{
public:
  IPlugProcessor(const Config& config, EAPI plugAPI);
  virtual ~IPlugProcessor();

  IPlugProcessor(const IPlugProcessor&) = delete;
  IPlugProcessor& operator=(const IPlugProcessor&) = delete;

  // ---------------------------------------------------------------------------------------
  // Hooks

  /** Audio thread. inputs and outputs hold one non-null pointer per channel record; the
   * default copies input i to output i where both exist and silences the other outputs. */
  virtual void ProcessBlock(sample** inputs, sample** outputs, int nFrames);
  /** Audio thread, while the host bypasses the plug-in. */
  virtual void ProcessWhileBypassed(sample** inputs, int nFrames) { (void)inputs; (void)nFrames; }
  /** Audio thread (host reset) or main thread (activation). */
  virtual void OnReset() {}
  /** Main thread, on activation and deactivation. */
  virtual void OnActivate(bool active) { (void)active; }
  /** Audio thread. The default passes the message on to the host. */
  virtual void ProcessMidiMsg(const IMidiMsg& msg);
  virtual void ProcessSysEx(const SysExData& msg) { (void)msg; }
  /** Queue a message for the host; implemented by the API adapter. */
  virtual bool SendMidiMsg(const IMidiMsg& msg) = 0;
  virtual bool SendSysEx(const SysExData& msg) = 0;

  /** Sends every message; true only when all of them were accepted. */
  bool SendMidiMsgs(std::span<const IMidiMsg> msgs);

  // ---------------------------------------------------------------------------------------
  // Host context

  double GetSampleRate() const { return mSampleRate; }
  /** Ignores rates that are not finite and positive. */
  void SetSampleRate(double sampleRate);
  /** Largest frame count per block; every scratch buffer holds this many samples. */
  int GetBlockSize() const { return mBlockSize; }
  /** Main thread. Resizes and zeroes the scratch buffers; a negative size, or one that cannot
   * be allocated, is refused and the previous size kept. */
  void SetBlockSize(int blockSize);
  int GetLatency() const { return mLatency; }
  /** Stores the latency (a negative one is refused) and resizes an existing delay line. The
   * API adapter overrides this to report the change to the host. */
  virtual void SetLatency(int latency);
  /** The latency of the audio the latest block produced. The plug-in sets it on the audio
   *  thread when the block that changes its latency is processed (the host hears of the new
   *  latency later, through SetLatency on the main thread). Formats that report latency with
   *  the audio (an LV2 latency port) read it after each block; while processing is stopped
   *  they set it from SetLatency too. */
  int GetOutputLatency() const { return mOutputLatency.load(std::memory_order_relaxed); }
  void SetOutputLatency(int latency)
  {
    if (latency >= 0)
      mOutputLatency.store(latency, std::memory_order_relaxed);
  }
  int GetTailSize() const { return mTailSize; }
  void SetTailSize(int tailSize) { mTailSize = tailSize; }
  bool GetRenderingOffline() const { return mRenderingOffline; }
  void SetRenderingOffline(bool offline) { mRenderingOffline = offline; }

  ITimeInfo& GetTimeInfo() { return mTimeInfo; }
  const ITimeInfo& GetTimeInfo() const { return mTimeInfo; }
  /** Samples per beat at the current tempo, 0 when the tempo is not positive. */
  double GetSamplesPerBeat() const;

  EAPI GetAPI() const { return mAPI; }
  int GetPlugType() const { return mPlugType; }
  bool IsInstrument() const { return mPlugType == 1; }
  bool DoesMIDIIn() const { return mDoesMIDIIn; }
  bool DoesMIDIOut() const { return mDoesMIDIOut; }
  bool DoesMPE() const { return mDoesMPE; }

  // ---------------------------------------------------------------------------------------
  // Layouts and channels

  /** Number of channel records of that direction. */
  int MaxNChannels(ERoute direction) const { return static_cast<int>(Channels(direction).size()); }
  /** Largest bus count of that direction over all layouts; the out-value is the index of the
   * last layout with that many (-1 without layouts). */
  int MaxNBuses(ERoute direction, int* pConfigIdxWithTheMostBuses = nullptr) const;
  /** Largest channel count of that bus over all layouts, -1 when the first layout has a
   * wildcard bus in that direction. */
  int MaxNChannelsForBus(ERoute direction, int busIdx) const;
  int NChannelsConnected(ERoute direction) const;
  bool IsChannelConnected(ERoute direction, int chIdx) const;
  /** True when some layout has exactly these totals; a negative count matches any total. */
  bool LegalIO(int nIn, int nOut) const;
  /** Index of the first layout whose buses have exactly these channel counts, else -1. */
  int GetIOConfigWithChanCounts(std::vector<int>& inputBuses, std::vector<int>& outputBuses) const;
  int NIOConfigs() const { return static_cast<int>(mIOConfigs.size()); }
  /** The layout, or null for an index out of range. */
  const IOConfig* GetIOConfig(int idx) const;
  /** Host-facing name of a bus: "Input", "Main"/"Aux", "Input %i", "Output", "Output %i". */
  void GetBusName(ERoute direction, int busIdx, int nBuses, std::string& out) const;
  /** The channel record, or null for an index out of range. */
  const IChannelData* GetChannelData(ERoute direction, int chIdx) const;

  /** Marks channels chIdx ... chIdx + n - 1 (as far as they exist); a disconnected channel's
   * slot points at its own scratch buffer. */
  void SetChannelConnections(ERoute direction, int chIdx, int n, bool connected);
  /** Label := formatStr applied to the channel number (idx, or idx + 1 unless zeroBased).
   * The format may hold one integer conversion (%d or %i) and "%%"; any other format is
   * refused and the label kept. */
  void SetChannelLabel(ERoute direction, int idx, const char* formatStr, bool zeroBased = false);

  /** Audio thread. Each connected channel of idx ... idx + n - 1 takes the next pointer of
   * ppData into its slot. A null host pointer is replaced by the channel's scratch buffer
   * (silence for an input), so ProcessBlock never sees null. */
  void AttachBuffers(ERoute direction, int idx, int n, double** ppData, int nFrames);
  /** Audio thread. 32-bit host buffers: inputs are converted into the scratch buffers now,
   * outputs are remembered and written by ProcessBuffers(float, ...) after the block, so
   * output arrays may alias the input arrays. nFrames is limited to the block size. */
  void AttachBuffers(ERoute direction, int idx, int n, float** ppData, int nFrames);

  /** Audio thread. Runs ProcessBlock over the attached arrays. Frames beyond the block size
   * are not processed; the host's outputs are silenced there. */
  void ProcessBuffers(double, int nFrames);
  /** As above, then converts the outputs into the host's 32-bit buffers. */
  void ProcessBuffers(float, int nFrames);
  /** As the 32-bit form but adds into the host's buffers. */
  void ProcessBuffersAccumulating(int nFrames);
  /** Audio thread. Copies inputs to outputs, delayed by the latency when a delay line exists. */
  void PassThroughBuffers(double, int nFrames);
  void PassThroughBuffers(float, int nFrames);

  /** Main thread. Creates the latency delay line (one zeroed line of latency samples per input
   * channel) when there is at least one input channel. */
  void InitLatencyDelay();
  /** Zeroes every scratch buffer. */
  void ZeroScratchBuffers();

  /** Parses a channel I/O string: layouts separated by spaces, each "inputs-outputs", each side
   * bus channel counts separated by "." ("*" = wildcard, 0 = no bus). Returns the number of
   * layouts, or -1 for a malformed string, in which case nothing is written. The four totals
   * are the maxima over all layouts. */
  static int ParseChannelIOStr(const char* str, std::vector<IOConfig>& configs, int& totalNInChans,
                               int& totalNOutChans, int& totalNInBuses, int& totalNOutBuses);

private:
  std::vector<IChannelData>& Channels(ERoute direction) { return direction == kOutput ? mOutChannels : mInChannels; }
  const std::vector<IChannelData>& Channels(ERoute direction) const { return direction == kOutput ? mOutChannels : mInChannels; }
  int ClampFrames(int nFrames) const;
  /** Silences the first nFrames samples of every unconnected input's scratch buffer. */
  void SilenceUnconnectedInputs(int nFrames);
  /** Silences host output frames from..to-1 of the attached 64-bit or 32-bit outputs. */
  void SilenceHostOutputTail(bool floatOutputs, int from, int to);
  void ConvertOutputs(int nFrames, bool accumulate);
  void PassThrough(int nFrames);
  bool ResizeLatencyDelay(int latency);

  EAPI mAPI;
  int mPlugType = 0;
  bool mDoesMIDIIn = false;
  bool mDoesMIDIOut = false;
  bool mDoesMPE = false;

  double mSampleRate = 48000.0;
  int mBlockSize = 0;
  int mLatency = 0;
  std::atomic<int> mOutputLatency{0};
  int mTailSize = 0;
  bool mRenderingOffline = false;
  ITimeInfo mTimeInfo;

  std::vector<IOConfig> mIOConfigs;
  std::vector<sample*> mInData;  // slots handed to ProcessBlock
  std::vector<sample*> mOutData;
  std::vector<IChannelData> mInChannels;
  std::vector<IChannelData> mOutChannels;

  // Latency delay line: one ring of mDelayLength samples per input channel.
  bool mHasLatencyDelay = false;
  int mDelayLength = 0;
  int mDelayPos = 0;
  std::vector<sample> mDelayBuf;
};

} // namespace iplug
