#pragma once
// Constants and enumerations shared by every layer of the plug-in framework.

#include <cstdint>

namespace iplug
{
using sample = double;

/** Which API the plug-in object is serving. */
enum EAPI : int32_t
{
  kAPIVST2 = 0,
  kAPIVST3 = 1,
  kAPIAU = 2,
  kAPIAUv3 = 3,
  kAPIAAX = 4,
  kAPIAPP = 5,
  kAPIWAM = 6,
  kAPIWEB = 7,
  kAPICLAP = 8,
  kAPILV2 = 9
};

/** Who changed a parameter. */
enum EParamSource : int32_t
{
  kReset = 0,
  kHost = 1,
  kPresetRecall = 2,
  kUI = 3,
  kDelegate = 4,
  kRecompile = 5,
  kUnknown = 6
};

/** Direction of a bus or channel. */
enum ERoute : int32_t
{
  kInput = 0,
  kOutput = 1
};

/** Channel count standing for "any number of channels" in a channel I/O string. */
constexpr int kWildcardChannels = -64;

/** Tail length that stands for an infinite tail. */
constexpr int kTailInfinite = 2147483647;

/** Control tag meaning "no tag". */
constexpr int kNoTag = -1;

/** Capacity of the parameter queues between host, processor and editor. */
constexpr int kParamQueueSize = 512;
/** Capacity of the MIDI queues between editor and processor. */
constexpr int kMidiQueueSize = 32;
/** Capacity of the SysEx queues between editor and processor. */
constexpr int kSysExQueueSize = 4;
/** Largest SysEx message a SysExData record can carry. */
constexpr int kMaxSysExDataSize = 512;
/** Interval of the API base's main-thread timer. */
constexpr int kIdleTimerMs = 20;

} // namespace iplug
