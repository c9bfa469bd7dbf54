/*
 * In-memory CLAP output and input streams for state tests. Each object points its stream table's
 * ctx at itself, so the static write and read callbacks find their instance. Every call is
 * counted. Each call passes at most the per-call limit. After failAfter, once the set number of
 * bytes has passed, every later call returns the chosen result.
 */
#include "khost/Streams.h"

#include "Guarded.h"

#include <algorithm>
#include <cstring>

namespace khost
{

namespace
{

// How many of the requested bytes one call passes, given the per-call limit and
// the bytes left before the stream fails or ends.
uint64_t Chunk(uint64_t requested, uint64_t maxPerCall, uint64_t left)
{
  // Example: requested 100, left 30, maxPerCall 16 gives 16; a maxPerCall of 0 means no per-call
  // cap.
  uint64_t n = std::min(requested, left);
  if (maxPerCall > 0)
    n = std::min(n, maxPerCall);
  return n;
}

} // namespace

OutputStream::OutputStream(uint64_t maxBytesPerCall) : maxPerCall_(maxBytesPerCall)
{
  stream_.ctx = this;
  stream_.write = &OutputStream::write;
}

void OutputStream::failAfter(uint64_t acceptedBytes, int64_t result)
{
  failAfter_ = acceptedBytes;
  failResult_ = result;
}

int64_t OutputStream::write(const clap_ostream_t* stream, const void* buffer, uint64_t size)
{
  auto& self = *static_cast<OutputStream*>(stream->ctx);
  ++self.calls_;
  const uint64_t written = self.bytes_.size();
  // Once the accepted bytes reach the limit, the call fails without looking at the buffer.
  if (self.failAfter_ && written >= *self.failAfter_)
    return self.failResult_;
  if (!buffer)
    return -1;

  // Bytes still accepted before failing; with a limit of 10 and 7 written, a 5-byte write is cut
  // to 3.
  const uint64_t left = self.failAfter_ ? *self.failAfter_ - written : UINT64_MAX;
  const uint64_t n = Chunk(size, self.maxPerCall_, left);
  return detail::Guarded<int64_t>(-1,
                                  [&]
                                  {
                                    const auto* bytes = static_cast<const uint8_t*>(buffer);
                                    self.bytes_.insert(self.bytes_.end(), bytes, bytes + n);
                                    return static_cast<int64_t>(n);
                                  });
}

InputStream::InputStream(std::vector<uint8_t> bytes, uint64_t maxBytesPerCall)
: bytes_(std::move(bytes)), maxPerCall_(maxBytesPerCall)
{
  stream_.ctx = this;
  stream_.read = &InputStream::read;
}

void InputStream::failAfter(uint64_t deliveredBytes, int64_t result)
{
  failAfter_ = deliveredBytes;
  failResult_ = result;
}

int64_t InputStream::read(const clap_istream_t* stream, void* buffer, uint64_t size)
{
  auto& self = *static_cast<InputStream*>(stream->ctx);
  ++self.calls_;
  if (self.failAfter_ && self.position_ >= *self.failAfter_)
    return self.failResult_;
  if (!buffer)
    return -1;

  uint64_t left = self.bytes_.size() - self.position_;
  if (self.failAfter_)
    left = std::min(left, *self.failAfter_ - self.position_);
  const uint64_t n = Chunk(size, self.maxPerCall_, left);
  // At the end of the data n is 0, so nothing is copied and 0 is returned.
  if (n > 0)
    std::memcpy(buffer, self.bytes_.data() + self.position_, n);
  self.position_ += n;
  return static_cast<int64_t>(n);
}

} // namespace khost
