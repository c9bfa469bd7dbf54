#include "IPlugLV2.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <lv2/atom/atom.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>

#include "IPlugDenormalFlush.h"
#include "IPlugParameter.h"
#include "LV2Uris.h"

namespace iplug
{

namespace
{
/** The block size when the host names none: larger runs are processed in pieces. */
constexpr int kDefaultMaxBlock = 4096;
constexpr float kNoValue = std::numeric_limits<float>::quiet_NaN();

const void* FindFeature(const LV2_Feature* const* features, const char* uri)
{
  for (const LV2_Feature* const* f = features; f && *f; ++f)
    if ((*f)->URI && std::strcmp((*f)->URI, uri) == 0)
      return (*f)->data;
  return nullptr;
}

/** The host's largest (or nominal) block length from its options, or 0. */
int MaxBlockFromOptions(const LV2_Options_Option* options, LV2_URID_Map* map)
{
  if (!options || !map)
    return 0;
  const LV2_URID atomInt = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID maxKey = map->map(map->handle, LV2_BUF_SIZE__maxBlockLength);
  const LV2_URID nominalKey = map->map(map->handle, LV2_BUF_SIZE__nominalBlockLength);
  int maxBlock = 0;
  int nominal = 0;
  for (const LV2_Options_Option* o = options; o->key != 0 || o->value != nullptr; ++o)
  {
    if (o->type != atomInt || o->size != sizeof(int32_t) || !o->value)
      continue;
    const int32_t v = *static_cast<const int32_t*>(o->value);
    if (o->key == maxKey)
      maxBlock = v;
    else if (o->key == nominalKey)
      nominal = v;
  }
  return std::max(maxBlock, nominal);
}
} // namespace

int lv2uris::ChannelsOfPlugin(const char* uri)
{
  if (!uri)
    return 0;
  if (std::strcmp(uri, kStereo) == 0)
    return 2;
  if (std::strcmp(uri, kMono) == 0)
    return 1;
  return 0;
}

IPlugLV2::IPlugLV2(const InstanceInfo& info, const Config& config)
: IPlugAPIBase(config, kAPILV2)
, IPlugProcessor(config, kAPILV2)
, mPorts{std::clamp(info.nChans, 1, 2), config.nParams}
{
  mMap = static_cast<LV2_URID_Map*>(const_cast<void*>(FindFeature(info.features, LV2_URID__map)));
  if (mMap)
  {
    mChunkKey = mMap->map(mMap->handle, lv2uris::kStateChunk);
    mChunkType = mMap->map(mMap->handle, LV2_ATOM__Chunk);
  }
  const auto* options = static_cast<const LV2_Options_Option*>(FindFeature(info.features, LV2_OPTIONS__options));
  const int hostBlock = MaxBlockFromOptions(options, mMap);
  mMaxBlock = hostBlock > 0 && hostBlock <= (1 << 20) ? hostBlock : kDefaultMaxBlock;

  mAudioIn.assign(static_cast<size_t>(2 * mPorts.nChans), nullptr);
  mAudioOut.assign(static_cast<size_t>(mPorts.nChans), nullptr);
  mControls.assign(static_cast<size_t>(mPorts.nParams), nullptr);
  mLastControl.assign(static_cast<size_t>(mPorts.nParams), kNoValue);
  mChannelPtrs.assign(static_cast<size_t>(std::max(MaxNChannels(kInput), MaxNChannels(kOutput))), nullptr);

  SetSampleRate(info.sampleRate);
  SetOutputLatency(GetLatency());
  SetHost("", 0);
  CreateTimer();
}

IPlugLV2::~IPlugLV2()
{
  // The editor (normally closed by its UI already) and the timers go before the members they
  // use.
  if (GetUI())
    CloseWindow();
  DestroyTimer();
}

// ---------------------------------------------------------------------------------------
// Lifecycle

void IPlugLV2::ConnectPort(uint32_t port, void* data)
{
  auto* floats = static_cast<float*>(data);
  const int nChans = mPorts.nChans;
  for (int c = 0; c < nChans; ++c)
  {
    if (port == mPorts.MainIn(c))
      mAudioIn[static_cast<size_t>(c)] = floats;
    else if (port == mPorts.SideChainIn(c))
      mAudioIn[static_cast<size_t>(nChans + c)] = floats;
    else if (port == mPorts.MainOut(c))
      mAudioOut[static_cast<size_t>(c)] = floats;
  }
  if (const int idx = mPorts.ParamOfPort(port); idx >= 0)
    mControls[static_cast<size_t>(idx)] = floats;
  else if (port == mPorts.Latency())
    mLatencyPort = floats;
  else if (port == mPorts.FreeWheel())
    mFreeWheelPort = floats;
}

void IPlugLV2::Activate()
{
  if (mActive)
    return;
  SetBlockSize(mMaxBlock);
  OnActivate(true);
  OnParamReset(kReset);
  OnReset();
  mActive = true;
}

void IPlugLV2::Deactivate()
{
  if (!mActive)
    return;
  mActive = false;
  OnActivate(false);
}

// ---------------------------------------------------------------------------------------
// Processing

double IPlugLV2::PortToPlain(const IParam& param, float value)
{
  // The port holds the plain value; infinities land at the ends like every other value out
  // of range.
  const double v = std::clamp(static_cast<double>(value), param.GetMin(), param.GetMax());
  return param.Constrain(v);
}

void IPlugLV2::ApplyControlPorts()
{
  for (int i = 0; i < mPorts.nParams; ++i)
  {
    const float* port = mControls[static_cast<size_t>(i)];
    if (!port)
      continue;
    const float value = *port;
    float& last = mLastControl[static_cast<size_t>(i)];
    // NaN is refused (and not remembered: the next number counts as a change).
    if (std::isnan(value) || value == last)
      continue;
    last = value;

    IParam* param = GetParam(i);
    // A port that already shows the parameter's value (the host echoing the editor's change or
    // a restored state, at float precision) changes nothing.
    if (value == static_cast<float>(param->Value()))
      continue;

    // The same path as a host parameter event: set, queued for the editor, OnParamChange at
    // the block start.
    param->Set(PortToPlain(*param, value));
    SendParameterValueFromAPI(i, param->Value(), false);
    OnParamChange(i, kHost, 0);
  }
}

void IPlugLV2::ApplyFreeWheel()
{
  const bool freeWheeling = mFreeWheelPort && *mFreeWheelPort > 0.5f;
  if (freeWheeling == mFreeWheeling)
    return;
  mFreeWheeling = freeWheeling;
  // Free-wheeling is the host's offline render: as a CLAP host switches the render mode and
  // resets, the engine takes its offline behaviour from this reset on (an audio-thread reset:
  // it allocates nothing).
  SetRenderingOffline(freeWheeling);
  OnReset();
}

void IPlugLV2::AttachAudio(uint32_t offset, int nFrames)
{
  // Each bus at its fixed channel offset, as the CLAP adapter attaches them: the side-chain
  // starts after the widest main input. A port the host left unconnected is a channel that is
  // not connected.
  const int nChans = mPorts.nChans;
  auto attach = [&](ERoute route, int channelOffset, float* const* ports) {
    bool usable = true;
    for (int c = 0; c < nChans; ++c)
      usable = usable && ports[c] != nullptr;
    if (!usable)
      return;
    for (int c = 0; c < nChans; ++c)
      mChannelPtrs[static_cast<size_t>(c)] = ports[c] + offset;
    SetChannelConnections(route, channelOffset, nChans, true);
    AttachBuffers(route, channelOffset, nChans, mChannelPtrs.data(), nFrames);
  };

  SetChannelConnections(kInput, 0, MaxNChannels(kInput), false);
  SetChannelConnections(kOutput, 0, MaxNChannels(kOutput), false);
  attach(kInput, 0, mAudioIn.data());
  attach(kInput, std::max(MaxNChannelsForBus(kInput, 0), 0), mAudioIn.data() + nChans);
  attach(kOutput, 0, mAudioOut.data());
}

void IPlugLV2::Run(uint32_t nFrames)
{
  // As in every process call: denormals read as zero and flushed, the host's mode restored.
  ScopedDenormalFlush flush;
  if (!mActive)
    return;

  ApplyFreeWheel();
  ApplyControlPorts();

  // Runs longer than the buffers hold are processed in pieces; parameters apply at the start.
  uint32_t done = 0;
  while (done < nFrames)
  {
    const int n = static_cast<int>(std::min<uint32_t>(nFrames - done, static_cast<uint32_t>(GetBlockSize())));
    if (n <= 0)
      break;
    AttachAudio(done, n);
    ProcessBuffers(0.0f, n);
    done += static_cast<uint32_t>(n);
  }

  if (mLatencyPort)
    *mLatencyPort = static_cast<float>(GetOutputLatency());
}

// ---------------------------------------------------------------------------------------
// Latency, timers and the editor's host

void IPlugLV2::SetLatency(int samples)
{
  // The latency port carries it with the audio; nothing else to tell the host. While active
  // the audio thread alone sets the port's value (the main thread learns of a change later
  // and must not put an older value back).
  IPlugProcessor::SetLatency(samples);
  if (!mActive)
    SetOutputLatency(GetLatency());
}

std::unique_ptr<Timer> IPlugLV2::CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs)
{
  if (!func)
    return nullptr;
  return std::make_unique<LV2IdleTimer>(mTimers, std::move(func), intervalMs);
}

