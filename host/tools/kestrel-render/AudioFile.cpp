/*
 * Reads and writes sound files through libsndfile on top of a BufferedFile, converting between
 * libsndfile's interleaved frames and the caller's planar channel arrays in chunks of kChunkFrames
 * frames. InputFile checks and opens the path, keeps one decoded chunk and hands it out across
 * read calls through chunkPos_ and chunkFrames_. OutputFile interleaves into a chunk that is
 * written whenever it fills and at commit, into a TempFile that commit moves into place.
 * ResolveOutputFormat builds a format code from the input's format and optional container and
 * encoding names, testing each candidate with sf_format_check, and MajorName and SubtypeName turn
 * codes back into text for messages.
 */
#include "AudioFile.h"

#include "Errors.h"

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <string_view>

namespace krender
{

namespace
{

// Frames per interleaved chunk on both sides; a chunk holds kChunkFrames × channels samples.
constexpr size_t kChunkFrames = 8192;

struct NamedFormat
{
  std::string_view name;
  int format;
};

// Container names accepted by --format; aiff and aif give the same code.
constexpr std::array kContainers{
    NamedFormat{"wav", SF_FORMAT_WAV},   NamedFormat{"flac", SF_FORMAT_FLAC}, NamedFormat{"aiff", SF_FORMAT_AIFF},
    NamedFormat{"aif", SF_FORMAT_AIFF},  NamedFormat{"ogg", SF_FORMAT_OGG},   NamedFormat{"caf", SF_FORMAT_CAF},
    NamedFormat{"w64", SF_FORMAT_W64},   NamedFormat{"rf64", SF_FORMAT_RF64},
};

// Encoding names accepted by --bits; 32f and float, and 64f and double, are aliases.
constexpr std::array kEncodings{
    NamedFormat{"8", SF_FORMAT_PCM_S8},    NamedFormat{"16", SF_FORMAT_PCM_16},  NamedFormat{"24", SF_FORMAT_PCM_24},
    NamedFormat{"32", SF_FORMAT_PCM_32},   NamedFormat{"32f", SF_FORMAT_FLOAT},  NamedFormat{"float", SF_FORMAT_FLOAT},
    NamedFormat{"64f", SF_FORMAT_DOUBLE},  NamedFormat{"double", SF_FORMAT_DOUBLE},
};

// Lowercases byte by byte so names match regardless of case, e.g. "FLAC" finds flac; passing each
// char as unsigned char keeps std::tolower defined for bytes above 127.
std::string Lower(std::string_view text)
{
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

template <size_t N>
std::optional<int> Lookup(const std::array<NamedFormat, N>& table, std::string_view name)
{
  const std::string lower = Lower(name);
  for (const auto& entry : table)
    if (entry.name == lower)
      return entry.format;
  return std::nullopt;
}

// Asks libsndfile whether it can write this format code at the input's rate and channel count,
// without opening any file.
bool Writable(int format, const AudioFormat& input)
{
  SF_INFO info{};
  info.samplerate = input.sampleRate;
  info.channels = input.channels;
  info.format = format;
  return sf_format_check(&info) != 0;
}

// Known containers get fixed names; any other is asked of libsndfile, and a bare number is the
// last resort.
std::string MajorName(int format)
{
  switch (format & SF_FORMAT_TYPEMASK)
  {
    case SF_FORMAT_WAV: return "WAV";
    case SF_FORMAT_FLAC: return "FLAC";
    case SF_FORMAT_AIFF: return "AIFF";
    case SF_FORMAT_OGG: return "Ogg";
    case SF_FORMAT_CAF: return "CAF";
    case SF_FORMAT_W64: return "W64";
    case SF_FORMAT_RF64: return "RF64";
    default: break;
  }
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_TYPEMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof(info)) == 0 && info.name)
    return info.name;
  return "format " + std::to_string(format & SF_FORMAT_TYPEMASK);
}

// Signed and unsigned 8-bit PCM both read as "8-bit"; unknown subtypes fall back to libsndfile's
// name, then to a number.
std::string SubtypeName(int format)
{
  switch (format & SF_FORMAT_SUBMASK)
  {
    case SF_FORMAT_PCM_S8:
    case SF_FORMAT_PCM_U8: return "8-bit";
    case SF_FORMAT_PCM_16: return "16-bit";
    case SF_FORMAT_PCM_24: return "24-bit";
    case SF_FORMAT_PCM_32: return "32-bit";
    case SF_FORMAT_FLOAT: return "32-bit float";
    case SF_FORMAT_DOUBLE: return "64-bit float";
    case SF_FORMAT_VORBIS: return "Vorbis";
    case SF_FORMAT_OPUS: return "Opus";
    default: break;
  }
  SF_FORMAT_INFO info{};
  info.format = format & SF_FORMAT_SUBMASK;
  if (sf_command(nullptr, SFC_GET_FORMAT_SUBTYPE, &info, sizeof(info)) == 0 && info.name)
    return info.name;
  return "encoding " + std::to_string(format & SF_FORMAT_SUBMASK);
}

// Frames [offset, offset + n) of planar channels to and from interleaved samples; mono
// and stereo get loops the compiler can vectorise.
template <class T>
void Deinterleave(const T* src, size_t nch, T* const* channels, size_t offset, size_t n)
{
  // src is read from its start while offset applies only to the planar side, so successive calls
  // can fill one set of channel arrays piece by piece.
  if (nch == 1)
    std::copy_n(src, n, channels[0] + offset);
  else if (nch == 2)
  {
    T* left = channels[0] + offset;
    T* right = channels[1] + offset;
    for (size_t i = 0; i < n; ++i)
    {
      left[i] = src[2 * i];
      right[i] = src[2 * i + 1];
    }
  }
  else
    for (size_t c = 0; c < nch; ++c)
      for (size_t i = 0; i < n; ++i)
        channels[c][offset + i] = src[i * nch + c];
}

template <class T>
void Interleave(const T* const* channels, size_t offset, size_t n, T* dst, size_t nch)
{
  // The mirror of Deinterleave: offset selects frames of the planar source, and dst is written
  // from its start.
  if (nch == 1)
    std::copy_n(channels[0] + offset, n, dst);
  else if (nch == 2)
  {
    const T* left = channels[0] + offset;
    const T* right = channels[1] + offset;
    for (size_t i = 0; i < n; ++i)
    {
      dst[2 * i] = left[i];
      dst[2 * i + 1] = right[i];
    }
  }
  else
    for (size_t c = 0; c < nch; ++c)
      for (size_t i = 0; i < n; ++i)
        dst[i * nch + c] = channels[c][offset + i];
}

} // namespace

