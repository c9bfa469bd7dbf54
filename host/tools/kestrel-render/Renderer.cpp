/*
 * Runs a whole input through a plug-in using two worker threads and a fixed pool of chunks.
 * RunFileIo fills chunks from the input and side-chain and writes out the processed ones, while
 * RunProcess passes each filled chunk to the plug-in block by block. Meanwhile the calling thread
 * serves MainThreadService and progress until both workers finish. Chunks move between the
 * Pipeline's free, filled and done queues under one mutex and condition variable. An exception on
 * either worker goes to Pipeline::fail, which makes the other return at its next wait, and
 * RenderWith rethrows it after both threads are joined.
 */
#include "Renderer.h"

#include "Analysis.h"
#include "AudioFile.h"
#include "Errors.h"
#include "Text.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <map>
#include <exception>
#include <mutex>
#include <thread>
#include <type_traits>

namespace krender
{

namespace
{

using Clock = std::chrono::steady_clock;

// Chunks are rounded down to whole blocks near this size; see RenderWith.
constexpr size_t kChunkTargetFrames = 65536;
// With four chunks the I/O thread can read ahead and write behind while the audio thread holds
// one.
constexpr size_t kChunkCount = 4;

// Planar audio of one stretch of the render.
template <class T>
struct Chunk
{
  uint64_t start = 0;     // first frame, counted from the start of the input
  size_t frames = 0;      // frames to process: input, then tail silence
  bool last = false;      // nothing follows
  std::vector<std::vector<T>> main, sidechain, out;

  static std::vector<T*> Pointers(std::vector<std::vector<T>>& channels, size_t offset)
  {
    std::vector<T*> pointers;
    for (auto& channel : channels)
      pointers.push_back(channel.data() + offset);
    return pointers;
  }
};

// Chunks travel free -> filled (I/O thread) -> done (audio thread) -> free (I/O thread).
template <class T>
class Pipeline
{
public:
  Pipeline(const RenderJob& job, size_t chunkFrames) : chunkFrames(chunkFrames)
  {
    storage.resize(kChunkCount);
    for (auto& chunk : storage)
    {
      // Buffers are sized once per channel from the port layout and are never reallocated. The
      // side-chain set stays empty without a side-chain file, and later code uses that emptiness
      // as the test.
      chunk.main.assign(job.ports.inputs[0], std::vector<T>(chunkFrames));
      if (job.sidechain)
        chunk.sidechain.assign(job.ports.inputs[1], std::vector<T>(chunkFrames));
      chunk.out.assign(job.ports.outputs[0], std::vector<T>(chunkFrames));
      free.push_back(&chunk);
    }
  }

  // Waits for a chunk from queue; null once the render is aborted.
  Chunk<T>* take(std::deque<Chunk<T>*>& queue)
  {
    std::unique_lock lock(mutex);
    // Both a queued chunk and an abort wake this wait; after an abort, chunks still queued are
    // left where they are.
    changed.wait(lock, [&] { return aborted || !queue.empty(); });
    if (aborted)
      return nullptr;
    Chunk<T>* chunk = queue.front();
    queue.pop_front();
    return chunk;
  }

  void give(std::deque<Chunk<T>*>& queue, Chunk<T>* chunk)
  {
    {
      std::lock_guard lock(mutex);
      queue.push_back(chunk);
    }
    changed.notify_all();
  }

  // The first failure stops both threads.
  void fail(std::exception_ptr error)
  {
    {
      std::lock_guard lock(mutex);
      // Only the first exception is kept; any later one is dropped.
      if (!failure)
        failure = error;
      aborted = true;
    }
    changed.notify_all();
  }

