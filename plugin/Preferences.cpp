#include "Preferences.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <locale.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fenmoor::prefs
{

namespace
{

constexpr const char* kVendorFolder = "Fenmoor Audio/";
constexpr const char* kDisplayScaleSuffix = "-display-scale.txt";
constexpr mode_t kFolderMode = 0755;
constexpr mode_t kFileMode = 0644;

/** The user's home folder: "HOME", else the user database's entry for the real user. */
std::string HomeDirectory()
{
  if (const char* home = std::getenv("HOME"); home && *home)
    return home;

  long bufSize = sysconf(_SC_GETPW_R_SIZE_MAX);
  if (bufSize <= 0)
    bufSize = 16384;
  std::vector<char> buf(static_cast<size_t>(bufSize));
  passwd pwd{};
  passwd* result = nullptr;
  if (getpwuid_r(getuid(), &pwd, buf.data(), buf.size(), &result) != 0 || !result || !result->pw_dir)
    return {};
  return result->pw_dir;
}

bool IsSpace(char c)
{
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

bool ValidScale(float scale)
{
  return std::isfinite(scale) && scale > 0.f;
}

/** The C locale, made once: numbers in the file never follow the host's locale. */
locale_t CLocale()
{
  static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  return loc;
}

/** The first line of the file (without its line feed); false when it cannot be read. */
bool ReadFirstLine(const std::string& path, std::string& line)
{
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f)
    return false;
  line.clear();
  int c = 0;
  while ((c = std::fgetc(f)) != EOF && c != '\n')
    line.push_back(static_cast<char>(c));
  const bool failed = std::ferror(f) != 0;
  std::fclose(f);
  return !failed;
}

/** Creates every folder of dir (which ends in a slash) that does not exist yet. */
bool CreateFolders(const std::string& dir)
{
  for (size_t slash = dir.find('/'); slash != std::string::npos; slash = dir.find('/', slash + 1))
  {
    if (slash == 0)
      continue; // the root
    const std::string prefix = dir.substr(0, slash + 1);
    if (mkdir(prefix.c_str(), kFolderMode) != 0 && errno != EEXIST)
      return false;
  }
  return mkdir(dir.c_str(), kFolderMode) == 0 || errno == EEXIST;
}

bool WriteAll(int fd, const char* data, size_t size)
{
  while (size > 0)
  {
    const ssize_t n = write(fd, data, size);
    if (n < 0)
    {
      if (errno == EINTR)
        continue;
      return false;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

/** Writes text to a new file beside path and renames it over path; on any failure the
 *  temporary is removed and path is left as it was. A path that is a symbolic link (a
 *  preferences folder kept elsewhere) is replaced where the link points. */
bool ReplaceFile(const std::string& path, const char* text, size_t size)
{
  std::string target = path;
  if (char* real = realpath(path.c_str(), nullptr))
  {
    target = real;
    std::free(real);
  }
  const size_t slash = target.find_last_of('/');
  if (slash == std::string::npos)
    return false;

  std::string tmp = target.substr(0, slash + 1) + ".display-scale-XXXXXX";
  const int fd = mkstemp(tmp.data());
  if (fd < 0)
    return false;

  bool ok = fchmod(fd, kFileMode) == 0 && WriteAll(fd, text, size) && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  ok = ok && std::rename(tmp.c_str(), target.c_str()) == 0;
  if (!ok)
    unlink(tmp.c_str());
  return ok;
}

} // namespace

std::string GetPreferencesDirectory()
{
  if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
  {
    std::string dir(xdg);
    while (dir.size() > 1 && dir.back() == '/')
      dir.pop_back();
    if (dir != "/")
      dir += '/';
    return dir + kVendorFolder;
  }

  const std::string home = HomeDirectory();
  if (home.empty())
    return {};
  return home + "/.config/" + kVendorFolder;
}

std::string GetDisplayScalePath(const char* productName)
{
  if (!productName || !*productName)
    return {};
  std::string word(productName);
  for (char& c : word)
    if (std::strchr("\"*/:<>?\\|", c))
      c = '_';
  const std::string dir = GetPreferencesDirectory();
  if (dir.empty())
    return {};
  return dir + word + kDisplayScaleSuffix;
}

bool LoadDisplayScale(const char* productName, float& scale)
{
  const std::string path = GetDisplayScalePath(productName);
  if (path.empty())
    return false;

  std::string line;
  if (!ReadFirstLine(path, line) || line.empty())
    return false;

  const locale_t loc = CLocale();
  if (!loc)
    return false;
  errno = 0;
  char* end = nullptr;
  const float value = strtof_l(line.c_str(), &end, loc);
  if (errno != 0 || end == line.c_str())
    return false;
  // A number inside the line ("1.5\0x") is not a number followed by white space.
  for (const char* p = end; p != line.c_str() + line.size(); ++p)
    if (!IsSpace(*p))
      return false;
  if (!ValidScale(value))
    return false;

  scale = value;
  return true;
}

bool SaveDisplayScale(const char* productName, float scale)
{
  if (!ValidScale(scale))
    return false;
  const std::string dir = GetPreferencesDirectory();
  const std::string path = GetDisplayScalePath(productName);
  if (dir.empty() || path.empty())
    return false;
  if (!CreateFolders(dir))
    return false;

  // Four decimals and a line feed, in the C locale; room for the largest float.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof(text) - 1, static_cast<double>(scale),
                                       std::chars_format::fixed, 4);
  if (ec != std::errc())
    return false;
  *end = '\n';
  return ReplaceFile(path, text, static_cast<size_t>(end - text) + 1);
}

} // namespace fenmoor::prefs
