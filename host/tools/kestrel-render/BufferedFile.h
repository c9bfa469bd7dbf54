#pragma once

// A file descriptor behind a large buffer, offered to libsndfile as its virtual I/O.
// libsndfile itself moves a few kilobytes per system call; through this it moves a
// mebibyte, which matters for long files.

#include <cstddef>
#include <cstdint>
#include <vector>

typedef struct SF_VIRTUAL_IO SF_VIRTUAL_IO;

namespace krender
{

class BufferedFile
{
public:
  // Does not take ownership of fd.
  explicit BufferedFile(int fd, size_t bufferBytes = size_t(1) << 20);
  ~BufferedFile();
  BufferedFile(const BufferedFile&) = delete;
  BufferedFile& operator=(const BufferedFile&) = delete;

  // The callbacks for sf_open_virtual; user data is this object.
  static SF_VIRTUAL_IO* VirtualIo();

  int64_t length();
  int64_t seek(int64_t offset, int whence);
  int64_t read(void* data, int64_t count);
  int64_t write(const void* data, int64_t count);
  int64_t tell() const { return position_; }
  // Writes what is buffered; false on a write error (also remembered in failed()).
  bool flush();
  bool failed() const { return failed_; }

private:
  int fd_;
  std::vector<char> buffer_;
  int64_t position_ = 0;
  // Read-ahead: buffer_[0, readBytes_) holds the file from readStart_.
  int64_t readStart_ = 0;
  size_t readBytes_ = 0;
  // Pending writes: buffer_[0, writeBytes_) belongs at writeStart_.
  int64_t writeStart_ = 0;
  size_t writeBytes_ = 0;
  bool failed_ = false;
};

} // namespace krender