  const size_t chunkFrames;
  std::vector<Chunk<T>> storage;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Chunk<T>*> free, filled, done;
  bool aborted = false;
  std::exception_ptr failure;
};

template <class T>
void ZeroFrom(std::vector<std::vector<T>>& channels, size_t from)
{
  for (auto& channel : channels)
    std::fill(channel.begin() + static_cast<long>(from), channel.end(), T(0));
}

// Reads chunks (input, then the latency tail) and writes the processed ones, whichever
// is possible; writing first keeps the chunks moving.
template <class T>
void RunFileIo(const RenderJob& job, Pipeline<T>& pipeline)
{
  uint64_t nextStart = 0;
  // With compensation the plug-in gets latency extra frames of silence, and the first latency
  // output frames are dropped, so the output is as long as the input.
  uint64_t tailLeft = job.compensateLatency ? job.latency : 0;
  uint64_t skipLeft = job.compensateLatency ? job.latency : 0;
  bool inputDone = false, sidechainDone = job.sidechain == nullptr, allRead = false;

  for (;;)
  {
    Chunk<T>* chunk = nullptr;
    bool toWrite = false;
    {
      std::unique_lock lock(pipeline.mutex);
      pipeline.changed.wait(lock, [&] {
        // Once allRead is set, free chunks no longer wake this thread, which then only waits to
        // write the remaining done chunks.
        return pipeline.aborted || !pipeline.done.empty() || (!allRead && !pipeline.free.empty());
      });
      if (pipeline.aborted)
        return;
      // Writing wins when both are possible, so finished chunks return to free before more input
      // is read.
      toWrite = !pipeline.done.empty();
      auto& queue = toWrite ? pipeline.done : pipeline.free;
      chunk = queue.front();
      queue.pop_front();
    }

    if (toWrite)
    {
      // Example: with latency 100 and 65536-frame chunks, the first chunk writes 65436 frames from
      // offset 100, and later chunks are written whole.
      const size_t skip = static_cast<size_t>(std::min<uint64_t>(skipLeft, chunk->frames));
      skipLeft -= skip;
      if (skip < chunk->frames)
      {
        const auto out = Chunk<T>::Pointers(chunk->out, skip);
        job.output->write(out.data(), chunk->frames - skip);
        if (job.outputMeter)
          job.outputMeter->add(out.data(), chunk->frames - skip);
      }
      const bool last = chunk->last;
      pipeline.give(pipeline.free, chunk);
      // The single audio thread moves chunks to done in the order it took them, so the last chunk
      // is also the last one written.
      if (last)
        return;
      continue;
    }

    size_t frames = 0;
    if (!inputDone)
    {
      const auto main = Chunk<T>::Pointers(chunk->main, 0);
      frames = job.input->read(main.data(), pipeline.chunkFrames);
      if (job.inputMeter && frames > 0)
        job.inputMeter->add(main.data(), frames);
      // A short read ends the input, and the rest of the main buffers is zeroed so tail frames see
      // silence. Input that fills whole chunks exactly ends with a read of zero.
      if (frames < pipeline.chunkFrames)
      {
        inputDone = true;
        ZeroFrom(chunk->main, frames);
      }
    }
    else
      ZeroFrom(chunk->main, 0);
    if (inputDone)
    {
      // The tail fills the room left in this chunk. Example: a 65536-frame chunk, a last read of
      // 1000 and latency 100 give 1100 frames and a last chunk. With latency 70000 this chunk
      // takes 64536 tail frames and leaves 5464 for one more silent chunk.
      const size_t tail = static_cast<size_t>(std::min<uint64_t>(pipeline.chunkFrames - frames, tailLeft));
      frames += tail;
      tailLeft -= tail;
    }

    if (!chunk->sidechain.empty())
    {
      size_t got = 0;
      if (!sidechainDone)
      {
        const auto side = Chunk<T>::Pointers(chunk->sidechain, 0);
        // The side-chain is read for the same frames as the main input, tail included. Once it
        // comes up short it is never read again, and the remainder is zeroed.
        got = job.sidechain->read(side.data(), frames);
        sidechainDone = got < frames;
      }
      ZeroFrom(chunk->sidechain, got);
    }

    chunk->start = nextStart;
    chunk->frames = frames;
    // A last chunk may hold zero frames, when the input ends on a chunk boundary with no tail; it
    // still passes through both threads so each one sees last.
    chunk->last = allRead = inputDone && tailLeft == 0;
    nextStart += frames;
    pipeline.give(pipeline.filled, chunk);
  }
}

template <class T>
T** Channels(clap_audio_buffer_t& buffer)
{
  if constexpr (std::is_same_v<T, float>)
    return buffer.data32;
  else
    return buffer.data64;
}

// Stops processing on the audio thread however the loop ends.
struct ProcessingScope
{
  explicit ProcessingScope(khost::Plugin& plugin) : plugin(plugin) {}
  // Runs during unwinding too, so an interrupt or processing error still stops processing on this
  // thread.
  ~ProcessingScope() { plugin.stopProcessing(); }
  khost::Plugin& plugin;
};

template <class T>
void RunProcess(PluginSession& session, const RenderJob& job, Pipeline<T>& pipeline, RenderStats& stats,
                std::atomic<uint64_t>& position)
{
  khost::Plugin& plugin = session.plugin();
  const double sampleRate = job.input->format().sampleRate;
  khost::ProcessBlock block(job.ports.inputs, job.ports.outputs, job.blockFrames,
                            job.use64 ? khost::SampleFormat::Float64 : khost::SampleFormat::Float32);
  // Ports other than the main and side-chain ones keep the block's own silent buffers.
  T** mainIn = Channels<T>(block.input(0));
  T** sidechainIn = job.sidechain ? Channels<T>(block.input(1)) : nullptr;
  T** mainOut = Channels<T>(block.output(0));

  if (!plugin.startProcessing())
    throw Error(ExitCode::Failure, session.name() + " refused to start processing");
  ProcessingScope scope(plugin);

  size_t nextEvent = 0;
  Clock::duration inProcess{};
  for (;;)
  {
    Chunk<T>* chunk = pipeline.take(pipeline.filled);
    if (!chunk)
      return;

    for (size_t offset = 0; offset < chunk->frames; offset += job.blockFrames)
    {
      if (job.interrupted && job.interrupted->load(std::memory_order_relaxed))
        throw Error(ExitCode::Interrupted, "interrupted");

      const size_t frames = std::min<size_t>(job.blockFrames, chunk->frames - offset);
      const uint64_t frame = chunk->start + offset;
      // The buffers point into the chunk: no copies.
      for (size_t c = 0; c < chunk->main.size(); ++c)
        mainIn[c] = chunk->main[c].data() + offset;
      for (size_t c = 0; c < chunk->sidechain.size(); ++c)
        sidechainIn[c] = chunk->sidechain[c].data() + offset;
      for (size_t c = 0; c < chunk->out.size(); ++c)
        mainOut[c] = chunk->out[c].data() + offset;

      // Automation due in this block, at its offset inside the block.
      khost::InputEvents& events = block.inputEvents();
      events.clear();
      // nextEvent carries across blocks and chunks and relies on events being sorted by frame.
      // Example: a block at frame 512 with 256 frames takes an event at 600 with offset 88, and an
      // earlier event gets offset 0. An event at 768 waits for the next block.
      while (nextEvent < job.events.size() && job.events[nextEvent].frame < frame + frames)
      {
        const ParamEvent& event = job.events[nextEvent++];
        events.paramValue(event.id, event.value,
                          static_cast<uint32_t>(event.frame > frame ? event.frame - frame : 0));
      }
      block.outputEvents().clear();
      // Transport time is the block's first frame in seconds; for example, frame 48000 at 48 kHz
      // gives 1.0.
      block.setTransport(khost::Transport().playing().seconds(static_cast<double>(frame) / sampleRate).event());
      block.setFrames(static_cast<uint32_t>(frames));

      const auto start = Clock::now();
      const clap_process_status status = block.process(plugin);
      inProcess += Clock::now() - start;
      ++stats.processCalls;
      if (status == CLAP_PROCESS_ERROR)
        throw Error(ExitCode::Failure, session.name() + " reported a processing error at " +
                                           FormatNumber(static_cast<double>(frame) / sampleRate, 3) + " s");
      position.store(frame + frames, std::memory_order_relaxed);
    }

    // stats is written only on this thread and read by RenderWith after join, which orders the
    // accesses.
    stats.framesProcessed += chunk->frames;
    stats.processSeconds = std::chrono::duration<double>(inProcess).count();
    const bool last = chunk->last;
    pipeline.give(pipeline.done, chunk);
    if (last)
      return;
  }
}

// The main thread's duties while the render runs: the plug-in's request_callback and
// its timers, each at its own period, checked every tick.
constexpr auto kMainThreadTick = std::chrono::milliseconds(5);

class MainThreadService
{
public:
  explicit MainThreadService(PluginSession& session)
  : session_(session), plugin_(session.plugin().raw()), timers_(session.plugin().timerSupport())
  {
  }

