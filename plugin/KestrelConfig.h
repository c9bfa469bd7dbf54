/*
 * Declares the parameter indices and fills one iplug::Config with the plugin's fixed build
 * settings: parameter and preset counts, channel layouts, names, identifiers, window size limits
 * and bundle identifiers.
 */
#pragma once
// Kestrel's build-time configuration.

#include "IPlugConfig.h"

namespace fenmoor
{

enum EKestrelParams
{
  kThreshold = 0,
  kRatio,
  kGain,
  kSoftknee,
  kDetInput,
  kAutoMakeup,
  kDetLevel,
  kDetSource,
  kOversampling,
  kMeter,
  // Must stay last, because its value counts the entries above it and becomes config.nParams.
  kNumParams
};

constexpr int kNumPresets = 30;

inline iplug::Config MakeKestrelConfig()
{
  iplug::Config config;
  config.nParams = kNumParams;
  config.nPresets = kNumPresets;
  config.channelIOStr = "1-1 1.1-1 1.2-1 2-2 2.1-2 2.2-2";
  config.pluginName = "Kestrel";
  config.productName = "Kestrel";
  config.mfrName = "Fenmoor Audio";
  // Packs the version one byte per part: major from bit 16, minor in bits 8–15, patch in bits 0–7,
  // so 4, 1, 2 gives 0x040102.
  config.vendorVersion = (4 << 16) | (1 << 8) | 2;
  config.uniqueID = 892417842;
  config.mfrID = iplug::MakeFourCC("Fnmr");
  config.latency = 0;
  config.plugDoesMidiIn = false;
  config.plugDoesMidiOut = false;
  config.plugDoesMPE = false;
  config.plugDoesChunks = false;
  config.plugType = 0;
  config.plugHasUI = true;
  config.plugWidth = 650;
  config.plugHeight = 250;
  config.plugHostResize = false;
  config.plugMinWidth = 216;
  config.plugMaxWidth = 1950;
  config.plugMinHeight = 83;
  config.plugMaxHeight = 750;
  config.bundleID = "audio.fenmoor.clap.kestrel";
  config.appGroupID = "group.audio.fenmoor.kestrel";
  return config;
}

} // namespace fenmoor
