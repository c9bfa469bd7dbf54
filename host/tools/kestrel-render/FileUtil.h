#pragma once

// Files written by the tool appear only when complete: each is written to a temporary
// file in the destination's directory and renamed over the destination on success.

#include <cstdint>
#include <string>
#include <vector>

namespace krender
{

class TempFile
{
public:
  // Creates an empty temporary file beside destination (mode 0666 less the umask).
  // Throws Error(Failure) when the directory is not writable.
  explicit TempFile(std::string destination);
  // Removes the temporary file unless it was committed.
  ~TempFile();
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  const std::string& path() const { return path_; }
  const std::string& destination() const { return destination_; }
  // The open descriptor; release() hands its ownership to the caller.
  int fd() const { return fd_; }
  int release();

  // Closes the descriptor if still owned and renames the file to its destination.
  void commit();

private:
  std::string destination_;
  std::string path_;
  int fd_ = -1;
  bool committed_ = false;
};

// The whole file; throws Error(Input) naming role ("state file", ...) when it cannot be read.
std::vector<uint8_t> ReadFileBytes(const std::string& path, const char* role);
// Writes bytes through a TempFile; throws Error(Failure).
void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// True when both paths name the same file: same device and inode when both exist,
// else the same normalised absolute path.
bool SameFile(const std::string& a, const std::string& b);

// Why a path cannot be read as an input ("no such file", "is a directory", ...), or "".
std::string InputProblem(const std::string& path);

} // namespace krender
