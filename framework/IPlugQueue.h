#pragma once
// Lock-free single-producer single-consumer queue of fixed capacity.

#include <atomic>
#include <cstddef>
#include <memory>

namespace iplug
{

/**
 * Holds up to N items in N + 1 slots. The write index belongs to the producer and the
 * read index to the consumer; a push into a full queue drops the new item. Nothing is
 * allocated after construction, so both ends may run on the audio thread.
 */
template <typename T>
class IPlugQueue final
{
public:
  explicit IPlugQueue(int capacity)
  : mSize(static_cast<size_t>(capacity < 0 ? 0 : capacity) + 1)
  , mData(new T[mSize])
  {}

  IPlugQueue(const IPlugQueue&) = delete;
  IPlugQueue& operator=(const IPlugQueue&) = delete;

  /** Producer side. Returns false (and drops item) when the queue is full. */
  bool Push(const T& item)
  {
    const size_t write = mWriteIndex.load(std::memory_order_relaxed);
    const size_t next = Increment(write);
    if (next == mReadIndex.load(std::memory_order_acquire))
      return false;
    mData[write] = item;
    mWriteIndex.store(next, std::memory_order_release);
    return true;
  }

  /** Consumer side. Returns false when the queue is empty. */
  bool Pop(T& item)
  {
    const size_t read = mReadIndex.load(std::memory_order_relaxed);
    if (read == mWriteIndex.load(std::memory_order_acquire))
      return false;
    item = mData[read];
    mReadIndex.store(Increment(read), std::memory_order_release);
    return true;
  }

  /** Items waiting; exact only when called from one of the two ends. */
  size_t ElementsAvailable() const
  {
    const size_t write = mWriteIndex.load(std::memory_order_acquire);
    const size_t read = mReadIndex.load(std::memory_order_acquire);
    return (write + mSize - read) % mSize;
  }

  /** Number of items the queue can hold. */
  size_t Capacity() const { return mSize - 1; }

private:
  size_t Increment(size_t index) const { return index + 1 == mSize ? 0 : index + 1; }

  const size_t mSize;
  std::unique_ptr<T[]> mData;
  alignas(64) std::atomic<size_t> mWriteIndex{0};
  alignas(64) std::atomic<size_t> mReadIndex{0};
};

} // namespace iplug
