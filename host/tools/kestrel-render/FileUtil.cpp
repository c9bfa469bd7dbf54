/*
 * Gives the tool whole-or-nothing writes and precise read errors. TempFile creates a hidden
 * temporary beside a destination, renames it over the destination only on commit, and deletes it
 * otherwise. WriteFileBytes goes through TempFile, so a failed write leaves the destination
 * untouched. ReadFileBytes consults InputProblem before opening, and SameFile compares two paths
 * by file identity.
 */
#include "FileUtil.h"

#include "Errors.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace krender
{

namespace fs = std::filesystem;

namespace
{

mode_t CurrentUmask()
{
  // The umask can only be read by setting it, so it is set to 0 and restored at once.
  const mode_t mask = umask(0);
  umask(mask);
  return mask;
}

} // namespace

TempFile::TempFile(std::string destination) : destination_(std::move(destination))
{
  const fs::path dest(destination_);
  const fs::path dir = dest.has_parent_path() ? dest.parent_path() : fs::path(".");
  std::string name = ".";
  // For example, out/mix.wav becomes out/.mix.wav.part-XXXXXX; using the same directory keeps the
  // final rename within one file system.
  name.append(dest.filename().string()).append(".part-XXXXXX");
  std::string pattern = (dir / name).string();
  fd_ = mkstemp(pattern.data());
  if (fd_ < 0)
    throw Error(ExitCode::Failure, "cannot write beside " + destination_ + ": " + std::strerror(errno));
  // path_ is set only after mkstemp succeeds; mkstemp replaced the Xs in pattern in place.
  path_ = pattern;
  // mkstemp makes the file private; the result should look like any file the user writes.
  fchmod(fd_, 0666 & ~CurrentUmask());
}

TempFile::~TempFile()
{
  if (fd_ >= 0)
    close(fd_);
  if (!committed_ && !path_.empty())
    unlink(path_.c_str());
}

int TempFile::release()
{
  const int fd = fd_;
  fd_ = -1;
  return fd;
}

void TempFile::commit()
{
  if (fd_ >= 0)
  {
    const int fd = release();
    // Closing before the rename lets a close error stop the commit before the destination is
    // replaced.
    if (close(fd) != 0)
      throw Error(ExitCode::Failure, "cannot write " + destination_ + ": " + std::strerror(errno));
  }
  // If this fails, committed_ stays false and the destructor removes the temporary.
  if (std::rename(path_.c_str(), destination_.c_str()) != 0)
    throw Error(ExitCode::Failure, "cannot write " + destination_ + ": " + std::strerror(errno));
  committed_ = true;
}

std::string InputProblem(const std::string& path)
{
  struct stat st{};
  if (stat(path.c_str(), &st) != 0)
    return std::strerror(errno);
  if (S_ISDIR(st.st_mode))
    return "is a directory";
  if (access(path.c_str(), R_OK) != 0)
    return std::strerror(errno);
  return {};
}

std::vector<uint8_t> ReadFileBytes(const std::string& path, const char* role)
{
  if (const std::string problem = InputProblem(path); !problem.empty())
    throw Error(ExitCode::Input, std::string("cannot read ") + role + " " + path + ": " + problem);
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad())
    throw Error(ExitCode::Input, std::string("cannot read ") + role + " " + path);
  return bytes;
}

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
  TempFile file(path);
  size_t written = 0;
  while (written < bytes.size())
  {
    const ssize_t n = write(file.fd(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR)
      continue;
    // A throw here leaves the TempFile destructor to unlink the partial file.
    if (n <= 0)
      throw Error(ExitCode::Failure, "cannot write " + path + ": " + std::strerror(errno));
    written += static_cast<size_t>(n);
  }
  file.commit();
}

bool SameFile(const std::string& a, const std::string& b)
{
  struct stat sa{}, sb{};
  if (stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0)
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  // This branch covers paths that do not exist yet, such as an output still to be written.
  std::error_code ec;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return pa == pb;
}

} // namespace krender
