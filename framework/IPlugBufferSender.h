#pragma once
// Senders: fixed-size records travelling from the audio thread to the editor's controls.
//
// A sender owns one lock-free single-producer single-consumer queue of records. The audio
// thread pushes (PushData); the main thread drains the queue on its idle timer and hands each
// record to the editor delegate (TransmitData), which forwards it to the control with the
// record's tag. A push into a full queue drops the new record, so the audio thread never waits.

#include <array>

#include "IPlugConstants.h"
#include "IPlugEditorDelegate.h"
#include "IPlugQueue.h"

namespace iplug
{

/** One record: the control it is meant for, which of its channels it carries, and one value
 *  of type T per channel. Plain data, copied by value through the queue. */
template <int MAXNC = 1, typename T = float>
struct ISenderData
{
  int ctrlTag = kNoTag;
  int nChans = MAXNC;
  int chanOffset = 0;
  std::array<T, MAXNC> vals{};

  ISenderData() = default;
  ISenderData(int tag, int channels, int offset)
  : ctrlTag(tag)
  , nChans(channels)
  , chanOffset(offset)
  {}
};

/** Queue of up to QUEUE_SIZE records of MAXNC channels. */
template <int MAXNC = 1, int QUEUE_SIZE = 64, typename T = float>
class ISender
{
public:
  using Data = ISenderData<MAXNC, T>;
  /** Message tag of a record handed to SendControlMsgFromDelegate. */
  static constexpr int kUpdateMessage = 0;

  ISender() = default;
  virtual ~ISender() = default;

  ISender(const ISender&) = delete;
  ISender& operator=(const ISender&) = delete;

  /** Audio thread. False (and the record dropped) when the queue is full. */
  bool PushData(const Data& data) { return mQueue.Push(data); }

  /** Main thread. Hands every waiting record, oldest first, to the delegate's
   *  SendControlMsgFromDelegate(record's tag, kUpdateMessage, sizeof(Data), record) after
   *  PrepareDataForUI. Returns the number of records delivered. */
  int TransmitData(IEditorDelegate& delegate)
  {
    int delivered = 0;
    Data data;
    while (mQueue.Pop(data))
    {
      PrepareDataForUI(data);
      delegate.SendControlMsgFromDelegate(data.ctrlTag, kUpdateMessage, static_cast<int>(sizeof(Data)), &data);
      ++delivered;
    }
    return delivered;
  }

  /** Main thread: a last chance to adjust a record before the control sees it. */
  virtual void PrepareDataForUI(Data& data) { (void)data; }

  /** Records waiting; exact only from one of the two ends. */
  int NRecordsWaiting() const { return static_cast<int>(mQueue.ElementsAvailable()); }
  static constexpr int Capacity() { return QUEUE_SIZE; }

private:
  IPlugQueue<Data> mQueue{QUEUE_SIZE};
};

/** A sender whose records carry a block of MAXBUF samples per channel. */
template <int MAXNC = 1, int QUEUE_SIZE = 64, int MAXBUF = 128>
class IBufferSender : public ISender<MAXNC, QUEUE_SIZE, std::array<float, MAXBUF>>
{
public:
  using Base = ISender<MAXNC, QUEUE_SIZE, std::array<float, MAXBUF>>;
  using typename Base::Data;
  static constexpr int kBufferSize = MAXBUF;
};

} // namespace iplug
