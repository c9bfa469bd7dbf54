/*
 * Adapts the framework's plug-in and processor bases to CLAP callbacks: lifecycle, processing,
 * parameters, state, presets, latency, tail and audio-port configurations. Each process call
 * converts the transport, dispatches input events and drains editor MIDI. It then attaches the
 * host's channel pointers bus by bus, renders, and emits queued parameter, MIDI and SysEx events.
 * Parameter records from the plug-in side leave in the next process call or after a main-thread
 * flush request. A latency change made while active stays pending until the activate that follows
 * the requested restart.
 */
#include "IPlugCLAP.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "IPlugByteChunk.h"
#include "IPlugDenormalFlush.h"
#include "IPlugParameter.h"

namespace iplug
{

namespace
{
/** "%d.%d.%d" of a host version, numbers missing from the text counting as 0. */
int ParseHostVersion(const char* text)
{
  if (!text || !*text)
    return 0;
  long parts[3] = {0, 0, 0};
  const char* p = text;
  for (int i = 0; i < 3; ++i)
  {
    char* end = nullptr;
    // Each part is parsed in base 10 and clamped to a signed 16-bit range. Parsing stops at a part
    // without digits or without a following dot, so later parts stay 0: "12" gives 786432 and
    // "1.2.3" gives 65536 + 512 + 3 = 66051.
    const long v = std::strtol(p, &end, 10);
    if (end == p)
      break;
    parts[i] = std::clamp(v, -32768L, 32767L);
    p = end;
    if (*p != '.')
      break;
    ++p;
  }
  // With every part at its 32767 cap the sum exceeds INT32_MAX, hence the 64-bit arithmetic and
  // the final clamp.
  const long long version = parts[0] * 65536LL + parts[1] * 256LL + parts[2];
  return static_cast<int>(std::clamp(version, static_cast<long long>(INT32_MIN), static_cast<long long>(INT32_MAX)));
}

// Only 1 and 2 channels have a named type; every other count, 0 included, gives nullptr.
const char* ClapPortType(int nChans)
{
  if (nChans == 1)
    return CLAP_PORT_MONO;
  if (nChans == 2)
    return CLAP_PORT_STEREO;
  return nullptr;
}

// Multiplying a fixed-point transport position by this gives a plain floating-point number.
constexpr double kFixedPointScale = 1.0 / static_cast<double>(CLAP_BEATTIME_FACTOR);

/** State streams longer than this are refused rather than read forever. */
constexpr size_t kMaxStateBytes = 1 << 20;
} // namespace

namespace
{
/** strncpy into a fixed field of size bytes, always terminated in its last byte. */
void CopyToField(char* destination, const char* source, size_t size)
{
  if (!destination || size == 0)
    return;
  if (!source)
    source = "";
  size_t i = 0;
  // Copies at most size-1 bytes and zero-fills the rest, so "abcdef" into 4 bytes gives "abc" plus
  // a terminator. A null source gives an all-zero field.
  for (; i + 1 < size && source[i]; ++i)
    destination[i] = source[i];
  std::memset(destination + i, 0, size - i);
}
} // namespace

void ClapNameCopy(char* destination, const char* source) { CopyToField(destination, source, CLAP_NAME_SIZE); }

IPlugCLAP::IPlugCLAP(const InstanceInfo& info, const Config& config)
: IPlugAPIBase(config, kAPICLAP)
, IPlugProcessor(config, kAPICLAP)
, ClapBridge(info.desc, info.host)
, mIsPresetScan(info.isPresetScan)
{
  // The scratch pointer arrays are sized once to the widest route, so process fills them without
  // resizing; every bus writes them from index 0.
  const int requiredChannels = std::max(MaxNChannels(kInput), MaxNChannels(kOutput));
  mChannelPtrs32.assign(static_cast<size_t>(requiredChannels), nullptr);
  mChannelPtrs64.assign(static_cast<size_t>(requiredChannels), nullptr);
  for (ERoute route : {kInput, kOutput})
  {
    // Per-route maximum width of each bus, with negative widths stored as 0. process uses them as
    // fixed channel offsets.
    std::vector<int>& widths = mBusWidths[route];
    for (int bus = 0; bus < MaxNBuses(route); ++bus)
      widths.push_back(std::max(MaxNChannelsForBus(route, bus), 0));
  }

  const char* hostName = info.host && info.host->name ? info.host->name : "";
  // A missing host or version reaches ParseHostVersion as null and gives version 0.
  SetHost(hostName, ParseHostVersion(info.host ? info.host->version : nullptr));
}

IPlugCLAP::~IPlugCLAP()
{
  // The editor's view, its timer and descriptors, and the idle timer talk to the host proxy
  // and to this object's timer registry, which go before the editor delegate and the API
  // base: take them down here. The host's destroy has normally closed the editor already.
  CloseEditorWindow();
  UnwatchAllEditorFds();
  DestroyTimer();
}

// ---------------------------------------------------------------------------------------
// Lifecycle

bool IPlugCLAP::init()
{
  // Picks an I/O config before the host asks about ports, from track info when the host offers it.
  SetDefaultConfig();
  if (!mIsPresetScan)
    CreateTimer();
  return true;
}

bool IPlugCLAP::activate(double sampleRate, uint32_t /*minFrames*/, uint32_t maxFrames)
{
  // maxFrames above INT32_MAX is capped so the int block size stays positive; process refuses any
  // larger block.
  SetBlockSize(static_cast<int>(std::min<uint32_t>(maxFrames, INT32_MAX)));
  SetSampleRate(sampleRate);
  OnActivate(true);
  OnParamReset(kReset);
  OnReset();

  // Read once per activation; it decides whether process returns CLAP_PROCESS_TAIL or counts
  // silence itself.
  mHostHasTail = mHostProxy.CanUseTail();
  mTailCount = 0;

  // A latency set while active was only recorded; it takes effect here, and the host is told only
  // if it differs from the current one.
  if (mLatencyChangePending && mPendingLatency != GetLatency())
  {
    IPlugProcessor::SetLatency(mPendingLatency);
    mHostProxy.LatencyChanged();
  }
  mLatencyChangePending = false;
  // Clearing this lets a later SetLatency request a restart again.
  mRestartRequested = false;
  return true;
}

void IPlugCLAP::deactivate() { OnActivate(false); }

void IPlugCLAP::reset() { OnReset(); }

// ---------------------------------------------------------------------------------------
// Processing

void IPlugCLAP::TransportToTimeInfo(const clap_event_transport_t& transport)
{
  ITimeInfo& info = GetTimeInfo();
  const uint32_t flags = transport.flags;

  // Missing fields fall back to 120 BPM, 4/4 and positions of -1.
  info.mTempo = (flags & CLAP_TRANSPORT_HAS_TEMPO) ? transport.tempo : 120.0;
  // For example, 2 seconds at 48000 Hz gives sample position 96000.
  info.mSamplePos = (flags & CLAP_TRANSPORT_HAS_SECONDS_TIMELINE)
                      ? static_cast<double>(transport.song_pos_seconds) * GetSampleRate() * kFixedPointScale
                      : -1.0;
  if (flags & CLAP_TRANSPORT_HAS_BEATS_TIMELINE)
  {
    info.mPPQPos = static_cast<double>(transport.song_pos_beats) * kFixedPointScale;
    info.mLastBar = static_cast<double>(transport.bar_start) * kFixedPointScale;
    info.mCycleStart = static_cast<double>(transport.loop_start_beats) * kFixedPointScale;
    info.mCycleEnd = static_cast<double>(transport.loop_end_beats) * kFixedPointScale;
  }
  else
  {
    info.mPPQPos = info.mLastBar = info.mCycleStart = info.mCycleEnd = -1.0;
  }
  if (flags & CLAP_TRANSPORT_HAS_TIME_SIGNATURE)
  {
    info.mNumerator = transport.tsig_num;
    info.mDenominator = transport.tsig_denom;
  }
  else
  {
    info.mNumerator = 4;
    info.mDenominator = 4;
  }
  info.mTransportIsRunning = flags & CLAP_TRANSPORT_IS_PLAYING;
  info.mTransportLoopEnabled = flags & CLAP_TRANSPORT_IS_LOOP_ACTIVE;
}

void IPlugCLAP::ProcessParamValueEvent(const clap_event_param_value_t& event)
{
  // Parameter ids are indices, so only ids below the parameter count pass.
  if (!IsValidParamId(event.param_id))
    return;
  // A NaN has no place in any domain: refused. Everything else, infinities included, is
  // brought into the parameter's domain below.
  if (std::isnan(event.value))
    return;

  const int idx = static_cast<int>(event.param_id);
  IParam* param = GetParam(idx);
  // Continuous parameters travel normalized to 0..1; the other types travel in their own units,
  // which matches the ranges paramsInfo reports.
  const bool isDouble = param->Type() == IParam::kTypeDouble;
  if (isDouble)
    param->SetNormalized(event.value);
  else
    param->Set(event.value);

  SendParameterValueFromAPI(idx, event.value, isDouble);
  // OnParamChange receives the event's sample offset within the block.
  OnParamChange(idx, kHost, static_cast<int>(event.header.time));
}

void IPlugCLAP::ProcessInputEvents(const clap_input_events_t* inputEvents)
{
  if (!inputEvents || !inputEvents->size || !inputEvents->get)
    return;

  // The count is asked again before every step: the list belongs to the host.
  for (uint32_t i = 0; i < inputEvents->size(inputEvents); ++i)
  {
    const clap_event_header_t* header = inputEvents->get(inputEvents, i);
    // Skips events too small for a header or from other event spaces. Each case below also skips
    // events smaller than its own struct.
    if (!header || header->size < sizeof(clap_event_header_t) || header->space_id != CLAP_CORE_EVENT_SPACE_ID)
      continue;

    switch (header->type)
    {
      case CLAP_EVENT_NOTE_ON:
      case CLAP_EVENT_NOTE_OFF:
      {
        if (header->size < sizeof(clap_event_note_t))
          break;
        const auto& note = *reinterpret_cast<const clap_event_note_t*>(header);
        const bool on = header->type == CLAP_EVENT_NOTE_ON;
        // A wildcard channel or key (-1) must not turn into a system status byte.
        const auto status = static_cast<uint8_t>((on ? 0x90 : 0x80) | (note.channel & 0x0F));
        // Wildcards are masked rather than rejected: channel -1 becomes 15 and key -1 becomes 127.
        const auto key = static_cast<uint8_t>(note.key & 0x7F);
        uint8_t velocity = 0;
        // Note-offs and non-finite velocities send 0; otherwise 0..1 scales to 0..127, so 1.0
        // gives 127.
        if (on && std::isfinite(note.velocity))
          velocity = static_cast<uint8_t>(Nearest(std::clamp(note.velocity, 0.0, 1.0) * 127.0));
        const IMidiMsg msg(static_cast<int>(header->time), status, key, velocity);
        ProcessMidiMsg(msg);
        mMidiMsgsFromProcessor.Push(msg);
        break;
      }
      case CLAP_EVENT_PARAM_VALUE:
      {
        if (header->size < sizeof(clap_event_param_value_t))
          break;
        ProcessParamValueEvent(*reinterpret_cast<const clap_event_param_value_t*>(header));
        break;
      }
      case CLAP_EVENT_MIDI:
      {
        if (header->size < sizeof(clap_event_midi_t))
          break;
        const auto& midi = *reinterpret_cast<const clap_event_midi_t*>(header);
        const IMidiMsg msg(static_cast<int>(header->time), midi.data[0], midi.data[1], midi.data[2]);
        ProcessMidiMsg(msg);
        mMidiMsgsFromProcessor.Push(msg);
        break;
      }
      case CLAP_EVENT_MIDI_SYSEX:
      {
        if (header->size < sizeof(clap_event_midi_sysex_t))
          break;
        const auto& sysex = *reinterpret_cast<const clap_event_midi_sysex_t*>(header);
        // A null buffer is accepted only with size 0.
        if (!sysex.buffer && sysex.size != 0)
          break;
        // Longer messages are cut to what a record holds; nothing is copied past it.
        const int size = static_cast<int>(std::min<uint32_t>(sysex.size, kMaxSysExDataSize));
        const SysExData data(static_cast<int>(header->time), size, sysex.buffer);
        ProcessSysEx(data);
        mSysExDataFromProcessor.Push(data);
        break;
      }
      default:
        break;
    }
  }
}

clap_process_status IPlugCLAP::process(const clap_process_t* process)
{
  // The whole call, the 32-bit conversions included, reads denormal inputs as zero and
  // flushes denormal results; the host's own mode comes back on return.
  ScopedDenormalFlush flush;
  if (!process)
    return CLAP_PROCESS_ERROR;
  // A non-zero port count with a null array would be dereferenced below.
  if ((process->audio_inputs_count && !process->audio_inputs) ||
      (process->audio_outputs_count && !process->audio_outputs))
    return CLAP_PROCESS_ERROR;
  // Blocks larger than the maximum given to activate would not fit the scratch buffers.
  if (static_cast<int64_t>(process->frames_count) > GetBlockSize())
    return CLAP_PROCESS_ERROR;

  // Without transport, the previous time info is left unchanged.
  if (process->transport)
    TransportToTimeInfo(*process->transport);

  // All input events are applied before the block renders, not split at their sample offsets.
  ProcessInputEvents(process->in_events);

  {
    IMidiMsg msg;
    // Editor MIDI goes to the processor; editor SysEx is forwarded to the host queue through
    // SendSysEx.
    while (mMidiMsgsFromEditor.Pop(msg))
      ProcessMidiMsg(msg);
  }
  {
    SysExData data;
    while (mSysExDataFromEditor.Pop(data))
      SendSysEx(data);
  }

  const int tailSize = GetTailSize();
  // Silence is counted here only when the host lacks the tail extension and the tail is finite and
  // non-zero.
  const bool testSilence = !mHostHasTail && tailSize != 0 && tailSize != kTailInfinite;
  bool inputsSilent = true;

  const int nFrames = static_cast<int>(process->frames_count);

  // The sample type follows the first port that has channels, inputs first.
  const clap_audio_buffer_t* reference = nullptr;
  if (process->audio_inputs_count > 0 && process->audio_inputs[0].channel_count > 0)
    reference = &process->audio_inputs[0];
  else if (process->audio_outputs_count > 0 && process->audio_outputs[0].channel_count > 0)
    reference = &process->audio_outputs[0];
  // When no port has channels, the 32-bit path is used.
  const bool format64 = reference && reference->data64;

  // Each bus is attached at its own fixed channel offset (bus 1 starts after the widest bus
  // 0), so a mono main input with a side-chain leaves the right main slot empty instead of
  // putting the side-chain there.
  auto attachRoute = [&](ERoute route, const clap_audio_buffer_t* ports, uint32_t nPorts, bool scan) {
    const int maxChans = MaxNChannels(route);
    // Every channel starts disconnected in each block; only usable buses are reconnected.
    SetChannelConnections(route, 0, maxChans, false);
    int offset = 0;
    const std::vector<int>& busWidths = mBusWidths[route];
    const int nBuses = static_cast<int>(std::min<size_t>(nPorts, busWidths.size()));
    for (int bus = 0; bus < nBuses && offset < maxChans; ++bus)
    {
      const int busWidth = busWidths[static_cast<size_t>(bus)];
      const clap_audio_buffer_t& port = ports[bus];
      // A port narrower than its bus fills only its own channels. A wider port is cut to the bus
      // width and to the channels left.
      const int nChans = std::min({static_cast<int>(std::min<uint32_t>(port.channel_count, INT32_MAX)), busWidth,
                                   maxChans - offset});
      const void* const* channels = format64 ? static_cast<const void* const*>(static_cast<void*>(port.data64))
                                             : static_cast<const void* const*>(static_cast<void*>(port.data32));
      // A bus with any null channel pointer stays disconnected, but its width still advances the
      // offset.
      bool usable = nChans > 0 && channels;
      for (int c = 0; usable && c < nChans; ++c)
        usable = channels[c] != nullptr;

      if (usable)
      {
        for (int c = 0; c < nChans; ++c)
        {
          if (format64)
            mChannelPtrs64[static_cast<size_t>(c)] = port.data64[c];
          else
            mChannelPtrs32[static_cast<size_t>(c)] = port.data32[c];

          // Only inputs are scanned, and scanning stops at the first non-zero sample found in any
          // channel.
          if (scan && testSilence && inputsSilent)
          {
            for (int s = 0; s < nFrames; ++s)
            {
              const double v = format64 ? port.data64[c][s] : static_cast<double>(port.data32[c][s]);
              // Written this way so that a NaN counts as non-silent.
              if (!(v == 0.0))
              {
                inputsSilent = false;
                break;
              }
            }
          }
        }
        SetChannelConnections(route, offset, nChans, true);
        if (format64)
          AttachBuffers(route, offset, nChans, mChannelPtrs64.data(), nFrames);
        else
          AttachBuffers(route, offset, nChans, mChannelPtrs32.data(), nFrames);
      }
      // With bus widths 2 and 1, bus 1 always starts at channel 2, even when bus 0 has a single
      // channel.
      offset += busWidth;
    }
  };

  attachRoute(kInput, process->audio_inputs, process->audio_inputs_count, true);
  attachRoute(kOutput, process->audio_outputs, process->audio_outputs_count, false);

  // The literal's type picks the 64- or 32-bit overload.
  if (format64)
    ProcessBuffers(0.0, nFrames);
  else
    ProcessBuffers(0.0f, nFrames);

  // Parameter records are emitted before MIDI and SysEx.
  ProcessOutputEvents(process->out_events, nFrames);

  if (mTailChanged)
  {
    mHostProxy.TailChanged();
    mTailChanged = false;
  }

  if (mHostHasTail)
    return CLAP_PROCESS_TAIL;
  if (tailSize == 0)
    return CLAP_PROCESS_CONTINUE_IF_NOT_QUIET;
  if (tailSize == kTailInfinite)
    return CLAP_PROCESS_CONTINUE;

  // Silent blocks add their frames, capped at the tail, and non-silent input resets the count.
  // With tail 1000 and silent 512-frame blocks the count goes 512, then 1000, and the second block
  // returns sleep.
  mTailCount = inputsSilent ? static_cast<int>(std::min<int64_t>(tailSize, static_cast<int64_t>(mTailCount) + nFrames)) : 0;
  return mTailCount >= tailSize ? CLAP_PROCESS_SLEEP : CLAP_PROCESS_CONTINUE;
}

void IPlugCLAP::ProcessOutputEvents(const clap_output_events_t* outputEvents, int nFrames)
{
  ProcessOutputParams(outputEvents);

  if (!outputEvents || !outputEvents->try_push)
    return;

  // MIDI and SysEx the plug-in queued for the host, in time order; SysEx wins a tie.
  while (true)
  {
    // Only records whose offset falls inside this block are sent now; later ones stay queued.
    const bool hasMidi = !mMidiToHost.Empty() && mMidiToHost.Peek().mOffset < nFrames;
    const bool hasSysEx = !mSysExToHost.Empty() && mSysExToHost.Peek().mOffset < nFrames;
    if (!hasMidi && !hasSysEx)
      break;

    if (hasSysEx && (!hasMidi || mSysExToHost.Peek().mOffset <= mMidiToHost.Peek().mOffset))
    {
      const SysExData& data = mSysExToHost.Peek();
      clap_event_midi_sysex_t event{};
      // Negative offsets are sent at time 0.
      event.header = {sizeof(clap_event_midi_sysex_t), static_cast<uint32_t>(std::max(data.mOffset, 0)),
                      CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI_SYSEX, 0};
      event.port_index = 0;
      event.buffer = data.mData;
      event.size = static_cast<uint32_t>(data.mSize);
      // A push the host refuses is not retried; the record is removed either way.
      outputEvents->try_push(outputEvents, &event.header);
      mSysExToHost.Remove();
    }
    else
    {
      const IMidiMsg& msg = mMidiToHost.Peek();
      const int status = msg.StatusMsg();
      const uint32_t time = static_cast<uint32_t>(std::max(msg.mOffset, 0));
      if (status == 0x9 || status == 0x8)
      {
        clap_event_note_t event{};
        // A note-on with velocity 0 is sent as a note-off.
        const bool on = status == 0x9 && msg.mData2 > 0;
        event.header = {sizeof(clap_event_note_t), time, CLAP_CORE_EVENT_SPACE_ID,
                        static_cast<uint16_t>(on ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF), 0};
        event.note_id = -1;
        event.port_index = 0;
        event.channel = static_cast<int16_t>(msg.Channel());
        event.key = msg.mData1;
        // Velocity 127 maps to 1.0.
        event.velocity = msg.mData2 / 127.0;
        outputEvents->try_push(outputEvents, &event.header);
      }
      else
      {
        clap_event_midi_t event{};
        event.header = {sizeof(clap_event_midi_t), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_MIDI, 0};
        event.port_index = 0;
        event.data[0] = msg.mStatus;
        event.data[1] = msg.mData1;
        event.data[2] = msg.mData2;
        outputEvents->try_push(outputEvents, &event.header);
      }
      mMidiToHost.Remove();
    }
  }
  mMidiToHost.Flush(nFrames);
  mSysExToHost.Flush(nFrames);
}

// Both host-bound queues are called from the audio thread: when full they drop rather than
// grow, so the process call never allocates.
bool IPlugCLAP::SendMidiMsg(const IMidiMsg& msg)
{
  if (mMidiToHost.ToDo() >= mMidiToHost.GetSize())
    return false;
  return mMidiToHost.Add(msg);
}

bool IPlugCLAP::SendSysEx(const SysExData& msg)
{
  if (mSysExToHost.ToDo() >= mSysExToHost.GetSize())
    return false;
  return mSysExToHost.Add(msg);
}

// ---------------------------------------------------------------------------------------
// Parameters

uint32_t IPlugCLAP::paramsCount() const { return static_cast<uint32_t>(NParams()); }

bool IPlugCLAP::paramsInfo(uint32_t paramIndex, clap_param_info_t* info) const
{
  if (!info || !IsValidParamId(paramIndex))
    return false;

  const IParam* param = GetParam(static_cast<int>(paramIndex));
  const bool isDouble = param->Type() == IParam::kTypeDouble;

  // Every parameter requires processing; every non-double type is flagged stepped.
  uint32_t flags = CLAP_PARAM_REQUIRES_PROCESS;
  if (!isDouble)
    flags |= CLAP_PARAM_IS_STEPPED;
  if (param->GetCanAutomate())
    flags |= CLAP_PARAM_IS_AUTOMATABLE;

  info->id = paramIndex;
  info->flags = flags;
  info->cookie = nullptr;
  ClapNameCopy(info->name, param->GetName());
  CopyToField(info->module, param->GetGroup(), CLAP_PATH_SIZE);
  // Continuous parameters are exposed on 0..1, the others on their own min and max, matching how
  // values are read back in ProcessParamValueEvent.
  info->min_value = isDouble ? 0.0 : param->GetMin();
  info->max_value = isDouble ? 1.0 : param->GetMax();
  info->default_value = isDouble ? param->GetDefault(true) : param->GetDefault();
  return true;
}

bool IPlugCLAP::paramsValue(clap_id paramId, double* value)
{
  if (!value || !IsValidParamId(paramId))
    return false;
  const IParam* param = GetParam(static_cast<int>(paramId));
  *value = param->Type() == IParam::kTypeDouble ? param->GetNormalized() : param->Value();
  return true;
}

bool IPlugCLAP::paramsValueToText(clap_id paramId, double value, char* display, uint32_t size)
{
  if (!display || size == 0 || !IsValidParamId(paramId) || std::isnan(value))
    return false;
  const IParam* param = GetParam(static_cast<int>(paramId));

  std::string text;
  // Host values of continuous parameters are normalized, hence the true flag; stepped values are
  // constrained to the range first.
  if (param->Type() == IParam::kTypeDouble)
    param->GetDisplay(param->ToNormalized(param->FromNormalized(value)), true, text);
  else
    param->GetDisplay(param->Constrain(value), false, text);

  const char* label = param->GetLabel();
  if (label && *label)
  {
    text += ' ';
    text += label;
  }
  // Text that does not fit with its terminator fails instead of being cut: 5 characters need size
  // 6.
  if (text.size() >= size)
    return false;
  std::memcpy(display, text.c_str(), text.size() + 1);
  return true;
}

bool IPlugCLAP::paramsTextToValue(clap_id paramId, const char* display, double* value)
{
  if (!display || !value || !IsValidParamId(paramId))
    return false;
  const IParam* param = GetParam(static_cast<int>(paramId));
  // Parsed in the parameter's own units and normalized only for continuous parameters, the inverse
  // of paramsValueToText.
  const double v = param->StringToValue(display);
  *value = param->Type() == IParam::kTypeDouble ? param->ToNormalized(v) : v;
  return true;
}

void IPlugCLAP::paramsFlush(const clap_input_events_t* inputParamChanges, const clap_output_events_t* outputParamChanges)
{
  // Applies the host's changes, then hands back any queued parameter records.
  ProcessInputEvents(inputParamChanges);
  ProcessOutputParams(outputParamChanges);
}

void IPlugCLAP::ProcessOutputParams(const clap_output_events_t* outputParamChanges)
{
  if (!outputParamChanges || !outputParamChanges->try_push)
    return;

  ParamToHost change;
  while (mParamValuesToHost.Pop(change))
  {
    if (change.type == ParamToHost::Type::Value)
    {
      clap_event_param_value_t event{};
      // Time 0, because queued records carry no sample offset.
      event.header = {sizeof(clap_event_param_value_t), 0, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
      event.param_id = static_cast<clap_id>(change.idx);
      event.cookie = nullptr;
      event.note_id = -1;
      // The -1 wildcards apply the value to the whole parameter rather than to one note, port,
      // channel or key.
      event.port_index = -1;
      event.channel = -1;
      event.key = -1;
      event.value = change.value;
      outputParamChanges->try_push(outputParamChanges, &event.header);
    }
    else
    {
      clap_event_param_gesture_t event{};
      const uint16_t type = change.type == ParamToHost::Type::Begin ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                   : CLAP_EVENT_PARAM_GESTURE_END;
      event.header = {sizeof(clap_event_param_gesture_t), 0, CLAP_CORE_EVENT_SPACE_ID, type, 0};
      event.param_id = static_cast<clap_id>(change.idx);
      outputParamChanges->try_push(outputParamChanges, &event.header);
    }
  }
}

void IPlugCLAP::PushParamToHost(ParamToHost::Type type, int idx, double value)
{
  ParamToHost change;
  change.type = type;
  change.idx = idx;
  change.value = value;
  mParamValuesToHost.Push(change);
  RequestParamFlush();
}

void IPlugCLAP::RequestParamFlush()
{
  // While processing, the records leave with the next process call.
  if (isProcessing())
    return;
  // Deferred to the main thread and skipped if the instance is being destroyed by then.
  runOnMainThread([this] {
    if (!isBeingDestroyed())
      mHostProxy.ParamsRequestFlush();
  });
}

void IPlugCLAP::BeginInformHostOfParamChange(int idx)
{
  if (idx >= 0 && idx < NParams())
    PushParamToHost(ParamToHost::Type::Begin, idx, 0.0);
}

void IPlugCLAP::InformHostOfParamChange(int idx, double normalizedValue)
{
  if (idx < 0 || idx >= NParams())
    return;
  const IParam* param = GetParam(idx);
  // Host-facing values are normalized only for continuous parameters, so stepped ones are
  // converted back to their units first.
  const double value = param->Type() == IParam::kTypeDouble ? normalizedValue : param->FromNormalized(normalizedValue);
  PushParamToHost(ParamToHost::Type::Value, idx, value);
}

void IPlugCLAP::EndInformHostOfParamChange(int idx)
{
  if (idx >= 0 && idx < NParams())
    PushParamToHost(ParamToHost::Type::End, idx, 0.0);
}

// ---------------------------------------------------------------------------------------
// State and presets

bool IPlugCLAP::stateSave(const clap_ostream_t* stream)
{
  if (!stream || !stream->write)
    return false;

  IByteChunk chunk;
  if (!SerializeState(chunk))
    return false;

  const auto* bytes = static_cast<const uint8_t*>(chunk.GetData());
  const int64_t size = chunk.Size();
  int64_t written = 0;
  // Partial writes are continued; a zero, negative or over-long count fails the save.
  while (written < size)
  {
    const int64_t n = stream->write(stream, bytes + written, static_cast<uint64_t>(size - written));
    if (n <= 0 || n > size - written)
      return false;
    written += n;
  }
  return true;
}

bool IPlugCLAP::stateLoad(const clap_istream_t* stream)
{
  if (!stream || !stream->read)
    return false;

  IByteChunk chunk;
  uint8_t buffer[256];
  int64_t n = 0;
  size_t total = 0;
  // Reads in 256-byte pieces until the stream returns 0 or an error. The total is capped at
  // kMaxStateBytes, which is 1048576 bytes.
  while ((n = stream->read(stream, buffer, sizeof(buffer))) > 0)
  {
    if (n > static_cast<int64_t>(sizeof(buffer)))
      return false; // the stream claims more than it was given room for
    total += static_cast<size_t>(n);
    if (total > kMaxStateBytes)
      return false;
    chunk.PutBytes(buffer, static_cast<int>(n));
  }
  // Read errors and empty streams are refused.
  if (n < 0 || total == 0)
    return false;

  // A state that does not fit is refused whole: the previous values come back.
  IByteChunk previous;
  SerializeState(previous);

  const int pos = UnserializeState(chunk, 0);
  // The whole chunk must be consumed, so trailing bytes also count as a failed load.
  if (pos < 0 || pos != chunk.Size())
  {
    UnserializeState(previous, 0);
    return false;
  }

  OnRestoreState();
  // After a successful load the host is told to re-read every value.
  mHostProxy.ParamsRescan(CLAP_PARAM_RESCAN_VALUES);
  return true;
}

bool IPlugCLAP::presetLoadFromLocation(uint32_t locationKind, const char* location, const char* loadKey)
{
  // Every failure is reported through the preset-load extension with the same message and returns
  // false.
  auto reportError = [&](uint32_t kind, const char* loc) {
    mHostProxy.PresetLoadOnError(kind, loc, loadKey, 0, "Unknown factory preset");
    return false;
  };

  if (locationKind != CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN || location || !loadKey)
    return reportError(locationKind, location);

  // A non-negative decimal without sign, spaces or leading zeros.
  int index = 0;
  // Rejects an empty key and leading zeros, so "0" passes and "07" does not.
  bool valid = *loadKey != '\0' && !(loadKey[0] == '0' && loadKey[1] != '\0');
  for (const char* c = loadKey; valid && *c; ++c)
  {
    if (*c < '0' || *c > '9')
    {
      valid = false;
      break;
    }
    const int digit = *c - '0';
    // Checks that index*10+digit still fits in an int before computing it.
    if (index > (INT32_MAX - digit) / 10)
    {
      valid = false;
      break;
    }
    index = index * 10 + digit;
  }
  if (!valid)
    return reportError(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);

  // The index must name an initialized preset, the same set the provider listed.
  if (index < NPresets() && IsPresetInitialized(index) && RestorePreset(index))
  {
    mHostProxy.ParamsRescan(CLAP_PARAM_RESCAN_VALUES);
    mHostProxy.PresetLoadLoaded(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr, loadKey);
    return true;
  }
  return reportError(CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, nullptr);
}

// ---------------------------------------------------------------------------------------
// Render, latency, tail

bool IPlugCLAP::renderSetMode(clap_plugin_render_mode mode)
{
  if (mode == CLAP_RENDER_REALTIME || mode == CLAP_RENDER_OFFLINE)
  {
    SetRenderingOffline(mode == CLAP_RENDER_OFFLINE);
    return true;
  }
  // Unknown modes are logged as host misbehaviour and refused.
  const std::string msg = "host called clap_plugin_render.set_mode with an unknown mode : " + std::to_string(mode);
  mHostProxy.Log(CLAP_LOG_HOST_MISBEHAVING, msg.c_str());
  return false;
}

// A negative latency is reported as 0.
uint32_t IPlugCLAP::latencyGet() const { return static_cast<uint32_t>(std::max(GetLatency(), 0)); }

uint32_t IPlugCLAP::tailGet() const
{
  const int tail = GetTailSize();
  // An infinite tail maps to UINT32_MAX and a negative one to 0.
  if (tail == kTailInfinite)
    return UINT32_MAX;
  return static_cast<uint32_t>(std::max(tail, 0));
}

void IPlugCLAP::SetLatency(int samples)
{
  // Compares with the pending value when one exists: with latency 64 and 128 pending, setting 128
  // again does nothing.
  const int compareWith = mLatencyChangePending ? mPendingLatency : GetLatency();
  if (samples == compareWith)
    return;

  mPendingLatency = samples;
  mLatencyChangePending = true;

  // While inactive the value just waits for activate. While active, one restart request suffices
  // until activate clears mRestartRequested.
  if (isActive() && !mRestartRequested)
  {
    mRestartRequested = true;
    runOnMainThread([this] {
      if (!isBeingDestroyed())
        mHostProxy.RequestRestart();
    });
  }
}

// ---------------------------------------------------------------------------------------
// Audio ports and configurations

bool IPlugCLAP::implementsAudioPorts() const
{
  return MaxNBuses(kInput) > 0 || MaxNBuses(kOutput) > 0;
}

bool IPlugCLAP::implementsNotePorts() const { return false; }

uint32_t IPlugCLAP::audioPortsCount(bool isInput) const
{
  // Counts come from the config chosen by SetDefaultConfig or audioPortsSetConfig.
  const IOConfig* config = GetIOConfig(mConfigIdx);
  return config ? static_cast<uint32_t>(config->NBuses(isInput ? kInput : kOutput)) : 0;
}

bool IPlugCLAP::audioPortsInfo(uint32_t index, bool isInput, clap_audio_port_info_t* info) const
{
  if (!info || index >= audioPortsCount(isInput))
    return false;

  const ERoute route = isInput ? kInput : kOutput;
  const IOConfig* config = GetIOConfig(mConfigIdx);
  const int nBuses = config->NBuses(route);
  const int nChans = config->NChansOnBusSAFE(route, static_cast<int>(index));

  std::string name;
  GetBusName(route, static_cast<int>(index), nBuses, name);

  // Every port advertises 64-bit support and preference; the first port is the main one.
  uint32_t flags = CLAP_AUDIO_PORT_SUPPORTS_64BITS | CLAP_AUDIO_PORT_PREFERS_64BITS | CLAP_AUDIO_PORT_REQUIRES_COMMON_SAMPLE_SIZE;
  if (index == 0)
    flags |= CLAP_AUDIO_PORT_IS_MAIN;

  info->id = index;
  ClapNameCopy(info->name, name.c_str());
  info->flags = flags;
  info->channel_count = static_cast<uint32_t>(std::max(nChans, 0));
  info->port_type = ClapPortType(nChans);
  info->in_place_pair = CLAP_INVALID_ID;
  return true;
}

uint32_t IPlugCLAP::audioPortsConfigCount() { return static_cast<uint32_t>(NIOConfigs()); }

bool IPlugCLAP::audioPortsGetConfig(uint32_t index, clap_audio_ports_config_t* config)
{
  if (!config || index >= audioPortsConfigCount())
    return false;

  const IOConfig* io = GetIOConfig(static_cast<int>(index));
  // The name lists channel counts per bus joined by dots, inputs then outputs: input buses 2 and 1
  // with one 2-channel output give "2.1-2", and no buses read "0".
  auto joinBuses = [io](ERoute route) {
    std::string text;
    const int nBuses = io->NBuses(route);
    if (nBuses == 0)
      return std::string("0");
    for (int b = 0; b < nBuses; ++b)
    {
      if (b > 0)
        text += '.';
      text += std::to_string(io->NChansOnBusSAFE(route, b));
    }
    return text;
  };
  const std::string name = joinBuses(kInput) + "-" + joinBuses(kOutput);

  const int nIn = io->NBuses(kInput);
  const int nOut = io->NBuses(kOutput);
  const int mainIn = nIn > 0 ? io->NChansOnBusSAFE(kInput, 0) : 0;
  const int mainOut = nOut > 0 ? io->NChansOnBusSAFE(kOutput, 0) : 0;

  config->id = index;
  ClapNameCopy(config->name, name.c_str());
  config->input_port_count = static_cast<uint32_t>(nIn);
  config->output_port_count = static_cast<uint32_t>(nOut);
  config->has_main_input = nIn > 0;
  config->main_input_channel_count = static_cast<uint32_t>(std::max(mainIn, 0));
  config->main_input_port_type = ClapPortType(mainIn);
  config->has_main_output = nOut > 0;
  config->main_output_channel_count = static_cast<uint32_t>(std::max(mainOut, 0));
  config->main_output_port_type = ClapPortType(mainOut);
  return true;
}

bool IPlugCLAP::audioPortsSetConfig(clap_id configId)
{
  if (configId >= audioPortsConfigCount())
    return false;
  mConfigIdx = static_cast<int>(configId);
  return true;
}

bool IPlugCLAP::SearchConfig(int nChans)
{
  bool found = false;
  for (int i = 0; i < NIOConfigs(); ++i)
  {
    const IOConfig* io = GetIOConfig(i);
    const int nIn = io->NBuses(kInput);
    const int nOut = io->NBuses(kOutput);
    // Matches when the first output bus has nChans and the first input bus does too, or, for an
    // instrument, there is no input bus or it has zero channels.
    if (nOut < 1 || io->NChansOnBusSAFE(kOutput, 0) != nChans)
      continue;
    const bool inputMatches = nIn >= 1 && io->NChansOnBusSAFE(kInput, 0) == nChans;
    const bool instrumentInput = IsInstrument() && (nIn == 0 || io->NChansOnBusSAFE(kInput, 0) == 0);
    if (!inputMatches && !instrumentInput)
      continue;
    // The first match is taken; a later match may replace it through the test below.
    if (!found)
    {
      mConfigIdx = i;
      found = true;
      continue;
    }
    // A later match replaces the choice only when it is smaller.
    const IOConfig* chosen = GetIOConfig(mConfigIdx);
    const int chosenIn = chosen->NBuses(kInput);
    const int chosenOut = chosen->NBuses(kOutput);
    if (nIn < chosenOut || (nOut == chosenOut && nOut < chosenIn))
      mConfigIdx = i;
  }
  return found;
}

void IPlugCLAP::SetDefaultConfig()
{
  mConfigIdx = 0;
  if (mHostProxy.CanUseTrackInfo())
  {
    clap_track_info_t info{};
    if (mHostProxy.TrackInfoGet(&info) && (info.flags & CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL))
    {
      const int n = info.audio_channel_count;
      // If the track width matches nothing and is not 2, the stereo search below runs. For 2, a
      // failed search is not repeated and config 0 stays.
      if (SearchConfig(n) || n == 2)
        return;
    }
  }
  // If stereo also finds nothing, config 0 remains selected.
  SearchConfig(2);
}

} // namespace iplug