// --- input ---------------------------------------------------------------------

InputFile::InputFile(const std::string& path, const char* role) : path_(path), role_(role)
{
  // InputProblem is checked first, so a path it rejects is reported with its reason before open is
  // tried.
  if (const std::string problem = InputProblem(path); !problem.empty())
    throw Error(ExitCode::Input, "cannot read " + role_ + " " + path + ": " + problem);
  fd_ = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0)
    throw Error(ExitCode::Input, "cannot read " + role_ + " " + path + ": " + std::strerror(errno));
  // libsndfile reads through the BufferedFile by virtual I/O; fd_ itself is closed here, after the
  // buffer is released, on each error path and in the destructor.
  io_ = std::make_unique<BufferedFile>(fd_);
  SF_INFO info{};
  file_ = sf_open_virtual(BufferedFile::VirtualIo(), SFM_READ, &info, io_.get());
  if (!file_)
  {
    // The message is taken before cleanup, since sf_strerror(nullptr) describes the last failed
    // open.
    const std::string why = sf_strerror(nullptr);
    io_.reset();
    close(fd_);
    throw Error(ExitCode::Input, "cannot read " + role_ + " " + path + ": " + why);
  }
  // A file libsndfile opens but reports with no channels or no rate is rejected; chunk sizes and
  // the planar loops rely on at least one channel.
  if (info.channels < 1 || info.samplerate < 1)
  {
    sf_close(file_);
    io_.reset();
    close(fd_);
    throw Error(ExitCode::Input, "cannot read " + role_ + " " + path + ": no audio channels");
  }
  format_ = {info.samplerate, info.channels, info.format};
  frames_ = info.frames;
}

