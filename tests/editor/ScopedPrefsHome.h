#pragma once
// A fresh, empty home folder for one test: HOME points at it and XDG_CONFIG_HOME is unset
// (both restored afterwards), so the preferences of the user running the tests are never
// read or written.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <stdlib.h>

namespace kestrel::test
{

class ScopedEnv
{
public:
  explicit ScopedEnv(const char* name) : mName(name)
  {
    if (const char* v = std::getenv(name))
      mOld = v;
  }
  ~ScopedEnv()
  {
    if (mOld)
      setenv(mName.c_str(), mOld->c_str(), 1);
    else
      unsetenv(mName.c_str());
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

  void Set(const std::string& value) { setenv(mName.c_str(), value.c_str(), 1); }
  void Unset() { unsetenv(mName.c_str()); }

private:
  std::string mName;
  std::optional<std::string> mOld;
};

class ScopedPrefsHome
{
public:
  ScopedPrefsHome()
  {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kestrel-prefs-XXXXXX").string();
    mRoot = mkdtemp(tmpl.data()) ? tmpl : std::string();
    home.Set(mRoot);
    xdg.Unset();
  }
  ~ScopedPrefsHome()
  {
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }

  const std::string& Root() const { return mRoot; }
  /** The folder the preferences go to with the default settings. */
  std::string Folder() const { return mRoot + "/.config/Fenmoor Audio/"; }
  std::string ScaleFile(const char* word = "kestrel") const
  {
    return Folder() + word + "-display-scale.txt";
  }

  void Write(const std::string& text, const std::string& path = {}) const
  {
    const std::string p = path.empty() ? ScaleFile() : path;
    std::filesystem::create_directories(std::filesystem::path(p).parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  static std::string Read(const std::string& path)
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  ScopedEnv home{"HOME"};
  ScopedEnv xdg{"XDG_CONFIG_HOME"};

private:
  std::string mRoot;
};

} // namespace kestrel::test
