// The single-producer single-consumer queue for each record kind, and the time-sorted
// queue of messages towards the host.

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "AllocationCounter.h"
#include "IPlugMidi.h"
#include "IPlugMidiQueue.h"
#include "IPlugQueue.h"

using namespace iplug;

namespace
{

// Each record kind carries a sequence number and content derived from it, so the consumer
// can check order and content.
template <class T>
struct Record;

template <>
struct Record<ParamTuple>
{
  // The value is computed as seq * 0.5 in both Make and Intact, so exact equality holds. For
  // example, seq 7 gives index 7 and value 3.5.
  static ParamTuple Make(uint32_t seq) { return ParamTuple(static_cast<int>(seq), seq * 0.5); }
  static uint32_t Seq(const ParamTuple& r) { return static_cast<uint32_t>(r.idx); }
  static bool Intact(const ParamTuple& r) { return r.value == Seq(r) * 0.5; }
};

template <>
struct Record<IMidiMsg>
{
  // The full sequence goes in the offset, and its three low bytes are spread over status, data1
  // and data2. For example, 0x012345 gives status 0x45, data1 0x23 and data2 0x01.
  static IMidiMsg Make(uint32_t seq)
  {
    return IMidiMsg(static_cast<int>(seq), static_cast<uint8_t>(seq), static_cast<uint8_t>(seq >> 8),
                    static_cast<uint8_t>(seq >> 16));
  }
  static uint32_t Seq(const IMidiMsg& r) { return static_cast<uint32_t>(r.mOffset); }
  // Only the low 24 bits are checked in the data bytes. The offset alone carries the whole
  // sequence that order checks use.
  static bool Intact(const IMidiMsg& r)
  {
    const uint32_t s = Seq(r);
    return r.mStatus == static_cast<uint8_t>(s) && r.mData1 == static_cast<uint8_t>(s >> 8) &&
           r.mData2 == static_cast<uint8_t>(s >> 16);
  }
};

template <>
struct Record<SysExData>
{
  // Only every 64th byte and the last byte are written, so a copy that moves just part of the
  // large buffer fails Intact without the test filling the whole array.
  static SysExData Make(uint32_t seq)
  {
    SysExData r;
    r.mOffset = static_cast<int>(seq);
    // The size runs from 0 to 512. For example, seq 600 gives 600 % 513 = 87.
    r.mSize = static_cast<int>(seq % 513);
    for (int i = 0; i < kMaxSysExDataSize; i += 64)
      r.mData[i] = static_cast<uint8_t>(seq + static_cast<uint32_t>(i));
    // The last byte gets its own check value because the stride-64 loop need not reach the final
    // index.
    r.mData[kMaxSysExDataSize - 1] = static_cast<uint8_t>(seq * 7);
    return r;
  }
  static uint32_t Seq(const SysExData& r) { return static_cast<uint32_t>(r.mOffset); }
  static bool Intact(const SysExData& r)
  {
    const uint32_t s = Seq(r);
    // Both the size and the last byte must match before the sampled bytes are compared. Any
    // mismatch returns false at once.
    if (r.mSize != static_cast<int>(s % 513) || r.mData[kMaxSysExDataSize - 1] != static_cast<uint8_t>(s * 7))
      return false;
    for (int i = 0; i < kMaxSysExDataSize; i += 64)
    {
      if (r.mData[i] != static_cast<uint8_t>(s + static_cast<uint32_t>(i)))
        return false;
    }
    return true;
  }
};

template <class T>
int CapacityOf();
template <>
int CapacityOf<ParamTuple>() { return kParamQueueSize; }
template <>
int CapacityOf<IMidiMsg>() { return kMidiQueueSize; }
template <>
int CapacityOf<SysExData>() { return kSysExQueueSize; }

} // namespace

template <class T>
class SpscQueue : public ::testing::Test {};
using RecordKinds = ::testing::Types<ParamTuple, IMidiMsg, SysExData>;
// Every TYPED_TEST below runs once for each of the three record kinds in RecordKinds.
TYPED_TEST_SUITE(SpscQueue, RecordKinds);

