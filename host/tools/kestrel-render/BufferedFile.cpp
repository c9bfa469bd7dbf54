/*
 * Adapts a file descriptor to libsndfile's virtual I/O. The callbacks route to BufferedFile, which
 * keeps its own position and shares one buffer between read-ahead and pending writes. Reads flush
 * pending writes first, then copy from the read-ahead or refill it with pread. Writes drop the
 * read-ahead and extend the pending run while it stays contiguous. So at most one of readBytes_
 * and writeBytes_ is non-zero at a time, and write failures stick in failed_.
 */
#include "BufferedFile.h"

#include <sndfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace krender
{

namespace
{

BufferedFile& From(void* user)
{
  return *static_cast<BufferedFile*>(user);
}

// Field order follows SF_VIRTUAL_IO: length, seek, read, write, tell; the user data handed to
// libsndfile must be the BufferedFile itself.
SF_VIRTUAL_IO gVirtualIo = {
    [](void* user) -> sf_count_t { return From(user).length(); },
    [](sf_count_t offset, int whence, void* user) -> sf_count_t { return From(user).seek(offset, whence); },
    [](void* data, sf_count_t count, void* user) -> sf_count_t { return From(user).read(data, count); },
    [](const void* data, sf_count_t count, void* user) -> sf_count_t { return From(user).write(data, count); },
    [](void* user) -> sf_count_t { return From(user).tell(); },
};

// The whole range, unless the file ends or an error comes first.
int64_t ReadAt(int fd, char* data, size_t count, int64_t offset)
{
  size_t done = 0;
  while (done < count)
  {
    const ssize_t n = pread(fd, data + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    // After partial progress an error yields the short count; -1 comes back only when nothing
    // arrived.
    if (n < 0)
      return done > 0 ? static_cast<int64_t>(done) : -1;
    if (n == 0)
      break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

bool WriteAt(int fd, const char* data, size_t count, int64_t offset)
{
  size_t done = 0;
  while (done < count)
  {
    const ssize_t n = pwrite(fd, data + done, count - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR)
      continue;
    // A zero-byte write counts as failure, since retrying it could loop forever.
    if (n <= 0)
      return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

} // namespace

BufferedFile::BufferedFile(int fd, size_t bufferBytes) : fd_(fd), buffer_(bufferBytes) {}

BufferedFile::~BufferedFile()
{
  flush();
}

SF_VIRTUAL_IO* BufferedFile::VirtualIo()
{
  return &gVirtualIo;
}

int64_t BufferedFile::length()
{
  struct stat st{};
  const int64_t onDisk = fstat(fd_, &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
  // Unflushed writes can extend the file: 100 bytes on disk and 50 pending at offset 80 give 130,
  // so SEEK_END and libsndfile see them.
  return std::max(onDisk, writeStart_ + static_cast<int64_t>(writeBytes_));
}

int64_t BufferedFile::seek(int64_t offset, int whence)
{
  int64_t target = offset;
  // Any other whence is taken as absolute; seeking past the end is allowed, and only negative
  // targets fail.
  if (whence == SEEK_CUR)
    target = position_ + offset;
  else if (whence == SEEK_END)
    target = length() + offset;
  if (target < 0)
    return -1;
  position_ = target;
  return position_;
}

int64_t BufferedFile::read(void* data, int64_t count)
{
  if (count <= 0)
    return 0;
  // Pending writes go to disk first so the read sees them and the buffer is free for read-ahead.
  if (!flush())
    return -1;
  char* out = static_cast<char*>(data);
  int64_t done = 0;
  while (done < count)
  {
    const bool inBuffer = position_ >= readStart_ && position_ < readStart_ + static_cast<int64_t>(readBytes_);
    if (!inBuffer)
    {
      const size_t wanted = static_cast<size_t>(count - done);
      // With a 1 MiB buffer, a 2 MiB request that misses the read-ahead bypasses the buffer and
      // leaves the read-ahead as it was.
      if (wanted >= buffer_.size())
      {
        // Large reads go straight into the caller's memory.
        const int64_t n = ReadAt(fd_, out + done, wanted, position_);
        if (n < 0)
          return done > 0 ? done : -1;
        position_ += n;
        return done + n;
      }
      const int64_t n = ReadAt(fd_, buffer_.data(), buffer_.size(), position_);
      readStart_ = position_;
      readBytes_ = n > 0 ? static_cast<size_t>(n) : 0;
      if (n <= 0)
        return done > 0 ? done : n;
    }
    const size_t offset = static_cast<size_t>(position_ - readStart_);
    const size_t n = std::min(static_cast<size_t>(count - done), readBytes_ - offset);
    std::memcpy(out + done, buffer_.data() + offset, n);
    done += static_cast<int64_t>(n);
    position_ += static_cast<int64_t>(n);
  }
  return done;
}

int64_t BufferedFile::write(const void* data, int64_t count)
{
  if (count <= 0)
    return 0;
  readBytes_ = 0; // the read-ahead may now be stale
  const char* in = static_cast<const char*>(data);
  const bool continues = writeBytes_ > 0 && position_ == writeStart_ + static_cast<int64_t>(writeBytes_);
  // Flush when the new bytes do not follow the pending run or would overflow it: 1000 pending plus
  // 1048000 new exceeds 1 MiB, so the run goes out first.
  if ((writeBytes_ > 0 && !continues) || writeBytes_ + static_cast<size_t>(count) > buffer_.size())
    if (!flush())
      return -1;
  if (static_cast<size_t>(count) >= buffer_.size())
  {
    if (!WriteAt(fd_, in, static_cast<size_t>(count), position_))
    {
      failed_ = true;
      return -1;
    }
    position_ += count;
    return count;
  }
  if (writeBytes_ == 0)
    writeStart_ = position_;
  std::memcpy(buffer_.data() + writeBytes_, in, static_cast<size_t>(count));
  writeBytes_ += static_cast<size_t>(count);
  position_ += count;
  return count;
}

bool BufferedFile::flush()
{
  // Reporting failed_ here keeps flush false after any earlier lost write.
  if (writeBytes_ == 0)
    return !failed_;
  if (!WriteAt(fd_, buffer_.data(), writeBytes_, writeStart_))
    failed_ = true;
  writeBytes_ = 0;
  return !failed_;
}

} // namespace krender
