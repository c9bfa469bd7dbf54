// The Linux resource lookup of the Cairo backend: embedded resources, the per-user shared
// folder, absolute paths; and the skin compiled into the module.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <unistd.h>

#include "CairoTestSupport.h"

namespace kestrel::test
{
namespace
{

namespace fs = std::filesystem;

/** Sets an environment variable for the scope, restoring the previous value. */
class ScopedEnv
{
public:
  // Saves any earlier value before changing the variable, so the destructor can restore the
  // environment as the test found it; a null value unsets the variable for the scope.
  ScopedEnv(const char* name, const char* value) : mName(name)
  {
    if (const char* old = std::getenv(name))
      mOld = old;
    if (value)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  // An empty mOld means the variable did not exist before, so it is removed rather than set to an
  // empty string.
  ~ScopedEnv()
  {
    if (mOld)
      setenv(mName, mOld->c_str(), 1);
    else
      unsetenv(mName);
  }

private:
  const char* mName;
  // Holds the earlier value, and stays empty when the variable was unset at construction.
  std::optional<std::string> mOld;
};

// Creates each missing parent folder first, so callers can write deep into the shared-folder
// layout in one call.
void WriteFile(const fs::path& path, const std::vector<uint8_t>& bytes)
{
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
}

class ResourceLookup : public testing::Test
{
protected:
  void SetUp() override
  {
    // The process id keeps test binaries running at the same time from sharing one scratch folder,
    // and removing the folder first drops anything left by an earlier run.
    mRoot = fs::path(testing::TempDir()) / ("kestrel_resources_" + std::to_string(getpid()));
    fs::remove_all(mRoot);
  }
  void TearDown() override { fs::remove_all(mRoot); }
  // Builds the path the lookup is expected to search: the data home, then fixed vendor and
  // sub-path folders, then Resources, then the file name.
  fs::path Shared(const fs::path& dataHome, const char* file) const
  {
    return dataHome / "Fenmoor Audio" / "kestrel" / "Resources" / file;
  }

