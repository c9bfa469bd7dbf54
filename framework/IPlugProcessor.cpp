/*
 * Holds the processor half of the plug-in: at construction it parses the channel-layout string
 * into IOConfigs and keeps one IChannelData per input and output channel of the widest layout.
 * Each channel's mData points at its slot in mInData or mOutData, and ProcessBlock reads and
 * writes through those slot arrays. Per block, an adapter attaches the host buffers with
 * AttachBuffers and then calls ProcessBuffers, ProcessBuffersAccumulating or PassThroughBuffers.
 * Double host buffers are used in place, while float host buffers go through the per-channel
 * scratch buffers. At most mBlockSize frames are processed; frames beyond that are only silenced.
 */
#include "IPlugProcessor.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "IPlugSampleConversion.h"

namespace iplug
{

namespace
{

// Zeroes the half-open range [from, to). A null buffer or an empty or reversed range does nothing,
// so callers may pass a host pointer that was never set.
template <typename T>
void Silence(T* buf, int from, int to)
{
  if (buf && to > from)
    std::memset(buf + from, 0, static_cast<size_t>(to - from) * sizeof(T));
}

/** The channel range first ... first + n - 1 limited to [0, size). */
struct ChannelRange
{
  int begin;
  int end;
};

// Works in 64 bits so that first + n cannot overflow, and a negative n counts as zero. For
// example, first -2, n 5, size 4 gives {0, 3}, and first 6, n 2, size 4 gives {0, 0}.
ChannelRange LimitRange(int first, int n, size_t size)
{
  const int64_t begin = std::max<int64_t>(first, 0);
  const int64_t end = std::min<int64_t>(static_cast<int64_t>(first) + std::max(n, 0), static_cast<int64_t>(size));
  if (end <= begin)
    return {0, 0};
  return {static_cast<int>(begin), static_cast<int>(end)};
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

/** Reads one side of a layout ("2", "1.2", "*", "0") at p, adding its buses to config. */
bool ParseIOSide(const char*& p, ERoute direction, IOConfig& config)
{
  // total sums the positive counts of this side and is capped at kMaxIOChannels, like each single
  // count. "2.2" gives two buses of 2 and a total of 4, while "0" adds no bus.
  int total = 0;
  for (;;)
  {
    int count = 0;
    if (*p == '*')
    {
      count = kWildcardChannels;
      ++p;
    }
    else if (IsDigit(*p))
    {
      while (IsDigit(*p))
      {
        count = count * 10 + (*p - '0');
        // Checked after each digit, so an over-long number is rejected before count can overflow.
        if (count > kMaxIOChannels)
          return false;
        ++p;
      }
    }
    else
    {
      return false;
    }

    // A count of 0 stands for "no bus"; a wildcard is a bus of any width.
    if (count != 0)
    {
      if (config.NBuses(direction) >= kMaxIOBuses)
        return false;
      config.AddBusInfo(direction, count);
    }
    if (count > 0)
    {
      total += count;
      if (total > kMaxIOChannels)
        return false;
    }

    // Stops on the first character that is not '.', leaving p there so that the caller can check
    // for '-', ' ' or the end.
    if (*p != '.')
      return true;
    ++p;
  }
}

/** True when format holds at most one integer conversion (%d or %i, with flags, width and
 * precision of at most two digits) and otherwise only "%%". */
bool IsIntegerFormat(const char* format)
{
  int conversions = 0;
  for (const char* p = format; *p; ++p)
  {
    if (*p != '%')
      continue;
    // A '%' at the end of the string leaves p on the terminator, which then fails the 'd'/'i'
    // check, so the scan never runs past the string.
    ++p;
    if (*p == '%')
      continue;
    while (*p && std::strchr("-+ 0", *p))
      ++p;
    for (int digits = 0; IsDigit(*p); ++p)
    {
      if (++digits > 2)
        return false;
    }
    if (*p == '.')
    {
      ++p;
      for (int digits = 0; IsDigit(*p); ++p)
      {
        if (++digits > 2)
          return false;
      }
    }
    // "Ch %02d" passes, while "%s" fails here and "%d %d" fails on its second conversion. A format
    // with no conversion passes.
    if (*p != 'd' && *p != 'i')
      return false;
    if (++conversions > 1)
      return false;
  }
  return true;
}

} // namespace

IPlugProcessor::IPlugProcessor(const Config& config, EAPI plugAPI)
: mAPI(plugAPI)
, mPlugType(config.plugType)
, mDoesMIDIIn(config.plugDoesMidiIn)
, mDoesMIDIOut(config.plugDoesMidiOut)
, mDoesMPE(config.plugDoesMPE)
, mLatency(std::max(config.latency, 0))
{
  int nInChans = 0, nOutChans = 0, nInBuses = 0, nOutBuses = 0;
  // ParseChannelIOStr returns -1 for a malformed string.
  if (ParseChannelIOStr(config.channelIOStr, mIOConfigs, nInChans, nOutChans, nInBuses, nOutBuses) < 0)
  {
    // A malformed layout string leaves the plug-in without layouts and channels.
    mIOConfigs.clear();
    nInChans = nOutChans = 0;
  }

  // The channel counts are the largest totals over all layouts, so each slot array holds the
  // widest layout.
  mInData.assign(static_cast<size_t>(nInChans), nullptr);
  mOutData.assign(static_cast<size_t>(nOutChans), nullptr);
  mInChannels.resize(static_cast<size_t>(nInChans));
  mOutChannels.resize(static_cast<size_t>(nOutChans));

  // Until SetBlockSize sizes them, every scratch buffer holds one sample, so that a slot is
  // never null even before activation.
  for (ERoute direction : {kInput, kOutput})
  {
    std::vector<sample*>& slots = direction == kInput ? mInData : mOutData;
    std::vector<IChannelData>& channels = Channels(direction);
    for (size_t i = 0; i < channels.size(); ++i)
    {
      IChannelData& channel = channels[i];
      channel.mScratchBuf.assign(1, 0.0);
      // The pointer into the slot vector stays valid only while mInData and mOutData keep their
      // storage. Writing *mData changes what ProcessBlock sees through mInData.data() and
      // mOutData.data().
      channel.mData = &slots[i];
      *channel.mData = channel.mScratchBuf.data();
    }
  }
}

IPlugProcessor::~IPlugProcessor() = default;

// -----------------------------------------------------------------------------------------
// Hooks and MIDI

void IPlugProcessor::ProcessBlock(sample** inputs, sample** outputs, int nFrames)
{
  // By default each output channel takes the input of the same index, or silence when there is
  // none. When in == out the copy is skipped, and memmove tolerates overlapping buffers.
  if (!outputs || nFrames <= 0)
    return;

  const int nIn = MaxNChannels(kInput);
  const int nOut = MaxNChannels(kOutput);
  for (int ch = 0; ch < nOut; ++ch)
  {
    sample* out = outputs[ch];
    if (!out)
      continue;
    const sample* in = (inputs && ch < nIn) ? inputs[ch] : nullptr;
    if (!in)
      Silence(out, 0, nFrames);
    else if (in != out)
      std::memmove(out, in, static_cast<size_t>(nFrames) * sizeof(sample));
  }
}

void IPlugProcessor::ProcessMidiMsg(const IMidiMsg& msg)
{
  // By default every incoming MIDI message is forwarded to the output unchanged.
  SendMidiMsg(msg);
}

bool IPlugProcessor::SendMidiMsgs(std::span<const IMidiMsg> msgs)
{
  bool allAccepted = true;
  for (const IMidiMsg& msg : msgs)
    allAccepted = SendMidiMsg(msg) && allAccepted;
  return allAccepted;
}

// -----------------------------------------------------------------------------------------
// Host context

void IPlugProcessor::SetSampleRate(double sampleRate)
{
  // A NaN, infinite, zero or negative rate is ignored and the previous rate stays.
  if (std::isfinite(sampleRate) && sampleRate > 0.0)
    mSampleRate = sampleRate;
}

void IPlugProcessor::SetBlockSize(int blockSize)
{
  // Negative sizes are ignored, and the same size skips reallocating the buffers.
  if (blockSize < 0 || blockSize == mBlockSize)
    return;

  // Keep at least one sample so that slots pointing at scratch buffers are never null.
  const size_t length = static_cast<size_t>(std::max(blockSize, 1));
  bool resized = true;
  for (std::vector<IChannelData>* channels : {&mInChannels, &mOutChannels})
  {
    for (IChannelData& channel : *channels)
    {
      try
      {
        channel.mScratchBuf.assign(length, 0.0);
      }
      catch (const std::exception&)
      {
        // Only growing can fail, and a failed assign leaves the buffer as it was: every
        // buffer still holds at least the previous block size, which stays in force.
        resized = false;
      }
    }
  }
  // The new size takes effect only when every buffer grew, so ClampFrames never exceeds any
  // buffer's length. A block size of 0 still leaves one-sample buffers.
  if (resized)
    mBlockSize = blockSize;

  // Buffers may have moved; host pointers of earlier blocks are stale anyway.
  for (std::vector<IChannelData>* channels : {&mInChannels, &mOutChannels})
  {
    for (IChannelData& channel : *channels)
    {
      *channel.mData = channel.mScratchBuf.data();
      // Host pointers from earlier blocks are dropped, so ConvertOutputs skips a channel until
      // AttachBuffers runs again.
      channel.mIncomingData = nullptr;
    }
  }
}

void IPlugProcessor::SetLatency(int latency)
{
  // Negative values are ignored. The delay line follows the new latency only once InitLatencyDelay
  // has enabled it.
  if (latency < 0)
    return;
  mLatency = latency;
  if (mHasLatencyDelay)
    ResizeLatencyDelay(latency);
}

double IPlugProcessor::GetSamplesPerBeat() const
{
  const double tempo = mTimeInfo.mTempo;
  // The negated test also rejects a NaN tempo. For example, 48000 Hz at 120 BPM gives 24000
  // samples per beat.
  if (!(tempo > 0.0))
    return 0.0;
  return mSampleRate * 60.0 / tempo;
}

// -----------------------------------------------------------------------------------------
// Layouts and channels

int IPlugProcessor::MaxNBuses(ERoute direction, int* pConfigIdxWithTheMostBuses) const
{
  int maxNBuses = 0;
  int configIdx = -1;
  for (int i = 0; i < NIOConfigs(); ++i)
  {
    const int nBuses = mIOConfigs[static_cast<size_t>(i)].NBuses(direction);
    // Because of >=, ties go to the later layout. With no layouts the result is 0 and the index is
    // -1; bus counts 1, 2, 2 give 2 with index 2.
    if (nBuses >= maxNBuses)
    {
      maxNBuses = nBuses;
      configIdx = i;
    }
  }
  if (pConfigIdxWithTheMostBuses)
    *pConfigIdxWithTheMostBuses = configIdx;
  return maxNBuses;
}

int IPlugProcessor::MaxNChannelsForBus(ERoute direction, int busIdx) const
{
  if (mIOConfigs.empty())
    return 0;
  // -1 means any width and is decided by the first layout alone. Otherwise the result is the
  // widest this bus gets over all layouts.
  if (mIOConfigs.front().ContainsWildcard(direction))
    return -1;
  int maxNChans = 0;
  for (const IOConfig& config : mIOConfigs)
    maxNChans = std::max(maxNChans, config.NChansOnBusSAFE(direction, busIdx));
  return maxNChans;
}

int IPlugProcessor::NChannelsConnected(ERoute direction) const
{
  int n = 0;
  for (const IChannelData& channel : Channels(direction))
    n += channel.mConnected ? 1 : 0;
  return n;
}

bool IPlugProcessor::IsChannelConnected(ERoute direction, int chIdx) const
{
  const IChannelData* channel = GetChannelData(direction, chIdx);
  return channel && channel->mConnected;
}

bool IPlugProcessor::LegalIO(int nIn, int nOut) const
{
  for (const IOConfig& config : mIOConfigs)
  {
    // A negative count matches any layout, so LegalIO(-1, 2) is true when some layout has two
    // output channels in total.
    const bool inOK = nIn < 0 || config.GetTotalNChannels(kInput) == nIn;
    const bool outOK = nOut < 0 || config.GetTotalNChannels(kOutput) == nOut;
    if (inOK && outOK)
      return true;
  }
  return false;
}

int IPlugProcessor::GetIOConfigWithChanCounts(std::vector<int>& inputBuses, std::vector<int>& outputBuses) const
{
  auto matches = [](const IOConfig& config, ERoute direction, const std::vector<int>& counts) {
    // A match needs the same number of buses and the same width on each bus, in order.
    if (config.NBuses(direction) != static_cast<int>(counts.size()))
      return false;
    for (size_t bus = 0; bus < counts.size(); ++bus)
    {
      if (config.NChansOnBusSAFE(direction, static_cast<int>(bus)) != counts[bus])
        return false;
    }
    return true;
  };

  for (int i = 0; i < NIOConfigs(); ++i)
  {
    const IOConfig& config = mIOConfigs[static_cast<size_t>(i)];
    if (matches(config, kInput, inputBuses) && matches(config, kOutput, outputBuses))
      return i;
  }
  return -1;
}

const IOConfig* IPlugProcessor::GetIOConfig(int idx) const
{
  if (idx < 0 || idx >= NIOConfigs())
    return nullptr;
  return &mIOConfigs[static_cast<size_t>(idx)];
}

void IPlugProcessor::GetBusName(ERoute direction, int busIdx, int nBuses, std::string& out) const
{
  if (direction == kOutput)
  {
    // busIdx is printed as given: with three output buses, busIdx 1 gives "Output 1".
    out = nBuses == 1 ? std::string("Output") : "Output " + std::to_string(busIdx);
    return;
  }
  // Two input buses are named "Main" and "Aux" by position.
  if (nBuses == 2)
    out = busIdx == 0 ? "Main" : "Aux";
  else if (nBuses == 1)
    out = "Input";
  else
    out = "Input " + std::to_string(busIdx);
}

const IChannelData* IPlugProcessor::GetChannelData(ERoute direction, int chIdx) const
{
  const std::vector<IChannelData>& channels = Channels(direction);
  if (chIdx < 0 || chIdx >= static_cast<int>(channels.size()))
    return nullptr;
  return &channels[static_cast<size_t>(chIdx)];
}

void IPlugProcessor::SetChannelConnections(ERoute direction, int chIdx, int n, bool connected)
{
  std::vector<IChannelData>& channels = Channels(direction);
  // Out-of-range channels are skipped. A disconnected channel's slot goes back to its scratch
  // buffer, so ProcessBlock never sees a stale host pointer.
  const ChannelRange range = LimitRange(chIdx, n, channels.size());
  for (int i = range.begin; i < range.end; ++i)
  {
    IChannelData& channel = channels[static_cast<size_t>(i)];
    channel.mConnected = connected;
    if (!connected)
    {
      *channel.mData = channel.mScratchBuf.data();
      channel.mIncomingData = nullptr;
    }
  }
}

void IPlugProcessor::SetChannelLabel(ERoute direction, int idx, const char* formatStr, bool zeroBased)
{
  std::vector<IChannelData>& channels = Channels(direction);
  // Only a format with at most one %d or %i is used, so the single int argument always matches it.
  if (!formatStr || idx < 0 || idx >= static_cast<int>(channels.size()) || !IsIntegerFormat(formatStr))
    return;

  // The label holds at most kMaxChannelLabelLength characters plus the terminator. For example,
  // "In %d" at idx 0, not zero-based, gives "In 1".
  char* label = channels[static_cast<size_t>(idx)].mLabel;
  // The format has been checked to take exactly the one int passed here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  std::snprintf(label, kMaxChannelLabelLength + 1, formatStr, zeroBased ? idx : idx + 1);
#pragma GCC diagnostic pop
}

// -----------------------------------------------------------------------------------------
// Buffers

int IPlugProcessor::ClampFrames(int nFrames) const
{
  // Limits processing to the scratch length. For example, with mBlockSize 512 a host block of 600
  // frames is processed as 512.
  return std::clamp(nFrames, 0, mBlockSize);
}

void IPlugProcessor::AttachBuffers(ERoute direction, int idx, int n, double** ppData, int nFrames)
{
  std::vector<IChannelData>& channels = Channels(direction);
  const ChannelRange range = LimitRange(idx, n, channels.size());
  const int frames = ClampFrames(nFrames);
  int hostIdx = 0;
  for (int i = range.begin; i < range.end; ++i)
  {
    IChannelData& channel = channels[static_cast<size_t>(i)];
    if (!channel.mConnected)
      continue;
    // ppData is indexed over connected channels only, since hostIdx skips unconnected ones. The
    // host therefore supplies one pointer per connected channel in the range.
    double* hostData = ppData ? ppData[hostIdx] : nullptr;
    ++hostIdx;
    channel.mIncomingData = nullptr;
    if (hostData)
    {
      *channel.mData = hostData;
    }
    else
    {
      *channel.mData = channel.mScratchBuf.data();
      // Without a host buffer the channel reads its scratch buffer, which an input must find
      // silent.
      if (direction == kInput)
        Silence(channel.mScratchBuf.data(), 0, frames);
    }
  }
}

void IPlugProcessor::AttachBuffers(ERoute direction, int idx, int n, float** ppData, int nFrames)
{
  std::vector<IChannelData>& channels = Channels(direction);
  const ChannelRange range = LimitRange(idx, n, channels.size());
  const int frames = ClampFrames(nFrames);
  int hostIdx = 0;
  for (int i = range.begin; i < range.end; ++i)
  {
    IChannelData& channel = channels[static_cast<size_t>(i)];
    if (!channel.mConnected)
      continue;
    float* hostData = ppData ? ppData[hostIdx] : nullptr;
    ++hostIdx;
    // Float data always goes through the double scratch buffer, for inputs and outputs alike.
    sample* scratch = channel.mScratchBuf.data();
    *channel.mData = scratch;
    if (direction == kInput)
    {
      // Converted now, so the host's output arrays may be the very same buffers.
      channel.mIncomingData = nullptr;
      if (hostData)
        ConvertToDouble(hostData, scratch, frames);
      else
        Silence(scratch, 0, frames);
    }
    else
    {
      // The host's float output is remembered so that ConvertOutputs can write the processed
      // scratch buffer into it after ProcessBlock.
      channel.mIncomingData = hostData;
    }
  }
}

void IPlugProcessor::SilenceUnconnectedInputs(int nFrames)
{
  // The plug-in may write into its inputs; an unconnected input must read silence again.
  for (IChannelData& channel : mInChannels)
  {
    // Callers pass frame counts already clamped to the block size, so the write stays inside the
    // scratch buffer.
    if (!channel.mConnected)
      Silence(channel.mScratchBuf.data(), 0, nFrames);
  }
}

void IPlugProcessor::SilenceHostOutputTail(bool floatOutputs, int from, int to)
{
  for (IChannelData& channel : mOutChannels)
  {
    if (!channel.mConnected)
      continue;
    // For float outputs the host arrays are silenced. For double outputs only a host pointer is
    // silenced, because a scratch buffer is only block-size long. For example, 600 frames with a
    // block size of 512 silence frames 512 to 599.
    if (floatOutputs)
      Silence(channel.mIncomingData, from, to);
    else if (*channel.mData != channel.mScratchBuf.data())
      Silence(*channel.mData, from, to);
  }
}

void IPlugProcessor::ConvertOutputs(int nFrames, bool accumulate)
{
  for (IChannelData& channel : mOutChannels)
  {
    // A connected output with no host float pointer is left alone. With accumulate, the samples
    // are added into the host's data instead of replacing it.
    if (!channel.mConnected || !channel.mIncomingData)
      continue;
    if (accumulate)
      AccumulateToFloat(channel.mScratchBuf.data(), channel.mIncomingData, nFrames);
    else
      ConvertToFloat(channel.mScratchBuf.data(), channel.mIncomingData, nFrames);
  }
}

void IPlugProcessor::ProcessBuffers(double, int nFrames)
{
  // The order matters: unconnected inputs are re-silenced, then processing runs, then the host
  // frames beyond the block size are silenced.
  const int frames = ClampFrames(nFrames);
  SilenceUnconnectedInputs(frames);
  ProcessBlock(mInData.data(), mOutData.data(), frames);
  SilenceHostOutputTail(false, frames, nFrames);
}

void IPlugProcessor::ProcessBuffers(float, int nFrames)
{
  const int frames = ClampFrames(nFrames);
  SilenceUnconnectedInputs(frames);
  ProcessBlock(mInData.data(), mOutData.data(), frames);
  // Conversion has to follow ProcessBlock, because the scratch buffers only hold the result after
  // it.
  ConvertOutputs(frames, false);
  SilenceHostOutputTail(true, frames, nFrames);
}

void IPlugProcessor::ProcessBuffersAccumulating(int nFrames)
{
  // Frames beyond the block size are left as they are: adding nothing is adding silence.
  const int frames = ClampFrames(nFrames);
  SilenceUnconnectedInputs(frames);
  ProcessBlock(mInData.data(), mOutData.data(), frames);
  ConvertOutputs(frames, true);
}

void IPlugProcessor::PassThrough(int nFrames)
{
  SilenceUnconnectedInputs(nFrames);
  const int nIn = MaxNChannels(kInput);
  const int nOut = MaxNChannels(kOutput);
  // The ring is used only when its length still equals mLatency. Otherwise the samples are copied
  // straight through, for example after SetLatency ran without the delay line enabled.
  const int length = mDelayLength;
  if (!mHasLatencyDelay || mLatency <= 0 || length != mLatency || nFrames <= 0)
  {
    IPlugProcessor::ProcessBlock(mInData.data(), mOutData.data(), nFrames);
    return;
  }

  // Every input channel runs through its own ring, also when it has no output, so that all
  // rings stay in step with the shared position.
  for (int ch = 0; ch < nIn; ++ch)
  {
    // Each input channel owns length samples of mDelayBuf, and all channels start at the same
    // mDelayPos.
    sample* ring = mDelayBuf.data() + static_cast<size_t>(ch) * static_cast<size_t>(length);
    const sample* in = mInData[static_cast<size_t>(ch)];
    sample* out = ch < nOut ? mOutData[static_cast<size_t>(ch)] : nullptr;
    int pos = mDelayPos;
    for (int s = 0; s < nFrames; ++s)
    {
      const sample x = in ? in[s] : 0.0; // read first: out may be in
      // The output takes the sample written length frames earlier, and the ring starts zeroed.
      // With a latency of 3, out[0..2] are silent and out[3] is in[0].
      if (out)
        out[s] = ring[pos];
      ring[pos] = x;
      if (++pos == length)
        pos = 0;
    }
  }
  // Outputs without a matching input get silence.
  for (int ch = nIn; ch < nOut; ++ch)
    Silence(mOutData[static_cast<size_t>(ch)], 0, nFrames);
  // The length is positive at this point, and 64 bits keep mDelayPos + nFrames from overflowing.
  mDelayPos = static_cast<int>((static_cast<int64_t>(mDelayPos) + nFrames) % length);
}

void IPlugProcessor::PassThroughBuffers(double, int nFrames)
{
  const int frames = ClampFrames(nFrames);
  // PassThrough handles at most the block size, and the tail is silenced afterwards as in
  // ProcessBuffers.
  PassThrough(frames);
  SilenceHostOutputTail(false, frames, nFrames);
}

void IPlugProcessor::PassThroughBuffers(float, int nFrames)
{
  const int frames = ClampFrames(nFrames);
  PassThrough(frames);
  // The delayed signal lands in the scratch buffers, so it has to be converted to the host's float
  // outputs.
  ConvertOutputs(frames, false);
  SilenceHostOutputTail(true, frames, nFrames);
}

void IPlugProcessor::InitLatencyDelay()
{
  // With no input channels, no delay line is set up and pass-through stays a plain copy.
  if (mInChannels.empty())
    return;
  mHasLatencyDelay = true;
  ResizeLatencyDelay(mLatency);
}

bool IPlugProcessor::ResizeLatencyDelay(int latency)
{
  // Resizing restarts the ring at a zeroed start. A latency of 0 gives an empty line with length
  // 0, which PassThrough treats as undelayed.
  mDelayPos = 0;
  try
  {
    mDelayBuf.assign(mInChannels.size() * static_cast<size_t>(latency), 0.0);
    mDelayLength = latency;
    return true;
  }
  catch (const std::exception&)
  {
    // Without memory for the line, pass-through runs undelayed.
    mDelayBuf.clear();
    mDelayBuf.shrink_to_fit();
    mDelayLength = 0;
    mHasLatencyDelay = false;
    return false;
  }
}

void IPlugProcessor::ZeroScratchBuffers()
{
  for (std::vector<IChannelData>* channels : {&mInChannels, &mOutChannels})
  {
    // Only the contents are cleared; the slot pointers and sizes stay as they are.
    for (IChannelData& channel : *channels)
      std::fill(channel.mScratchBuf.begin(), channel.mScratchBuf.end(), 0.0);
  }
}

// -----------------------------------------------------------------------------------------
// Channel I/O string

int IPlugProcessor::ParseChannelIOStr(const char* str, std::vector<IOConfig>& configs, int& totalNInChans,
                                      int& totalNOutChans, int& totalNInBuses, int& totalNOutBuses)
{
  // The results are built locally and handed over only on success, so a -1 result leaves every
  // output argument untouched.
  std::vector<IOConfig> parsed;
  int maxInChans = 0, maxOutChans = 0, maxInBuses = 0, maxOutBuses = 0;

  // A null string counts as empty, which gives zero layouts and returns 0.
  const char* p = str ? str : "";
  for (;;)
  {
    // Layouts are separated by spaces. "1-1 2-2" gives two layouts, two input and output channels
    // and one bus per side, because the totals are maxima, not sums.
    while (*p == ' ')
      ++p;
    if (*p == '\0')
      break;

    IOConfig config;
    if (!ParseIOSide(p, kInput, config) || *p != '-')
      return -1;
    ++p;
    // After the output side only a space or the end may follow, so "2-2x" is rejected.
    if (!ParseIOSide(p, kOutput, config) || (*p != ' ' && *p != '\0'))
      return -1;

    maxInChans = std::max(maxInChans, config.GetTotalNChannels(kInput));
    maxOutChans = std::max(maxOutChans, config.GetTotalNChannels(kOutput));
    maxInBuses = std::max(maxInBuses, config.NBuses(kInput));
    maxOutBuses = std::max(maxOutBuses, config.NBuses(kOutput));
    parsed.push_back(std::move(config));
  }

  configs = std::move(parsed);
  totalNInChans = maxInChans;
  totalNOutChans = maxOutChans;
  totalNInBuses = maxInBuses;
  totalNOutBuses = maxOutBuses;
  return static_cast<int>(configs.size());
}

} // namespace iplug
