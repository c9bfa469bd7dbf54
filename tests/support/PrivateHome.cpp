// Every test program runs with a home folder of its own, so nothing a test does reaches the
// user's settings (the editor stores its display scale there when it closes) and no two test
// programs running side by side see each other's settings. Tests that need particular
// settings still point HOME or the XDG variables elsewhere for their own duration.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace
{

class PrivateHome
{
public:
  PrivateHome()
  {
    std::error_code ec;
    const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
    std::string pattern = (ec ? std::filesystem::path("/tmp") : tmp).string() + "/kestrel-test-home-XXXXXX";
    if (!mkdtemp(pattern.data()))
      return;
    mRoot = pattern;
    setenv("HOME", mRoot.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (mRoot + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (mRoot + "/data").c_str(), 1);
  }

  ~PrivateHome()
  {
    if (mRoot.empty())
      return;
    std::error_code ec;
    std::filesystem::remove_all(mRoot, ec);
  }

  PrivateHome(const PrivateHome&) = delete;
  PrivateHome& operator=(const PrivateHome&) = delete;

private:
  std::string mRoot;
};

const PrivateHome gPrivateHome;

} // namespace
