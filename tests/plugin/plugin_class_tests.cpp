// The plug-in class: configuration, parameter table, default preset, the engine's state after
// construction and its reaction to parameter changes.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EngineRig.h"

namespace kestrel::test
{
namespace
{

using fenmoor::Kestrel;
using iplug::IParam;

TEST(KestrelConfig, IdentityEditorAndLayouts)
{
  RecordingKestrel plug;
  EXPECT_STREQ(plug.GetPluginName(), "Kestrel");
  EXPECT_STREQ(plug.GetProductName(), "Kestrel");
  EXPECT_STREQ(plug.GetMfrName(), "Fenmoor Audio");
  // 4 × 65536 + 1 × 256 + 2 = 262402: major, minor and patch packed into 16, 8 and 8 bits, here
  // 4.1.2.
  EXPECT_EQ(plug.GetPluginVersion(false), 4 * 65536 + 1 * 256 + 2);
  EXPECT_EQ(plug.GetUniqueID(), 892417842);
  EXPECT_EQ(plug.GetMfrID(), iplug::MakeFourCC("Fnmr"));
  EXPECT_EQ(plug.GetLatency(), 0);
  EXPECT_FALSE(plug.DoesMIDIIn());
  EXPECT_FALSE(plug.DoesMIDIOut());
  EXPECT_EQ(plug.GetPlugType(), 0);
  EXPECT_TRUE(plug.HasUI());
  EXPECT_FALSE(plug.GetHostResizeEnabled());
  EXPECT_EQ(plug.GetEditorWidth(), 650);
  EXPECT_EQ(plug.GetEditorHeight(), 250);
  // The limits are the 650 × 250 editor scaled by about 1/3 (216 × 83, truncated) and by 3 (1950 ×
  // 750).
  EXPECT_EQ(plug.GetMinWidth(), 216);
  EXPECT_EQ(plug.GetMaxWidth(), 1950);
  EXPECT_EQ(plug.GetMinHeight(), 83);
  EXPECT_EQ(plug.GetMaxHeight(), 750);

  const std::string bundle = plug.GetBundleID();
  const std::string suffix = ".clap.kestrel";
  ASSERT_GT(bundle.size(), suffix.size());
  ASSERT_EQ(bundle.substr(bundle.size() - suffix.size()), suffix);
  // With a bundle ID of x.y.clap.kestrel the prefix is x.y and the app group must be
  // group.x.y.kestrel.
  const std::string prefix = bundle.substr(0, bundle.size() - suffix.size());
  EXPECT_EQ(std::string(plug.GetAppGroupID()), "group." + prefix + ".kestrel");

  // Mono or stereo main input, with no, mono or stereo side-chain.
  EXPECT_EQ(plug.NIOConfigs(), 6);
  // Bus 0 is the main input and bus 1 the side-chain, each up to two channels; two main widths
  // times three side-chain options give the six configurations.
  EXPECT_EQ(plug.MaxNChannelsForBus(iplug::kInput, 0), 2);
  EXPECT_EQ(plug.MaxNChannelsForBus(iplug::kInput, 1), 2);
  EXPECT_EQ(plug.MaxNBuses(iplug::kInput), 2);
}

// One expected parameter; offText and onText are null for numeric parameters, which then have no
// display texts, and otherwise are the texts for values 0 and 1 of a two-state enum.
struct ParamRow
{
  int index;
  const char* name;
  IParam::EParamType type;
  double defaultValue, min, max, step;
  const char* label;
  const char* offText;
  const char* onText;
  bool automatable;
};

// Ratio is stored negative, −20 to −1, and the engine uses its negation; Oversampling is the only
// row that cannot be automated.
const ParamRow kParamTable[] = {
  {fenmoor::kThreshold, "Threshold", IParam::kTypeDouble, 0, -60, 0, 0.1, "dB", nullptr, nullptr, true},
  {fenmoor::kRatio, "Ratio", IParam::kTypeDouble, -1, -20, -1, 0.1, ":1", nullptr, nullptr, true},
  {fenmoor::kGain, "Gain", IParam::kTypeDouble, 0, -20, 20, 0.1, "dB", nullptr, nullptr, true},
  {fenmoor::kSoftknee, "Softknee", IParam::kTypeEnum, 0, 0, 1, 1, "", "Off", "On", true},
  {fenmoor::kDetInput, "Det. Input", IParam::kTypeEnum, 0, 0, 1, 1, "", "Normal", "Sidechain", true},
  {fenmoor::kAutoMakeup, "Auto Makeup", IParam::kTypeEnum, 0, 0, 1, 1, "", "Off", "On", true},
  {fenmoor::kDetLevel, "Det. Level", IParam::kTypeEnum, 0, 0, 1, 1, "", "Peak", "RMS", true},
  {fenmoor::kDetSource, "Det. Source", IParam::kTypeEnum, 0, 0, 1, 1, "", "Feedforward", "Feedback", true},
  {fenmoor::kOversampling, "Oversampling", IParam::kTypeEnum, 0, 0, 1, 1, "", "Off", "On", false},
  {fenmoor::kMeter, "Meter", IParam::kTypeEnum, 0, 0, 1, 1, "", "Output", "Gain Red.", true},
};

TEST(KestrelParameters, TableOfTen)
{
  RecordingKestrel plug;
  // The table has ten rows, so every parameter is checked.
  ASSERT_EQ(plug.NParams(), 10);
  for (const ParamRow& row : kParamTable)
  {
    SCOPED_TRACE(row.name);
    const IParam* p = plug.GetParam(row.index);
    ASSERT_NE(p, nullptr);
    EXPECT_STREQ(p->GetName(), row.name);
    EXPECT_EQ(p->Type(), row.type);
    EXPECT_EQ(p->Unit(), IParam::kUnitCustom);
    EXPECT_EQ(p->GetShapeID(), 0);
    EXPECT_STREQ(p->GetGroup(), "");
    EXPECT_DOUBLE_EQ(p->GetDefault(), row.defaultValue);
    EXPECT_DOUBLE_EQ(p->Value(), row.defaultValue);
    EXPECT_DOUBLE_EQ(p->GetMin(), row.min);
    EXPECT_DOUBLE_EQ(p->GetMax(), row.max);
    EXPECT_DOUBLE_EQ(p->GetStep(), row.step);
    EXPECT_STREQ(p->GetCustomUnit(), row.label);
    EXPECT_EQ(p->GetCanAutomate(), row.automatable);
    if (row.offText)
    {
      ASSERT_EQ(p->NDisplayTexts(), 2);
      EXPECT_STREQ(p->GetDisplayText(0.0), row.offText);
      EXPECT_STREQ(p->GetDisplayText(1.0), row.onText);
    }
    else
      EXPECT_EQ(p->NDisplayTexts(), 0);
  }
}

TEST(KestrelParameters, RatioShowsItsNegativeValueWithOneDecimal)
{
  RecordingKestrel plug;
  std::string text;
  // GetDisplay gives the bare number with one decimal; GetDisplayWithLabel appends the label after
  // a space.
  plug.GetParam(fenmoor::kRatio)->GetDisplay(text);
  EXPECT_EQ(text, "-1.0");
  plug.GetParam(fenmoor::kRatio)->GetDisplayWithLabel(text);
  EXPECT_EQ(text, "-1.0 :1");
}

TEST(KestrelPresets, OnlyTheDefaultPresetIsInitialised)
{
  RecordingKestrel plug;
  // Of 30 slots only slot 0 holds data, an 80-byte chunk named "Empty"; the rest keep the
  // lowercase placeholder name.
  ASSERT_EQ(plug.NPresets(), 30);
  EXPECT_TRUE(plug.GetPreset(0)->mInitialized);
  EXPECT_STREQ(plug.GetPreset(0)->mName, "Empty");
  EXPECT_EQ(plug.GetPreset(0)->mChunk.Size(), 80);
  for (int i = 1; i < 30; ++i)
  {
    EXPECT_FALSE(plug.GetPreset(i)->mInitialized) << i;
    EXPECT_STREQ(plug.GetPreset(i)->mName, "empty") << i;
  }
}

TEST(KestrelEngine, FreshInstanceDoesNotCompress)
{
  RecordingKestrel plug;
  // Before any parameter is applied the engine is at unity: ratio 1, a 0 dB threshold and gain 1;
  // no oversampler exists, no latency has been reported (−1) and the meter delay line is empty.
  EXPECT_DOUBLE_EQ(plug.GetRatio(), 1.0);
  EXPECT_DOUBLE_EQ(plug.GetThresholdDb(), 0.0);
  EXPECT_DOUBLE_EQ(plug.GetOutputGain(), 1.0);
  EXPECT_DOUBLE_EQ(plug.GetDetectorCoef(), 0.0);
  EXPECT_FALSE(plug.IsOversamplingActive());
  EXPECT_FALSE(plug.IsTransitionPending());
  EXPECT_EQ(plug.GetOversampler(), nullptr);
  EXPECT_EQ(plug.GetReportedLatency(), -1);
  EXPECT_EQ(plug.GetMeterDelaySize(), 0);

  for (const auto* env : {&plug.GetLevelEnvelope(), &plug.GetMeterEnvelope()})
  {
    EXPECT_DOUBLE_EQ(env->getAttack(), 0.01);
    EXPECT_DOUBLE_EQ(env->getRelease(), 0.8);
    // Level and meter envelopes start with the same attack, release and sample rate.
    EXPECT_DOUBLE_EQ(env->getSampleRate(), 44100.0);
  }
}

TEST(KestrelEngine, AttackTimeTable)
{
  RecordingKestrel plug;
  // Index 0 is fixed at 1 s; the formula checked below would divide by zero there.
  EXPECT_DOUBLE_EQ(plug.GetAttackTime(0), 1.0);
  EXPECT_NEAR(plug.GetAttackTime(1), 0.69673, 1e-9);
  EXPECT_NEAR(plug.GetAttackTime(2), 0.196, 1e-3);
  EXPECT_NEAR(plug.GetAttackTime(10), 0.0149, 1e-4);
  EXPECT_NEAR(plug.GetAttackTime(119), 0.000733, 1e-6);
  for (int n = 1; n < 120; ++n)
  {
    const double dn = n;
    // For n = 1: 0.60755 + 0.08924 − 0.00006 = 0.69673 s; for n = 10: 0.0060755 + 0.008924 −
    // 0.00006 ≈ 0.0149 s.
    EXPECT_DOUBLE_EQ(plug.GetAttackTime(n), 0.60755 / (dn * dn) + 0.08924 / dn - 0.00006) << n;
    EXPECT_LT(plug.GetAttackTime(n), plug.GetAttackTime(n - 1)) << "faster with more overshoot, " << n;
  }
  // Under 1 ms from 91 dB of overshoot on.
  EXPECT_GE(plug.GetAttackTime(90), 0.001);
  // n = 90 gives 0.0000750 + 0.0009916 − 0.00006 ≈ 0.001007 s, n = 91 gives 0.0000734 + 0.0009807
  // − 0.00006 ≈ 0.000994 s.
  EXPECT_LT(plug.GetAttackTime(91), 0.001);
}

TEST(KestrelEngine, ParameterChangesUpdateTheEngine)
{
  EngineRig rig;
  rig.Activate(48000.0);
  RecordingKestrel& plug = *rig.plug;

  rig.Set(fenmoor::kThreshold, -20.0);
  rig.Set(fenmoor::kRatio, -4.0);
  EXPECT_DOUBLE_EQ(plug.GetThresholdDb(), -20.0);
  // The parameter's −4 becomes a 4:1 ratio.
  EXPECT_DOUBLE_EQ(plug.GetRatio(), 4.0);
  EXPECT_DOUBLE_EQ(plug.GetOutputGain(), 1.0) << "no make-up while Auto Makeup is off";

  rig.Set(fenmoor::kAutoMakeup, 1.0);
  // At −20 dB and 4:1 the make-up is 0.5 × (20 − 20/3) ≈ 6.667 dB, which is the whole output gain
  // while Gain is 0 dB.
  EXPECT_NEAR(plug.CalculateMakeupGain(), 0.5 * (20.0 - 20.0 / 3.0), 1e-12);
  EXPECT_NEAR(20.0 * std::log10(plug.GetOutputGain()), 6.6667, 1e-4);

  rig.Set(fenmoor::kGain, 3.0);
  // Gain adds its 3 dB on top: 6.667 + 3 = 9.667 dB.
  EXPECT_NEAR(20.0 * std::log10(plug.GetOutputGain()), 9.6667, 1e-4);

  for (double r : {-2.0, -1.5, -1.0})
  {
    rig.Set(fenmoor::kRatio, r);
    // At ratios 2, 1.5 and 1 the make-up is 0 dB.
    EXPECT_DOUBLE_EQ(plug.CalculateMakeupGain(), 0.0) << "ratio " << -r;
  }
  rig.Set(fenmoor::kAutoMakeup, 0.0);
  // With Auto Makeup off only the 3 dB from Gain remains.
  EXPECT_NEAR(20.0 * std::log10(plug.GetOutputGain()), 3.0, 1e-12);

  // Peak: practically no smoothing; RMS: a 50 ms one-pole.
  EXPECT_DOUBLE_EQ(plug.GetDetectorCoef(), std::exp(-400000.0 / 48000.0));
  rig.Set(fenmoor::kDetLevel, 1.0);
  // RMS mode: exp(−1 / 2400), a time constant of 2400 samples, which is 50 ms at 48 kHz.
  EXPECT_DOUBLE_EQ(plug.GetDetectorCoef(), std::exp(-1000.0 / (48000.0 * 50.0)));

  rig.Set(fenmoor::kMeter, 1.0);
  // Gain Red. mode gives the meter envelope a 0.01 release and Output mode 0.6, both unlike the
  // 0.8 of a fresh instance.
  EXPECT_DOUBLE_EQ(plug.GetMeterEnvelope().getRelease(), 0.01);
  rig.Set(fenmoor::kMeter, 0.0);
  EXPECT_DOUBLE_EQ(plug.GetMeterEnvelope().getRelease(), 0.6);

  // Parameters the engine does not know are ignored.
  plug.OnParamChange(10);
  plug.OnParamChange(-1);
}

} // namespace
} // namespace kestrel::test