TYPED_TEST(SpscQueue, HoldsExactlyItsCapacityAndDropsOnlyWhenFull)
{
  // CapacityOf gives the size each record kind gets in the framework, so the queue under test has
  // that exact size and the later equality with Capacity() checks that no slot is lost or added.
  const int n = CapacityOf<TypeParam>();
  IPlugQueue<TypeParam> q(n);
  EXPECT_EQ(q.Capacity(), static_cast<size_t>(n));

  // The counter starts after construction, so only Push, Pop and ElementsAvailable are measured.
  // The final check expects none of them to allocate.
  kestrel::test::AllocationCounter allocations;
  TypeParam out;
  // A fresh queue must refuse Pop and leave out untouched in meaning.
  EXPECT_FALSE(q.Pop(out));
  // Wrap the indices around several times.
  for (int round = 0; round < 3; ++round)
  {
    // Three full fill-and-drain rounds move the read and write positions past the end of the
    // storage more than once.
    for (int i = 0; i < n; ++i)
      ASSERT_TRUE(q.Push(Record<TypeParam>::Make(static_cast<uint32_t>(i))));
    EXPECT_EQ(q.ElementsAvailable(), static_cast<size_t>(n));
    // A push into a full queue is refused. Seq 999 must never come out, which the 1..n checks that
    // follow confirm.
    EXPECT_FALSE(q.Push(Record<TypeParam>::Make(999)));
    ASSERT_TRUE(q.Pop(out));
    EXPECT_EQ(Record<TypeParam>::Seq(out), 0u);
    // Popping one item frees exactly one slot, so pushing seq n now succeeds and the queue holds
    // 1..n in order.
    EXPECT_TRUE(q.Push(Record<TypeParam>::Make(static_cast<uint32_t>(n))));
    for (int i = 1; i <= n; ++i)
    {
      ASSERT_TRUE(q.Pop(out));
      EXPECT_EQ(Record<TypeParam>::Seq(out), static_cast<uint32_t>(i));
      EXPECT_TRUE(Record<TypeParam>::Intact(out));
    }
    EXPECT_EQ(q.ElementsAvailable(), 0u);
  }
  EXPECT_EQ(allocations.count(), 0);
}

// One producer and one consumer thread, a million items. With retries every item arrives in
// order; without, the consumer sees a strictly rising subsequence and every missing item is
// one the producer saw refused.
TYPED_TEST(SpscQueue, OneProducerOneConsumerStress)
{
  constexpr uint32_t kItems = 1000000;
  for (const bool retry : {true, false})
  {
    SCOPED_TRACE(retry ? "retry when full" : "drop when full");
    IPlugQueue<TypeParam> q(CapacityOf<TypeParam>());
    std::atomic<bool> producerDone{false};
    // Only the producer writes refused. It is read after join, which orders the write before the
    // read.
    uint64_t refused = 0;

    std::thread producer([&] {
      for (uint32_t seq = 0; seq < kItems; ++seq)
      {
        const TypeParam item = Record<TypeParam>::Make(seq);
        // In drop mode each refused item is counted once and abandoned. In retry mode the count is
        // of failed attempts and plays no part in the checks.
        while (!q.Push(item))
        {
          ++refused;
          if (!retry)
            break;
          std::this_thread::yield();
        }
      }
      // This release store pairs with the acquire load in the consumer, so every push before it is
      // visible once the flag reads true.
      producerDone.store(true, std::memory_order_release);
    });

    uint64_t received = 0;
    uint64_t broken = 0;
    uint64_t outOfOrder = 0;
    // Starting at -1 lets seq 0 pass both the exact-successor and the strictly-rising checks.
    int64_t last = -1;
    TypeParam item;
    for (;;)
    {
      if (q.Pop(item))
      {
        const int64_t seq = Record<TypeParam>::Seq(item);
        // Retry mode demands each sequence be exactly the previous plus one. Drop mode only
        // demands that it rise.
        if (retry ? seq != last + 1 : seq <= last)
          ++outOfOrder;
        if (!Record<TypeParam>::Intact(item))
          ++broken;
        last = seq;
        ++received;
      }
      else if (producerDone.load(std::memory_order_acquire))
      {
        // The producer sets the flag after its last push, so a Pop that still finds nothing after
        // the acquire load proves the queue is drained. Without this second try, an item pushed
        // between the empty Pop and the flag check would be missed.
        if (!q.Pop(item))
          break;
        // An item published just before the flag: handle it like the others.
        const int64_t seq = Record<TypeParam>::Seq(item);
        if (retry ? seq != last + 1 : seq <= last)
          ++outOfOrder;
        if (!Record<TypeParam>::Intact(item))
          ++broken;
        last = seq;
        ++received;
      }
      else
      {
        std::this_thread::yield();
      }
    }
    producer.join();

    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(broken, 0u);
    // In drop mode each missing item was refused exactly once, so received plus refused must equal
    // the item count.
    if (retry)
      EXPECT_EQ(received, kItems);
    else
      EXPECT_EQ(received + refused, kItems);
  }
}

// ---------------------------------------------------------------------------------------
// IMidiQueueBase

