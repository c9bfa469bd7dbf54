#pragma once

// Sound files through libsndfile, read and written in planar blocks. Both sides
// buffer a few thousand frames, so the caller may move any number of frames per call
// without paying a system call each time.

#include "BufferedFile.h"
#include "FileUtil.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

typedef struct sf_private_tag SNDFILE;

namespace krender
{

struct AudioFormat
{
  int sampleRate = 0;
  int channels = 0;
  int format = 0; // libsndfile's major format | subtype | endianness
};

class InputFile
{
public:
  // role names the file in messages ("input", "side-chain"). Throws Error(Input).
  InputFile(const std::string& path, const char* role);
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  const AudioFormat& format() const { return format_; }
  int64_t frames() const { return frames_; }
  const std::string& path() const { return path_; }

  // Up to count frames into channels[0 … channels-1]; returns the frames delivered,
  // fewer only at the end of the file. Throws Error(Input) on a read error.
  size_t read(float* const* channels, size_t count);
  size_t read(double* const* channels, size_t count);

private:
  template <class T>
  size_t readPlanar(T* const* channels, size_t count, std::vector<T>& chunk);
  size_t fill(std::vector<float>& chunk);
  size_t fill(std::vector<double>& chunk);

  std::string path_;
  std::string role_;
  int fd_ = -1;
  std::unique_ptr<BufferedFile> io_;
  SNDFILE* file_ = nullptr;
  AudioFormat format_;
  int64_t frames_ = 0;
  std::vector<float> chunk32_;
  std::vector<double> chunk64_;
  size_t chunkFrames_ = 0; // frames in the chunk
  size_t chunkPos_ = 0;    // frames of it already handed out
};

class OutputFile
{
public:
  // Opens a temporary file beside path. Throws Error(Failure).
  OutputFile(const std::string& path, const AudioFormat& format);
  ~OutputFile(); // an uncommitted file is removed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const float* const* channels, size_t count);
  void write(const double* const* channels, size_t count);

  // Flushes, closes and renames the file to its destination.
  void commit();

private:
  template <class T>
  void writePlanar(const T* const* channels, size_t count, std::vector<T>& chunk);
  void flush();

  std::unique_ptr<TempFile> temp_;
  std::unique_ptr<BufferedFile> io_;
  SNDFILE* file_ = nullptr;
  int channels_ = 0;
  std::vector<float> chunk32_;
  std::vector<double> chunk64_;
  size_t chunkFrames_ = 0;
};

// The output's libsndfile format: the input's container and encoding unless
// container ("wav", "flac", ...) or bits ("16", "24", "32f", ...) say otherwise.
// Throws Error(Usage) for unknown names or a combination libsndfile cannot write.
int ResolveOutputFormat(const AudioFormat& input, const std::optional<std::string>& container,
                        const std::optional<std::string>& bits);

// "WAV, 24-bit" and the like.
std::string DescribeFormat(int format);

} // namespace krender
