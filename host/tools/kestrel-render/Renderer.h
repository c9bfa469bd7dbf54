#pragma once

// The render loop, in three threads so that file work overlaps processing:
// - an I/O thread reads the input and side-chain in chunks of whole blocks (followed by
//   silence for the latency tail) and writes the finished chunks to the output;
// - the audio thread calls process block by block inside each chunk, with automation
//   as parameter events, its buffers pointing straight into the chunk;
// - the calling (main) thread serves the plug-in's timers and callbacks meanwhile.

#include "PluginSession.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

namespace krender
{

class InputFile;
class OutputFile;
class StreamMeter;

struct ParamEvent
{
  uint64_t frame; // input frame the change applies from
  clap_id id;
  double value;
};

struct RenderJob
{
  InputFile* input = nullptr;
  InputFile* sidechain = nullptr; // optional
  OutputFile* output = nullptr;
  PortLayout ports;
  bool use64 = false;
  uint32_t blockFrames = 256;
  uint32_t latency = 0;
  bool compensateLatency = false;
  std::vector<ParamEvent> events; // sorted by frame
  // Optional meters, fed on the I/O thread: all input frames, all written output frames.
  StreamMeter* inputMeter = nullptr;
  StreamMeter* outputMeter = nullptr;
  // Called on the main thread every ~50 ms with the input frames processed so far.
  std::function<void(uint64_t frames)> progress;
  // Checked between blocks; when set the render stops with Error(Interrupted).
  const std::atomic<bool>* interrupted = nullptr;
};

struct RenderStats
{
  uint64_t framesProcessed = 0; // input and tail frames passed to process
  uint64_t framesWritten = 0;
  uint64_t processCalls = 0;
  double processSeconds = 0; // inside the plug-in's process
  bool restartRequested = false;
};

// The plug-in must be active. Throws Error on failure; the output stays uncommitted.
RenderStats Render(PluginSession& session, const RenderJob& job);

} // namespace krender
