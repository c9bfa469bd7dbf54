#pragma once
// IPreset: one preset slot — whether it holds a preset, its name and its saved state.

#include "IPlugByteChunk.h"
#include "IPlugUtilities.h"

namespace iplug
{

struct IPreset
{
  static constexpr int kNameSize = 256;

  bool mInitialized = false;
  char mName[kNameSize] = "empty";
  IByteChunk mChunk;

  void SetName(const char* name) { CopyText(mName, name); }
};

} // namespace iplug
