// Cairo backend on Linux: the resource lookup and the platform font.
//
// A CLAP module is a single file, so the resources of its bundle travel inside it: the
// lookup tries (1) the module's embedded resources, (2) the per-user shared folder
// "$XDG_DATA_HOME/Fenmoor Audio/<sub-path>/Resources/" (XDG_DATA_HOME only when it is an
// absolute path, else "$HOME/.local/share/…"), (3) the name itself when it is an existing
// absolute path.

#include "IGraphicsCairo.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "EmbeddedResources.h"
#include "ResourceBytes.h"

namespace iplug::igraphics
{

namespace
{

bool IsRegularFile(const std::string& path)
{
  struct stat st{};
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsAbsolute(const char* path)
{
  return path && path[0] == '/';
}

/** The text after the last '.' of the file name, or "". */
std::string Extension(const std::string& name)
{
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  return name.substr(dot + 1);
}

/** The file name without its extension. */
std::string Stem(const std::string& name)
{
  const size_t slash = name.find_last_of('/');
  const size_t dot = name.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return name;
  return name.substr(0, dot);
}

bool EqualNoCase(const std::string& a, const char* b)
{
  return b && strcasecmp(a.c_str(), b) == 0;
}

/** "$XDG_DATA_HOME" when absolute, else "$HOME/.local/share"; "" when neither is usable. */
std::string UserDataFolder()
{
  const char* xdg = std::getenv("XDG_DATA_HOME");
  if (IsAbsolute(xdg))
    return xdg;
  const char* home = std::getenv("HOME");
  if (IsAbsolute(home))
    return std::string(home) + "/.local/share";
  return "";
}

/** The platform font of this backend: the font file's bytes, face 0. */
class FileFont : public PlatformFont
{
public:
  explicit FileFont(std::vector<uint8_t> bytes) : mBytes(std::move(bytes)) {}
  /** Hands the bytes over: a second call gets an invalid (empty) record. */
  std::unique_ptr<IFontData> GetFontData() override
  {
    return std::make_unique<IFontData>(std::move(mBytes), 0);
  }

private:
  std::vector<uint8_t> mBytes;
};

} // namespace

EResourceLocation IGraphicsCairo::LocateResource(const char* name, const char* type, std::string& path)
{
  path.clear();
  if (!name || !*name)
    return EResourceLocation::NotFound;
  const std::string fileName(name);

  // (1) The module's own resources, when the name carries the type's extension.
  if (EqualNoCase(Extension(fileName), type) && FindEmbeddedResource(name))
  {
    path = fileName;
    return EResourceLocation::Bundle;
  }

  // (2) The per-user shared folder.
  const std::string subPath = GetSharedResourcesSubPath();
  const std::string dataFolder = UserDataFolder();
  if (!subPath.empty() && !dataFolder.empty() && type && *type && fileName.find('/') == std::string::npos)
  {
    const std::string candidate =
      dataFolder + "/Fenmoor Audio/" + subPath + "/Resources/" + Stem(fileName) + "." + type;
    if (IsRegularFile(candidate))
    {
      path = candidate;
      return EResourceLocation::Shared;
    }
  }

  // (3) An absolute path.
  if (IsAbsolute(name) && IsRegularFile(fileName))
  {
    path = fileName;
    return EResourceLocation::AbsolutePath;
  }
  return EResourceLocation::NotFound;
}

PlatformFontPtr IGraphicsCairo::LoadPlatformFont(const char*, const char* fileNameOrResID)
{
  std::string path;
  const EResourceLocation location = LocateResource(fileNameOrResID, "ttf", path);
  if (location == EResourceLocation::NotFound)
    return nullptr;
  ResourceBytes bytes;
  if (!ReadResourceBytes(path.c_str(), location, bytes))
    return nullptr;
  std::vector<uint8_t> copy = bytes.storage.empty() ? std::vector<uint8_t>(bytes.data, bytes.data + bytes.size)
                                                    : std::move(bytes.storage);
  return std::make_unique<FileFont>(std::move(copy));
}

} // namespace iplug::igraphics
