#pragma once
// Per-channel bookkeeping of the processor base.

#include <vector>

#include "IPlugConstants.h"

namespace iplug
{

/** Longest channel label, in characters. */
constexpr int kMaxChannelLabelLength = 32;

/** One input or output channel of the processor. */
struct IChannelData
{
  /** Set while the host supplies a buffer for this channel. */
  bool mConnected = false;
  /** This channel's slot in the pointer array handed to ProcessBlock. */
  sample** mData = nullptr;
  /** Host buffer of a 32-bit block: converted from (inputs) or into (outputs). */
  float* mIncomingData = nullptr;
  /** One block of 64-bit samples: converted host data, or silence for an unconnected input. */
  std::vector<sample> mScratchBuf;
  char mLabel[kMaxChannelLabelLength + 1] = {};
};

} // namespace iplug
