// Kestrel: the meters. One pair of values per processed block travels from the audio thread
// to the editor's two meters: through a short delay line while oversampling (so the needles
// move with the delayed audio), then through one lock-free queue per meter, which OnIdle
// drains on the main thread.

#include <algorithm>

#include "Kestrel.h"

namespace fenmoor
{

void Kestrel::InitMeterDelayBuffer()
{
  const int blockSize = GetBlockSize();
  const int blocksOfLatency = oversamplerLatency / std::max(1, blockSize);
  const size_t size = static_cast<size_t>(blocksOfLatency < 1 ? 4 : blocksOfLatency + 4);

  // A host reset of an active instance runs on the audio thread; its size is the one the
  // activation chose (latency and block size only change at activation).
  if (!isActive() || meterDelay.size() < size)
    meterDelay.assign(size, MeterDelayEntry{});
  else
    std::fill(meterDelay.begin(), meterDelay.end(), MeterDelayEntry{});
  meterDelayWrite = 0;

  const bool oversampled = oversamplingActive && CanOversample();
  meterDelayEntries = oversampled && oversamplerLatency > 0 && blockSize > 0 ? oversamplerLatency / blockSize + 1 : 0;
  meterDelayEntries = std::min(meterDelayEntries, static_cast<int>(meterDelay.size()) - 1);
}

void Kestrel::PushDelayedMeterValues(double inputLevel, double secondValue)
{
  if (meterDelay.empty())
  {
    // No reset yet: nothing to delay by.
    SendMeterValue(inputMeterSender, kInputMeterTag, inputLevel);
    SendMeterValue(outputMeterSender, kOutputMeterTag, secondValue);
    return;
  }

  const int size = static_cast<int>(meterDelay.size());
  meterDelay[static_cast<size_t>(meterDelayWrite)] = {inputLevel, secondValue};
  int read = meterDelayWrite;
  if (meterDelayEntries > 0)
  {
    read = meterDelayWrite - meterDelayEntries;
    if (read < 0)
      read += size;
  }
  const MeterDelayEntry& due = meterDelay[static_cast<size_t>(read)];
  SendMeterValue(inputMeterSender, kInputMeterTag, due.inputLevel);
  SendMeterValue(outputMeterSender, kOutputMeterTag, due.secondValue);
  meterDelayWrite = (meterDelayWrite + 1) % size;
}

void Kestrel::SendMeterValue(MeterSender& sender, int tag, double value)
{
  MeterData data(tag, 1, 0);
  data.vals[0][0] = static_cast<float>(value);
  sender.PushData(data); // a full queue drops the record: the meter misses one update
}

void Kestrel::OnIdle()
{
  if (latencyChangePending.exchange(false, std::memory_order_acquire))
  {
    const int latency = pendingLatency.load(std::memory_order_relaxed);
    if (latency != reportedLatency.load(std::memory_order_relaxed))
    {
      SetLatency(latency);
      reportedLatency.store(latency, std::memory_order_relaxed);
    }
  }

  inputMeterSender.TransmitData(*this);
  outputMeterSender.TransmitData(*this);
}

} // namespace fenmoor
