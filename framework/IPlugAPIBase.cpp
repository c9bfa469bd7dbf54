/*
 * Implements the host-adapter layer. The constructor copies the Config into the plug-in's identity
 * fields. SetHost records the host and runs the adapter hooks. The idle timer drains, on the main
 * thread, the queues the audio thread fills (SendParameterValueFromAPI produces parameter values),
 * and then calls OnIdle. Editor parameter operations store values and notify the host through the
 * virtual Inform… hooks. Editor MIDI and SysEx are pushed onto queues for the audio thread instead
 * of being handled here.
 */
#include "IPlugAPIBase.h"

#include <cmath>
#include <cstring>

#include "IPlugHost.h"

namespace iplug
{

IPlugAPIBase::IPlugAPIBase(const Config& config, EAPI plugAPI)
: IPluginBase(config.nParams, config.nPresets)
{
  mAPI = plugAPI;
  // Null config texts become empty strings, so the name fields never hold a null pointer.
  mPluginName = config.pluginName ? config.pluginName : "";
  mProductName = config.productName ? config.productName : "";
  mMfrName = config.mfrName ? config.mfrName : "";
  mVersion = config.vendorVersion;
  mUniqueID = config.uniqueID;
  mMfrID = config.mfrID;
  mHasUI = config.plugHasUI;
  mHostResize = config.plugHostResize;
  mBundleID = config.bundleID ? config.bundleID : "";
  mAppGroupID = config.appGroupID ? config.appGroupID : "";
  SetEditorSize(config.plugWidth, config.plugHeight);
  SetSizeConstraints(config.plugMinWidth, config.plugMaxWidth, config.plugMinHeight,
                     config.plugMaxHeight);
}

IPlugAPIBase::~IPlugAPIBase()
{
  DestroyTimer();
}

void IPlugAPIBase::SetHost(const char* host, int version)
{
  mHostName = host ? host : "";
  // LookUpHost gets the raw pointer, which may be null, not the emptied copy stored in mHostName.
  mHost = LookUpHost(host);
  mHostVersion = version;
  // Both hooks run after name, code and version are stored, HostSpecificInit first.
  HostSpecificInit();
  OnHostIdentified();
}

// -------------------------------------------------------------------------------------
// Timer

std::unique_ptr<Timer> IPlugAPIBase::CreatePlatformTimer(Timer::ITimerFunction func, int intervalMs)
{
  return Timer::Create(std::move(func), intervalMs);
}

void IPlugAPIBase::CreateTimer()
{
  // Stop the old timer before the new one can fire: two running timers would make two
  // consumers of the single-consumer queues.
  if (mTimer)
    mTimer->Stop();

  // The lambda captures this, so the timer must go before the object does; the destructor's
  // DestroyTimer ensures that. The old timer is deleted only after mTimer holds the new one.
  std::unique_ptr<Timer> newTimer =
    CreatePlatformTimer([this](Timer& t) { OnTimer(t); }, kIdleTimerMs);
  std::unique_ptr<Timer> oldTimer = std::move(mTimer);
  mTimer = std::move(newTimer);
  oldTimer.reset();
}

void IPlugAPIBase::DestroyTimer()
{
  if (!mTimer)
    return;
  mTimer->Stop();
  mTimer.reset();
}

void IPlugAPIBase::OnTimer(Timer&)
{
  // exchange returns the previous flag: if a tick is still running, this one returns without
  // touching the single-consumer queues. Acquire here pairs with the release store at the end.
  if (mInTimer.exchange(true, std::memory_order_acquire))
    return;

  // An editor whose window went away (host window destroyed, X server gone) is closed
  // here, outside the view's own calls.
  ReleaseLostWindow();

  if (HasUI())
  {
    // Drains until empty; a failed Pop ends the loop early rather than spinning.
    while (mParamChangeFromProcessor.ElementsAvailable())
    {
      ParamTuple p;
      if (!mParamChangeFromProcessor.Pop(p))
        break;
      SendParameterValueFromDelegate(p.idx, p.value, false);
    }

    while (mMidiMsgsFromProcessor.ElementsAvailable())
    {
      IMidiMsg msg;
      if (!mMidiMsgsFromProcessor.Pop(msg))
        break;
      SendMidiMsgFromDelegate(msg);
    }

    while (mSysExDataFromProcessor.ElementsAvailable())
    {
      SysExData msg;
      if (!mSysExDataFromProcessor.Pop(msg))
        break;
      SendSysexMsgFromDelegate(ISysEx(msg.mOffset, msg.mData, msg.mSize));
    }
  }

  OnIdle();

  mInTimer.store(false, std::memory_order_release);
}

// -------------------------------------------------------------------------------------
// Parameters

void IPlugAPIBase::SendParameterValueFromAPI(int paramIdx, double value, bool normalized)
{
  const IParam* param = GetParam(paramIdx);
  if (!param)
    return;
  // With normalized true, the value is mapped into the plain range by FromNormalized; otherwise an
  // out-of-range plain value is brought back by Constrain before queueing.
  const double plain = normalized ? param->FromNormalized(value) : param->Constrain(value);
  mParamChangeFromProcessor.Push(ParamTuple(paramIdx, plain));
}

void IPlugAPIBase::SetParameterValue(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  // A NaN is rejected before it can reach the parameter or the host.
  if (!param || std::isnan(normalizedValue))
    return;
  param->SetNormalized(normalizedValue);
  InformHostOfParamChange(paramIdx, normalizedValue);
  OnParamChange(paramIdx, kUI, -1);
}

bool IPlugAPIBase::CompareState(const uint8_t* pIncomingState, int startPos) const
{
  if (!pIncomingState || startPos < 0)
    return false;

  // Parameter i is compared with the double at byte offset (startPos + i) * 8. For example,
  // startPos 2 and i 1 read bytes 24 to 31.
  for (int i = 0; i < NParams(); ++i)
  {
    double incoming = 0.0;
    std::memcpy(&incoming,
                pIncomingState + (static_cast<size_t>(startPos) + static_cast<size_t>(i)) * sizeof(double),
                sizeof(double));
    const float diff = std::fabs(static_cast<float>(GetParam(i)->Value()) - static_cast<float>(incoming));
    // Written as a negation so that a NaN difference also counts as a mismatch.
    if (!(diff < 1e-5f))
      return false;
  }
  return true;
}

// -------------------------------------------------------------------------------------
// Editor delegate operations

void IPlugAPIBase::DirtyParametersFromUI()
{
  for (int i = 0; i < NParams(); ++i)
    InformHostOfParamChange(i, GetParam(i)->GetNormalized());
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx)
{
  if (ValidParamIdx(paramIdx))
    BeginInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue)
{
  IParam* param = GetParam(paramIdx);
  if (!param || std::isnan(normalizedValue))
    return;
  // The host and OnParamChange are told first; OnParamChangeUI follows last.
  SetParameterValue(paramIdx, normalizedValue);
  param->SetNormalized(normalizedValue);
  OnParamChangeUI(paramIdx, kUI);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx)
{
  if (ValidParamIdx(paramIdx))
    EndInformHostOfParamChange(paramIdx);
}

bool IPlugAPIBase::EditorResizeFromUI(int viewWidth, int viewHeight, bool needsPlatformResize)
{
  // When no platform resize is needed, the request counts as granted.
  if (needsPlatformResize)
    return EditorResize(viewWidth, viewHeight);
  return true;
}

void IPlugAPIBase::SendMidiMsgFromUI(const IMidiMsg& msg)
{
  DeferMidiMsg(msg);
}

void IPlugAPIBase::SendSysexMsgFromUI(const ISysEx& msg)
{
  DeferSysexMsg(msg);
}

void IPlugAPIBase::SendArbitraryMsgFromUI(int msgTag, int ctrlTag, int dataSize, const void* pData)
{
  OnMessage(msgTag, ctrlTag, dataSize, pData);
}

void IPlugAPIBase::DeferMidiMsg(const IMidiMsg& msg)
{
  mMidiMsgsFromEditor.Push(msg);
}

void IPlugAPIBase::DeferSysexMsg(const ISysEx& msg)
{
  // Sizes outside 0..kMaxSysExDataSize are dropped before SysExData copies the bytes into its
  // fixed record.
  if (msg.mSize < 0 || msg.mSize > kMaxSysExDataSize)
    return;
  mSysExDataFromEditor.Push(SysExData(msg.mOffset, msg.mSize, msg.mData));
}

} // namespace iplug