  fs::path mRoot;
};

TEST_F(ResourceLookup, EmbeddedThenSharedFolderThenAbsolutePath)
{
  const std::vector<uint8_t> png = MakeStripPNG(4, 4, 1, [](int) { return 0x336699u; });
  // The same picture is both embedded and written to the shared folder, so a Bundle result shows
  // that embedded resources are searched first.
  RegisterFixture("t_both.png", png);
  const fs::path xdg = mRoot / "xdg";
  WriteFile(Shared(xdg, "t_both.png"), png);
  WriteFile(Shared(xdg, "t_shared_folder.png"), png);
  WriteFile(mRoot / "abs.png", png);
  const ScopedEnv env("XDG_DATA_HOME", xdg.c_str());

  HeadlessRig rig(10, 10);
  rig.graphics.SetSharedResourcesSubPath("kestrel");
  std::string path;
  EXPECT_EQ(rig.graphics.LocateResource("t_both.png", "png", path), EResourceLocation::Bundle);
  EXPECT_EQ(path, "t_both.png");
  // The type is matched without regard to case, but a type that differs from the name's extension
  // finds nothing, even though the file exists.
  EXPECT_EQ(rig.graphics.LocateResource("t_both.png", "PNG", path), EResourceLocation::Bundle) << "any case";
  EXPECT_EQ(rig.graphics.LocateResource("t_both.png", "ttf", path), EResourceLocation::NotFound)
    << "the name's extension must be the type";
  EXPECT_EQ(rig.graphics.LocateResource("t_shared_folder.png", "png", path), EResourceLocation::Shared);
  EXPECT_EQ(path, Shared(xdg, "t_shared_folder.png").string());
  const std::string abs = (mRoot / "abs.png").string();
  EXPECT_EQ(rig.graphics.LocateResource(abs.c_str(), "png", path), EResourceLocation::AbsolutePath);
  EXPECT_EQ(path, abs);
  // An absolute path succeeds only for an existing regular file: a missing file and a folder both
  // give NotFound.
  EXPECT_EQ(rig.graphics.LocateResource((mRoot / "none.png").c_str(), "png", path), EResourceLocation::NotFound);
  EXPECT_EQ(rig.graphics.LocateResource(mRoot.c_str(), "png", path), EResourceLocation::NotFound) << "a folder";
  EXPECT_EQ(rig.graphics.LocateResource("abs.png", "png", path), EResourceLocation::NotFound)
    << "a relative name is no path";
  // After a failed lookup the output path is empty rather than holding the previous hit.
  EXPECT_TRUE(path.empty());

  // A picture from the shared folder loads like any other.
  const IBitmap shared = rig.graphics.LoadBitmap("t_shared_folder.png");
  ASSERT_TRUE(shared.IsValid());
  EXPECT_EQ(shared.W(), 4);

  // Without a sub-path the shared folder is not searched.
  rig.graphics.SetSharedResourcesSubPath("");
  // An empty sub-path turns off the shared-folder search, so a file found there a moment ago is no
  // longer found.
  EXPECT_EQ(rig.graphics.LocateResource("t_shared_folder.png", "png", path), EResourceLocation::NotFound);
}

TEST_F(ResourceLookup, ARelativeXdgDataHomeFallsBackToTheHomeFolder)
{
  const std::vector<uint8_t> png = MakeStripPNG(4, 4, 1, [](int) { return 0x336699u; });
  const fs::path home = mRoot / "home";
  WriteFile(Shared(home / ".local" / "share", "t_home.png"), png);
  // Under the XDG base directory rules a relative XDG_DATA_HOME is ignored. This decoy file under
  // it would show up as a different returned path if the lookup used it.
  WriteFile(Shared("relative", "t_home.png"), png); // must not be used
  const ScopedEnv xdg("XDG_DATA_HOME", "relative");
  const ScopedEnv homeEnv("HOME", home.c_str());

  HeadlessRig rig(10, 10);
  rig.graphics.SetSharedResourcesSubPath("kestrel");
  std::string path;
  EXPECT_EQ(rig.graphics.LocateResource("t_home.png", "png", path), EResourceLocation::Shared);
  EXPECT_EQ(path, Shared(home / ".local" / "share", "t_home.png").string());
  // WriteFile created this folder relative to the working directory, so it is removed here,
  // because TearDown only clears mRoot.
  fs::remove_all("relative");
}

TEST(EmbeddedResources, TheModuleCarriesTheFontAndTheSkin)
{
  std::vector<uint8_t> module;
  {
    std::ifstream in(KESTREL_MODULE_PATH, std::ios::binary);
    // Reads the whole built module into memory so that the bytes of each embedded resource can be
    // searched for inside it.
    module.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  ASSERT_FALSE(module.empty());
  std::vector<const char*> names = {"Roboto-Regular.ttf"};
#ifdef KESTREL_HAVE_SKIN
  // Skin pictures are only expected when the build defines KESTREL_HAVE_SKIN.
  names.insert(names.end(), {"KS_back3.png", "KS_back3@3x.png", "VU_stack@2x.png", "Glow.png"});
#endif
  for (const char* name : names)
  {
    const EmbeddedResource res = FindEmbeddedResource(name);
    ASSERT_TRUE(res) << name;
    // Finding the exact byte sequence shows that the resource is stored in the module unchanged.
    EXPECT_NE(std::search(module.begin(), module.end(), res.data, res.data + res.size), module.end())
      << name << " is inside Kestrel.clap";
  }
}

#ifdef KESTREL_HAVE_SKIN
TEST(EmbeddedSkin, EveryPictureLoadsAtEveryScale)
{
  HeadlessRig rig(650, 250);
  // Loaded at scale 1, the background's logical size must be 650 × 250, the same as the rig.
  const IBitmap back1 = rig.graphics.LoadBitmap("KS_back3.png", 1, false, 1);
  ASSERT_TRUE(back1.IsValid());
  EXPECT_EQ(back1.W(), 650);
  EXPECT_EQ(back1.H(), 250);
  for (const char* name : {"KS_back3.png", "knob_mask.png", "knob_top_WT.png", "Switch_Full.png", "Button_1.png",
                           "Button_2.png", "Button_3.png", "Button_4.png", "Button_5.png", "VU_stack.png", "Glow.png"})
  {
    const IBitmap one = rig.graphics.LoadBitmap(name, 1, false, 1);
    ASSERT_TRUE(one.IsValid()) << name;
    for (int scale = 2; scale <= 4; ++scale)
    {
      // At each higher scale the logical width and height stay those of the 1x picture, while the
      // backing bitmap is that many times wider. For example, at scale 3 a 650-wide picture has a
      // 1950-pixel backing bitmap.
      const IBitmap b = rig.graphics.LoadBitmap(name, 1, false, scale);
      ASSERT_TRUE(b.IsValid()) << name << " at " << scale;
      EXPECT_EQ(b.W(), one.W()) << name << " at " << scale;
      EXPECT_EQ(b.H(), one.H()) << name << " at " << scale;
      EXPECT_EQ(b.GetAPIBitmap()->GetWidth(), one.W() * scale) << name << " at " << scale;
    }
  }
}
#endif

} // namespace
} // namespace kestrel::test