std::unique_ptr<Timer> IPlugLV2::CreateEditorTimer(Timer::ITimerFunction func, int intervalMs)
{
  return CreatePlatformTimer(std::move(func), intervalMs);
}

void IPlugLV2::BeginInformHostOfParamChange(int idx)
{
  if (mEditorHost && idx >= 0 && idx < NParams())
    mEditorHost->BeginEdit(mPorts.Param(idx));
}

void IPlugLV2::InformHostOfParamChange(int idx, double normalizedValue)
{
  if (!mEditorHost || idx < 0 || idx >= NParams())
    return;
  const IParam* param = GetParam(idx);
  mEditorHost->WritePort(mPorts.Param(idx), static_cast<float>(param->FromNormalized(normalizedValue)));
}

void IPlugLV2::EndInformHostOfParamChange(int idx)
{
  if (mEditorHost && idx >= 0 && idx < NParams())
    mEditorHost->EndEdit(mPorts.Param(idx));
}

bool IPlugLV2::EditorResize(int viewWidth, int viewHeight)
{
  if (!HasUI())
    return false;
  if (viewWidth != GetEditorWidth() || viewHeight != GetEditorHeight())
  {
    SetEditorSize(viewWidth, viewHeight);
    if (mEditorHost)
      mEditorHost->RequestResize(viewWidth, viewHeight);
  }
  return true;
}

void IPlugLV2::OnHostPortValue(uint32_t port, float value)
{
  const int idx = mPorts.ParamOfPort(port);
  if (idx < 0 || std::isnan(value))
    return;
  const IParam* param = GetParam(idx);
  // The editor shows what the host shows; the parameter itself follows with the next run.
  SendParameterValueFromDelegate(idx, PortToPlain(*param, value), false);
}

} // namespace iplug