namespace
{
// Drain reads each head with Peek and discards it with Remove until Empty. It returns offsets in
// removal order and optionally collects data1 values as tags.
std::vector<int> Drain(IMidiQueueBase<IMidiMsg>& q, std::vector<int>* tags = nullptr)
{
  std::vector<int> offsets;
  while (!q.Empty())
  {
    offsets.push_back(q.Peek().mOffset);
    if (tags)
      tags->push_back(q.Peek().mData1);
    q.Remove();
  }
  return offsets;
}
} // namespace

TEST(MidiQueue, KeepsMessagesSortedAndEqualOffsetsInArrivalOrder)
{
  IMidiQueueBase<IMidiMsg> q(16);
  // data1 carries the arrival index. Sorting gives offset 0 from message 4 and offset 1 from
  // message 1, then offset 3 from messages 3 and 6, then offset 5 from messages 0, 2 and 5. That
  // matches the expected tags.
  const int offsets[] = {5, 1, 5, 3, 0, 5, 3};
  for (int i = 0; i < 7; ++i)
    ASSERT_TRUE(q.Add(IMidiMsg(offsets[i], 0x90, static_cast<uint8_t>(i), 1)));
  EXPECT_EQ(q.ToDo(), 7);
  std::vector<int> tags;
  EXPECT_EQ(Drain(q, &tags), (std::vector<int>{0, 1, 3, 3, 5, 5, 5}));
  EXPECT_EQ(tags, (std::vector<int>{4, 1, 3, 6, 0, 2, 5}));
  // The extra Remove on an empty queue must not disturb the state, which the Empty check confirms.
  q.Remove(); // removing from an empty queue does nothing
  EXPECT_TRUE(q.Empty());
}

TEST(MidiQueue, FlushMovesTheRestIntoTheNextBlock)
{
  IMidiQueueBase<SysExData> q(8);
  // Each message has size 0 and null data. Only the offset matters here.
  q.Add(SysExData(10, 0, nullptr));
  q.Add(SysExData(70, 0, nullptr));
  q.Add(SysExData(200, 0, nullptr));
  // Send what falls into a 64-frame block, then flush.
  while (!q.Empty() && q.Peek().mOffset < 64)
    q.Remove();
  // Flush subtracts the block length from every remaining offset, turning 70 into 6 and 200 into
  // 136. Offset 10 was already removed.
  q.Flush(64);
  ASSERT_EQ(q.ToDo(), 2);
  EXPECT_EQ(q.Peek().mOffset, 6);
  q.Remove();
  EXPECT_EQ(q.Peek().mOffset, 136);
}

TEST(MidiQueue, CompactsBeforeGrowingAndAllocatesOnlyToGrow)
{
  IMidiQueueBase<IMidiMsg> q(4);
  kestrel::test::AllocationCounter allocations;
  for (int i = 0; i < 4; ++i)
    q.Add(IMidiMsg(i, 0x80, 0, 0));
  q.Remove();
  q.Remove();
  // Two removes left two free slots before the live messages. The fifth and sixth adds reuse them
  // by moving the contents, so the size stays 4 and nothing is allocated.
  q.Add(IMidiMsg(9, 0x80, 0, 0)); // full at the back, room at the front: compaction
  // A smaller offset added later is still placed in sorted position: 1 ends up ahead of 2, 3 and
  // 9.
  q.Add(IMidiMsg(1, 0x80, 0, 0));
  EXPECT_EQ(q.GetSize(), 4);
  EXPECT_EQ(allocations.count(), 0);

  // With four live messages and no free slots left, the next add must grow the storage. That is
  // the only step expected to allocate.
  q.Add(IMidiMsg(4, 0x80, 0, 0)); // really full: grows by 512
  EXPECT_GT(allocations.count(), 0);
  EXPECT_EQ(q.GetSize(), 4 + 512);
  EXPECT_EQ(Drain(q), (std::vector<int>{1, 2, 3, 4, 9}));
}

TEST(MidiQueue, ResizeKeepsQueuedMessagesAndRefusesTooLittleRoom)
{
  IMidiQueueBase<IMidiMsg> q(8);
  for (int i = 0; i < 6; ++i)
    q.Add(IMidiMsg(i, 0x80, 0, 0));
  q.Remove();
  // Resize refuses any size below the five queued messages and returns the unchanged size, 8. A
  // size of exactly 5 is accepted. Sizes of -1 and above kMaxSize are refused and leave 5.
  EXPECT_EQ(q.Resize(4), 8);
  EXPECT_EQ(q.Resize(5), 5);
  EXPECT_EQ(q.Resize(-1), 5);
  EXPECT_EQ(q.Resize(IMidiQueueBase<IMidiMsg>::kMaxSize + 1), 5);
  // The messages survive the shrink in order. Offset 0 is gone because of the earlier Remove.
  EXPECT_EQ(Drain(q), (std::vector<int>{1, 2, 3, 4, 5}));
}
