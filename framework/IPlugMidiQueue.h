#pragma once
// IMidiQueueBase: a queue of time-stamped messages (IMidiMsg, SysExData) kept sorted by
// sample offset, for messages the plug-in sends towards the host during a block.
//
// Used by one thread at a time (the audio thread). It allocates only when it must grow.

#include <algorithm>
#include <memory>
#include <new>

namespace iplug
{

template <class T>
class IMidiQueueBase
{
public:
  /** Room is added in steps of this many messages. */
  static constexpr int kGrowthStep = 512;
  /** The queue never grows beyond this many messages; further ones are dropped. */
  static constexpr int kMaxSize = 1 << 16;

  explicit IMidiQueueBase(int size = kGrowthStep)
  {
    Resize(size);
  }

  IMidiQueueBase(const IMidiQueueBase&) = delete;
  IMidiQueueBase& operator=(const IMidiQueueBase&) = delete;

  /**
   * Inserts msg after every queued message whose offset is not greater than its own. When
   * the storage is full, unsent messages are first moved to the front; only when that
   * frees nothing does it grow by kGrowthStep. Returns false (msg dropped) when it cannot
   * grow.
   */
  bool Add(const T& msg)
  {
    if (mBack >= mSize)
    {
      if (mFront > 0)
        Compact();
      else if (Resize(mSize + kGrowthStep) <= mBack)
        return false;
    }

    int i = mBack;
    while (i > mFront && mBuf[i - 1].mOffset > msg.mOffset)
    {
      mBuf[i] = mBuf[i - 1];
      --i;
    }
    mBuf[i] = msg;
    ++mBack;
    return true;
  }

  /** Removes the earliest message. */
  void Remove()
  {
    if (mFront < mBack)
      ++mFront;
    if (mFront == mBack)
      mFront = mBack = 0;
  }

  /** Moves every queued message back in time by nFrames (call after sending a block). */
  void Flush(int nFrames)
  {
    for (int i = mFront; i < mBack; ++i)
      mBuf[i].mOffset -= nFrames;
  }

  void Clear() { mFront = mBack = 0; }

  /**
   * Sets the room for messages, keeping the queued ones (never less room than they need).
   * Returns the new room; unchanged when memory ran out or size exceeds kMaxSize.
   */
  int Resize(int size)
  {
    const int needed = std::max(ToDo(), 0);
    if (size < needed || size > kMaxSize)
      return mSize;
    if (size == mSize)
      return mSize;

    std::unique_ptr<T[]> buf(new (std::nothrow) T[static_cast<size_t>(std::max(size, 1))]);
    if (!buf)
      return mSize;
    std::copy(mBuf.get() + mFront, mBuf.get() + mBack, buf.get());
    mBuf = std::move(buf);
    mBack -= mFront;
    mFront = 0;
    mSize = size;
    return mSize;
  }

  /** Number of queued messages. */
  int ToDo() const { return mBack - mFront; }
  bool Empty() const { return mBack == mFront; }
  int GetSize() const { return mSize; }

  /** The earliest message; only valid when !Empty(). */
  T& Peek() { return mBuf[mFront]; }
  const T& Peek() const { return mBuf[mFront]; }

private:
  void Compact()
  {
    std::copy(mBuf.get() + mFront, mBuf.get() + mBack, mBuf.get());
    mBack -= mFront;
    mFront = 0;
  }

  std::unique_ptr<T[]> mBuf;
  int mSize = 0;
  int mFront = 0;
  int mBack = 0;
};

} // namespace iplug