// Released in layers: the sndfile first, then the buffer it reads through, then the descriptor
// under that.
InputFile::~InputFile()
{
  if (file_)
    sf_close(file_);
  io_.reset();
  if (fd_ >= 0)
    close(fd_);
}

size_t InputFile::fill(std::vector<float>& chunk)
{
  // The chunk is sized for a full chunk each time; sf_readf returns the frames actually read, and
  // a negative count is taken as 0.
  chunk.resize(kChunkFrames * static_cast<size_t>(format_.channels));
  return static_cast<size_t>(std::max<sf_count_t>(0, sf_readf_float(file_, chunk.data(), kChunkFrames)));
}

size_t InputFile::fill(std::vector<double>& chunk)
{
  chunk.resize(kChunkFrames * static_cast<size_t>(format_.channels));
  return static_cast<size_t>(std::max<sf_count_t>(0, sf_readf_double(file_, chunk.data(), kChunkFrames)));
}

template <class T>
size_t InputFile::readPlanar(T* const* channels, size_t count, std::vector<T>& chunk)
{
  const size_t nch = static_cast<size_t>(format_.channels);
  size_t done = 0;
  while (done < count)
  {
    // A new chunk is read only when the current one is used up; an error throws and an empty chunk
    // means end of file, so done may fall short of count. E.g. a first call for 10000 frames takes
    // all 8192 of chunk one, then 1808 of chunk two, leaving 6384 for the next call.
    if (chunkPos_ == chunkFrames_)
    {
      chunkFrames_ = fill(chunk);
      chunkPos_ = 0;
      if (sf_error(file_) != SF_ERR_NO_ERROR)
        throw Error(ExitCode::Input, "cannot read " + role_ + " " + path_ + ": " + sf_strerror(file_));
      if (chunkFrames_ == 0)
        break;
    }
    const size_t n = std::min(count - done, chunkFrames_ - chunkPos_);
    Deinterleave(chunk.data() + chunkPos_ * nch, nch, channels, done, n);
    chunkPos_ += n;
    done += n;
  }
  return done;
}

size_t InputFile::read(float* const* channels, size_t count)
{
  return readPlanar(channels, count, chunk32_);
}

size_t InputFile::read(double* const* channels, size_t count)
{
  return readPlanar(channels, count, chunk64_);
}

// --- output --------------------------------------------------------------------

