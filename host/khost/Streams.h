#pragma once

// In-memory CLAP streams for state save and load. Each can be limited to a number
// of bytes per call (0 = no limit) and made to fail once a given number of bytes
// has passed: from then on every call returns the failure result (-1 by default,
// 0 for a stream that silently stops taking data).

#include <clap/clap.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace khost
{

class OutputStream
{
public:
  explicit OutputStream(uint64_t maxBytesPerCall = 0);
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void failAfter(uint64_t acceptedBytes, int64_t result = -1);

  // Mutable so a test can null the write entry.
  clap_ostream_t* stream() { return &stream_; }

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  size_t calls() const { return calls_; }

private:
  static int64_t write(const clap_ostream_t* stream, const void* buffer, uint64_t size);

  clap_ostream_t stream_{};
  uint64_t maxPerCall_;
  std::optional<uint64_t> failAfter_;
  int64_t failResult_ = -1;
  std::vector<uint8_t> bytes_;
  size_t calls_ = 0;
};

class InputStream
{
public:
  explicit InputStream(std::vector<uint8_t> bytes, uint64_t maxBytesPerCall = 0);
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  void failAfter(uint64_t deliveredBytes, int64_t result = -1);

  // Mutable so a test can null the read entry.
  clap_istream_t* stream() { return &stream_; }

  uint64_t position() const { return position_; }
  size_t calls() const { return calls_; }

private:
  static int64_t read(const clap_istream_t* stream, void* buffer, uint64_t size);

  clap_istream_t stream_{};
  std::vector<uint8_t> bytes_;
  uint64_t maxPerCall_;
  std::optional<uint64_t> failAfter_;
  int64_t failResult_ = -1;
  uint64_t position_ = 0;
  size_t calls_ = 0;
};

} // namespace khost
