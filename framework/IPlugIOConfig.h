#pragma once
// Bus layouts a plug-in accepts, parsed from its channel I/O string ("1-1 1.2-1 2-2" ...).

#include <vector>

#include "IPlugConstants.h"

namespace iplug
{

/** One bus: its direction and channel count (kWildcardChannels = any number). */
struct IBusInfo
{
  ERoute mDirection = kInput;
  int mNChans = 0;

  IBusInfo() = default;
  IBusInfo(ERoute direction, int nChans) : mDirection(direction), mNChans(nChans) {}

  bool IsWildcard() const { return mNChans == kWildcardChannels; }
};

/** One allowed layout: the input buses and the output buses, each in bus order. */
struct IOConfig
{
  std::vector<IBusInfo> mBuses[2]; // indexed by ERoute

  void AddBusInfo(ERoute direction, int nChans) { Buses(direction).emplace_back(direction, nChans); }

  int NBuses(ERoute direction) const { return static_cast<int>(Buses(direction).size()); }

  /** The bus record, or null when there is no such bus. */
  const IBusInfo* GetBusInfo(ERoute direction, int busIdx) const
  {
    const auto& buses = Buses(direction);
    if (busIdx < 0 || busIdx >= static_cast<int>(buses.size()))
      return nullptr;
    return &buses[static_cast<size_t>(busIdx)];
  }

  /** Channel count of a bus, 0 when there is no such bus. */
  int NChansOnBusSAFE(ERoute direction, int busIdx) const
  {
    const IBusInfo* bus = GetBusInfo(direction, busIdx);
    return bus ? bus->mNChans : 0;
  }

  /** Sum of the channel counts of one direction (a wildcard bus counts as kWildcardChannels). */
  int GetTotalNChannels(ERoute direction) const
  {
    int total = 0;
    for (const IBusInfo& bus : Buses(direction))
      total += bus.mNChans;
    return total;
  }

  bool ContainsWildcard(ERoute direction) const
  {
    for (const IBusInfo& bus : Buses(direction))
    {
      if (bus.IsWildcard())
        return true;
    }
    return false;
  }

private:
  std::vector<IBusInfo>& Buses(ERoute direction) { return mBuses[direction == kOutput ? 1 : 0]; }
  const std::vector<IBusInfo>& Buses(ERoute direction) const { return mBuses[direction == kOutput ? 1 : 0]; }
};

} // namespace iplug