OutputFile::OutputFile(const std::string& path, const AudioFormat& format) : channels_(format.channels)
{
  // The sound data go into a temporary file beside path; the destination is reached only through
  // commit.
  temp_ = std::make_unique<TempFile>(path);
  SF_INFO info{};
  info.samplerate = format.sampleRate;
  info.channels = format.channels;
  info.format = format.format;
  io_ = std::make_unique<BufferedFile>(temp_->fd());
  file_ = sf_open_virtual(BufferedFile::VirtualIo(), SFM_WRITE, &info, io_.get());
  if (!file_)
    throw Error(ExitCode::Failure, "cannot write " + path + ": " + sf_strerror(nullptr));
  // Floating-point samples beyond full scale are clipped, not wrapped, in integer files.
  sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

// Closes the sndfile before its buffer goes; temp_, declared first, is destroyed last.
OutputFile::~OutputFile()
{
  if (file_)
    sf_close(file_);
  io_.reset();
}

template <class T>
void OutputFile::writePlanar(const T* const* channels, size_t count, std::vector<T>& chunk)
{
  const size_t nch = static_cast<size_t>(channels_);
  // Frames accumulate in the chunk across calls from chunkFrames_ on, and each full chunk is
  // written at once; e.g. with 8000 frames buffered, a 500-frame write adds 192, flushes, then
  // buffers the other 308.
  chunk.resize(kChunkFrames * nch);
  size_t done = 0;
  while (done < count)
  {
    const size_t n = std::min(count - done, kChunkFrames - chunkFrames_);
    Interleave(channels, done, n, chunk.data() + chunkFrames_ * nch, nch);
    chunkFrames_ += n;
    done += n;
    if (chunkFrames_ == kChunkFrames)
      flush();
  }
}

void OutputFile::write(const float* const* channels, size_t count)
{
  writePlanar(channels, count, chunk32_);
}

void OutputFile::write(const double* const* channels, size_t count)
{
  writePlanar(channels, count, chunk64_);
}

void OutputFile::flush()
{
  if (chunkFrames_ == 0)
    return;
  const auto frames = static_cast<sf_count_t>(chunkFrames_);
  // Doubles are written when chunk64_ has been sized by a double write, floats otherwise.
  const sf_count_t written = !chunk64_.empty() ? sf_writef_double(file_, chunk64_.data(), frames)
                                               : sf_writef_float(file_, chunk32_.data(), frames);
  // The count is reset before the check, so a failed write drops the chunk instead of retrying it.
  chunkFrames_ = 0;
  if (written != frames)
    throw Error(ExitCode::Failure, "cannot write " + temp_->destination() + ": " + sf_strerror(file_));
}

// Order: buffered frames to libsndfile, sf_close so it completes the file, BufferedFile flushed to
// the descriptor, then TempFile's commit. file_ is nulled before the status check so the
// destructor cannot close it a second time.
void OutputFile::commit()
{
  flush();
  const int status = sf_close(file_);
  file_ = nullptr;
  if (status != 0)
    throw Error(ExitCode::Failure, "cannot write " + temp_->destination() + ": " + sf_error_number(status));
  if (!io_->flush())
    throw Error(ExitCode::Failure, "cannot write " + temp_->destination() + ": " + std::strerror(errno));
  temp_->commit();
}

// --- formats -------------------------------------------------------------------

int ResolveOutputFormat(const AudioFormat& input, const std::optional<std::string>& container,
                        const std::optional<std::string>& bits)
{
  // Starts from the input's container and byte order.
  int major = input.format & SF_FORMAT_TYPEMASK;
  int endian = input.format & SF_FORMAT_ENDMASK;
  if (container)
  {
    const auto found = Lookup(kContainers, *container);
    if (!found)
      throw Error(ExitCode::Usage, "--format: unknown format \"" + *container + "\" (wav, flac, aiff, ogg, caf, w64, rf64)");
    // Choosing a different container drops the input's byte order, leaving libsndfile's default;
    // naming the same container keeps it.
    if (*found != major)
      endian = 0;
    major = *found;
  }

  if (bits)
  {
    // For "8", signed PCM is tried first and unsigned second, so WAV ends up with unsigned 8-bit;
    // other encodings are simply tried twice.
    const auto found = Lookup(kEncodings, *bits);
    if (!found)
      throw Error(ExitCode::Usage, "--bits: unknown sample encoding \"" + *bits + "\" (8, 16, 24, 32, 32f, 64f)");
    // 8-bit WAV is unsigned.
    for (int subtype : {*found, *found == SF_FORMAT_PCM_S8 ? int(SF_FORMAT_PCM_U8) : *found})
      if (Writable(major | subtype | endian, input))
        return major | subtype | endian;
    throw Error(ExitCode::Usage, MajorName(major) + " files cannot hold " + SubtypeName(*found) + " samples");
  }

  // Keep the input's encoding when the container takes it, else a sensible one.
  for (int subtype : {input.format & SF_FORMAT_SUBMASK, int(SF_FORMAT_PCM_24), int(SF_FORMAT_VORBIS), int(SF_FORMAT_FLOAT)})
    if (Writable(major | subtype | endian, input))
      return major | subtype | endian;
  // Reached only when none of the input's encoding, 24-bit PCM, Vorbis or 32-bit float fits, e.g.
  // a channel count or rate the container cannot hold.
  throw Error(ExitCode::Usage, "cannot write " + MajorName(major) + " files with " + std::to_string(input.channels) +
                                   " channels at " + std::to_string(input.sampleRate) + " Hz");
}

// E.g. FLAC with 16-bit PCM gives "FLAC, 16-bit".
std::string DescribeFormat(int format)
{
  return MajorName(format) + ", " + SubtypeName(format);
}

} // namespace krender