  void run()
  {
    session_.host().RunMainThreadCallbacks(plugin_);
    if (!timers_ || !timers_->on_timer)
      return;
    const auto now = Clock::now();
    for (const auto& [id, periodMs] : session_.host().timers())
    {
      const auto period = std::chrono::milliseconds(std::max<uint32_t>(periodMs, 1));
      // A timer seen for the first time is scheduled one period ahead without firing. After that
      // it fires on the first tick at or past its due time, so it can run up to one tick late.
      auto [due, added] = due_.try_emplace(id, now + period);
      if (!added && now >= due->second)
      {
        timers_->on_timer(plugin_, id);
        due->second = now + period;
      }
    }
  }

private:
  PluginSession& session_;
  const clap_plugin_t* plugin_;
  const clap_plugin_timer_support_t* timers_;
  std::map<clap_id, Clock::time_point> due_;
};

template <class T>
RenderStats RenderWith(PluginSession& session, const RenderJob& job)
{
  // Example: blocks of 256 give 256 blocks of 65536 frames, and blocks of 1000 give 65 blocks of
  // 65000 frames. A block longer than 65536 frames gives one block per chunk.
  const size_t chunkFrames = job.blockFrames * std::max<size_t>(1, kChunkTargetFrames / job.blockFrames);
  Pipeline<T> pipeline(job, chunkFrames);
  RenderStats stats;
  std::atomic<uint64_t> position{0};
  std::atomic<int> running{2};
  std::mutex finishedMutex;
  std::condition_variable finished;
  auto finish = [&] {
    running.fetch_sub(1);
    // Taking finishedMutex before notifying keeps the notify from falling between the main
    // thread's predicate check and its wait.
    std::lock_guard lock(finishedMutex);
    finished.notify_all();
  };

  std::thread fileIo([&] {
    try
    {
      RunFileIo(job, pipeline);
    }
    catch (...)
    {
      pipeline.fail(std::current_exception());
    }
    finish();
  });
  std::thread audio([&] {
    try
    {
      RunProcess(session, job, pipeline, stats, position);
    }
    catch (...)
    {
      pipeline.fail(std::current_exception());
    }
    finish();
  });

  // This thread stays the main thread: it serves the plug-in's callbacks and timers.
  MainThreadService service(session);
  auto lastProgress = Clock::now();
  // Each tick lasts up to 5 ms, or less when a worker finishes; progress is limited to one call
  // per 50 ms.
  while (running.load() > 0)
  {
    {
      std::unique_lock lock(finishedMutex);
      finished.wait_for(lock, kMainThreadTick, [&] { return running.load() == 0; });
    }
    service.run();
    if (job.progress && Clock::now() - lastProgress >= std::chrono::milliseconds(50))
    {
      job.progress(position.load(std::memory_order_relaxed));
      lastProgress = Clock::now();
    }
  }
  audio.join();
  fileIo.join();
  // One more pass serves callbacks and timers requested during the last blocks.
  service.run();

  if (pipeline.failure)
    std::rethrow_exception(pipeline.failure);
  return stats;
}

} // namespace

RenderStats Render(PluginSession& session, const RenderJob& job)
{
  RenderStats stats = job.use64 ? RenderWith<double>(session, job) : RenderWith<float>(session, job);
  // Written frames exclude the skipped latency, clamped so that a render shorter than the latency
  // gives zero.
  stats.framesWritten =
      stats.framesProcessed - (job.compensateLatency ? std::min<uint64_t>(job.latency, stats.framesProcessed) : 0);
  // True if the host's count of restart requests is above zero when the render ends.
  stats.restartRequested = session.host().calls().requestRestart > 0;
  return stats;
}

} // namespace krender
