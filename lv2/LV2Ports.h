#pragma once
// The port layout of one Kestrel LV2 plug-in: main inputs, side-chain inputs, outputs (each
// as wide as the plug-in: one channel for the mono plug-in, two for the stereo one), one
// control input per parameter, the latency output and the free-wheeling input. The
// adapter, the editor's UI and the Turtle generator all count ports through this.

#include <cstdint>

namespace iplug
{

struct LV2PortLayout
{
  int nChans = 2;
  int nParams = 0;

  uint32_t MainIn(int ch) const { return static_cast<uint32_t>(ch); }
  uint32_t SideChainIn(int ch) const { return static_cast<uint32_t>(nChans + ch); }
  uint32_t MainOut(int ch) const { return static_cast<uint32_t>(2 * nChans + ch); }
  uint32_t Param(int idx) const { return static_cast<uint32_t>(3 * nChans + idx); }
  uint32_t Latency() const { return static_cast<uint32_t>(3 * nChans + nParams); }
  uint32_t FreeWheel() const { return Latency() + 1; }
  uint32_t Count() const { return FreeWheel() + 1; }

  /** The parameter a port carries, or -1. */
  int ParamOfPort(uint32_t port) const
  {
    const int64_t idx = static_cast<int64_t>(port) - 3 * nChans;
    return idx >= 0 && idx < nParams ? static_cast<int>(idx) : -1;
  }
};

} // namespace iplug
