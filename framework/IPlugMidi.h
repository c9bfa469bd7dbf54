#pragma once
// Small records that travel between host, processor and editor.

#include <cstdint>
#include <cstring>

#include "IPlugConstants.h"

namespace iplug
{

/** One short MIDI message with its sample offset in the block (8 bytes). */
struct IMidiMsg
{
  int32_t mOffset = 0;
  uint8_t mStatus = 0;
  uint8_t mData1 = 0;
  uint8_t mData2 = 0;

  IMidiMsg() = default;
  IMidiMsg(int offset, uint8_t status, uint8_t data1, uint8_t data2)
  : mOffset(offset), mStatus(status), mData1(data1), mData2(data2) {}

  /** Status nibble, e.g. 0x90 for note on. */
  int StatusMsg() const { return mStatus >> 4; }
  int Channel() const { return mStatus & 0x0F; }
};
static_assert(sizeof(IMidiMsg) == 8);

/** A SysEx message that refers to its bytes without owning them. */
struct ISysEx
{
  int32_t mOffset = 0;
  const uint8_t* mData = nullptr;
  int32_t mSize = 0;

  ISysEx() = default;
  ISysEx(int offset, const uint8_t* data, int size) : mOffset(offset), mData(data), mSize(size) {}
};

/** One SysEx message; longer messages than kMaxSysExDataSize do not fit. */
struct SysExData
{
  int32_t mOffset = 0;
  int32_t mSize = 0;
  uint8_t mData[kMaxSysExDataSize] = {};

  SysExData() = default;

  /** Copies at most kMaxSysExDataSize bytes of data (zeros when data is null). */
  SysExData(int offset, int size, const void* data)
  : mOffset(offset)
  {
    mSize = size < 0 ? 0 : (size > kMaxSysExDataSize ? kMaxSysExDataSize : size);
    if (data && mSize > 0)
      std::memcpy(mData, data, static_cast<size_t>(mSize));
  }
};

/** A parameter index with its plain (not normalised) value. */
struct ParamTuple
{
  int32_t idx = -1;
  double value = 0.0;

  ParamTuple() = default;
  ParamTuple(int index, double v) : idx(index), value(v) {}
};

} // namespace iplug
