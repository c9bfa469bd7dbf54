#include "Kestrel.h"

#include <mutex>

#include "IPlugParameter.h"

namespace fenmoor
{

Kestrel::Kestrel(const iplug::InstanceInfo& info)
: iplug::Plugin(info, MakeKestrelConfig())
{
  InitParameters();
  MakeDefaultPreset();
}

Kestrel::~Kestrel() = default;

void Kestrel::InitParameters()
{
  using iplug::IParam;
  GetParam(kThreshold)->InitDouble("Threshold", 0.0, -60.0, 0.0, 0.1, "dB");
  GetParam(kRatio)->InitDouble("Ratio", -1.0, -20.0, -1.0, 0.1, ":1");
  GetParam(kRatio)->SetDisplayPrecision(1);
  GetParam(kGain)->InitDouble("Gain", 0.0, -20.0, 20.0, 0.1, "dB");

  auto initSwitch = [this](int idx, const char* name, const char* off, const char* on, int flags = 0) {
    IParam* param = GetParam(idx);
    param->InitEnum(name, 0, 2, "", flags);
    param->SetDisplayText(0, off);
    param->SetDisplayText(1, on);
  };
  initSwitch(kSoftknee, "Softknee", "Off", "On");
  initSwitch(kDetInput, "Det. Input", "Normal", "Sidechain");
  initSwitch(kAutoMakeup, "Auto Makeup", "Off", "On");
  initSwitch(kDetLevel, "Det. Level", "Peak", "RMS");
  initSwitch(kDetSource, "Det. Source", "Feedforward", "Feedback");
  initSwitch(kOversampling, "Oversampling", "Off", "On", IParam::kFlagCannotAutomate);
  initSwitch(kMeter, "Meter", "Output", "Gain Red.");
}

} // namespace fenmoor

namespace iplug
{

Plugin* MakePlug(const InstanceInfo& info)
{
  static std::mutex sMutex;
  std::lock_guard<std::mutex> lock(sMutex);
  return new fenmoor::Kestrel(info);
}

} // namespace iplug
