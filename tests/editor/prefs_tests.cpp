// Display-scale preferences: where the file lives, what is written, what is accepted when
// read, and that a failed or refused save leaves the previous file alone.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <limits>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Preferences.h"
#include "ScopedPrefsHome.h"

using namespace kestrel::test;
namespace fs = std::filesystem;
namespace prefs = fenmoor::prefs;

namespace
{

// Tests the functions that locate, save and load the display-scale preference file, each inside a
// temporary home made by ScopedPrefsHome. The folder comes from XDG_CONFIG_HOME when that is
// absolute, and otherwise from HOME or the user database. The file name is the sanitised product
// word followed by -display-scale.txt. Saves are checked for the folders they create, the one line
// written and symlinks followed, and for leaving no temporary file after success, failure or a
// refused value. Loads are checked against a table of accepted and refused texts and under a
// decimal-comma locale. FolderEntries lists a folder's names sorted, so any leftover shows as an
// extra entry.
std::vector<std::string> FolderEntries(const std::string& dir)
{
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(Preferences, FolderFollowsAnAbsoluteXdgConfigHomeElseHome)
{
  ScopedPrefsHome home;
  // With no variable changed, the folder is the one the fixture expects.
  EXPECT_EQ(prefs::GetPreferencesDirectory(), home.Folder());

  home.xdg.Set(home.Root() + "/xdg/");
  // An absolute XDG_CONFIG_HOME has the vendor folder appended directly after its trailing slash.
  EXPECT_EQ(prefs::GetPreferencesDirectory(), home.Root() + "/xdg/Fenmoor Audio/");

  // Relative and empty values fall back to the home folder.
  home.xdg.Set("relative/config");
  EXPECT_EQ(prefs::GetPreferencesDirectory(), home.Folder()) << "a relative XDG_CONFIG_HOME is ignored";
  home.xdg.Set("");
  EXPECT_EQ(prefs::GetPreferencesDirectory(), home.Folder());
}

TEST(Preferences, WithoutHomeTheUserDatabaseGivesTheHomeFolder)
{
  ScopedPrefsHome home;
  // The expected path is built from the user database entry for the current user.
  passwd* pw = getpwuid(getuid());
  ASSERT_NE(pw, nullptr);
  const std::string expected = std::string(pw->pw_dir) + "/.config/Fenmoor Audio/";
  // An unset HOME and an empty HOME both fall back to that entry.
  home.home.Unset();
  EXPECT_EQ(prefs::GetPreferencesDirectory(), expected);
  home.home.Set("");
  EXPECT_EQ(prefs::GetPreferencesDirectory(), expected);
}

TEST(Preferences, FileNameSanitisesTheProductWord)
{
  ScopedPrefsHome home;
  EXPECT_EQ(prefs::GetDisplayScalePath("kestrel"), home.ScaleFile());
  EXPECT_EQ(prefs::GetDisplayScalePath("a/b"), home.Folder() + "a_b-display-scale.txt");
  EXPECT_EQ(prefs::GetDisplayScalePath("\"*/:<>?\\|"), home.Folder() + "_________-display-scale.txt");
  EXPECT_EQ(prefs::GetDisplayScalePath(""), "");
  EXPECT_EQ(prefs::GetDisplayScalePath(nullptr), "");
  float scale = 2.f;
  EXPECT_FALSE(prefs::SaveDisplayScale(nullptr, 1.5f));
  EXPECT_FALSE(prefs::LoadDisplayScale("", scale));
}

TEST(Preferences, SaveCreatesTheFoldersAndWritesOneLineThatLoadsBack)
{
  ScopedPrefsHome home;
  // The mask is 022 during the save, so the folders created can be checked for mode 0755. The old
  // mask is restored straight after.
  const mode_t oldMask = umask(022);
  ASSERT_TRUE(prefs::SaveDisplayScale("kestrel", 1.25f));
  umask(oldMask);

  // The file holds one line: four decimals and a newline.
  EXPECT_EQ(ScopedPrefsHome::Read(home.ScaleFile()), "1.2500\n");
  for (const std::string& dir : {home.Root() + "/.config", home.Folder()})
  {
    struct stat st{};
    ASSERT_EQ(stat(dir.c_str(), &st), 0) << dir;
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0755u) << dir;
  }
  EXPECT_EQ(FolderEntries(home.Folder()), (std::vector<std::string>{"kestrel-display-scale.txt"}))
    << "no temporary file is left behind";

  float scale = 0.f;
  ASSERT_TRUE(prefs::LoadDisplayScale("kestrel", scale));
  EXPECT_FLOAT_EQ(scale, 1.25f);

  // No clamping in the file functions; the last save wins.
  ASSERT_TRUE(prefs::SaveDisplayScale("kestrel", 5.f));
  EXPECT_EQ(ScopedPrefsHome::Read(home.ScaleFile()), "5.0000\n");
  ASSERT_TRUE(prefs::SaveDisplayScale("kestrel", std::numeric_limits<float>::max()));
  ASSERT_TRUE(prefs::LoadDisplayScale("kestrel", scale));
  // The largest float is written in full and reads back exactly.
  EXPECT_EQ(scale, std::numeric_limits<float>::max()) << "even the largest value is written whole";
}

TEST(Preferences, ALinkedFileIsReplacedWhereTheLinkPoints)
{
  ScopedPrefsHome home;
  const std::string kept = home.Root() + "/dotfiles/kestrel-display-scale.txt";
  // The real file lives in another folder. The scale file is a symlink to it.
  home.Write("1.0000\n", kept);
  fs::create_directories(home.Folder());
  fs::create_symlink(kept, home.ScaleFile());
  // The save replaces the target's content and keeps the link. The target's folder holds only the
  // file afterwards.
  ASSERT_TRUE(prefs::SaveDisplayScale("kestrel", 1.5f));
  EXPECT_TRUE(fs::is_symlink(home.ScaleFile())) << "the link stays";
  EXPECT_EQ(ScopedPrefsHome::Read(kept), "1.5000\n");
  EXPECT_EQ(FolderEntries(home.Root() + "/dotfiles"), (std::vector<std::string>{"kestrel-display-scale.txt"}));
}

TEST(Preferences, RefusedValuesAreNeverWritten)
{
  ScopedPrefsHome home;
  home.Write("1.5000\n");
  // Zero, negative values, both infinities and NaN are refused, and the existing file keeps
  // 1.5000.
  for (const float bad : {0.f, -1.f, std::numeric_limits<float>::infinity(),
                          -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()})
  {
    EXPECT_FALSE(prefs::SaveDisplayScale("kestrel", bad)) << bad;
    EXPECT_EQ(ScopedPrefsHome::Read(home.ScaleFile()), "1.5000\n");
  }
  // A refused value for another product word creates no file.
  EXPECT_FALSE(prefs::SaveDisplayScale("other", 0.f));
  EXPECT_FALSE(fs::exists(home.ScaleFile("other")));
}

TEST(Preferences, LoadAcceptsOnlyAPositiveNumberFollowedByWhiteSpace)
{
  struct Case
  {
    const char* text;
    bool accepted;
    float value;
  };
  // Leading blanks, trailing whitespace and further lines after the first are accepted. A leading
  // newline, a comma, trailing letters, zero, negatives, inf, nan, and values that overflow or
  // underflow a float are refused.
  const Case cases[] = {
    {"1.5", true, 1.5f},         {"1.5\n", true, 1.5f},      {" 1.5 ", true, 1.5f},
    {"1.5\r\n", true, 1.5f},     {"\t1.5\t\n2\n", true, 1.5f}, {"5", true, 5.f},
    {"0.25", true, 0.25f},       {"1.2500\n", true, 1.25f},
    {"1.5x", false, 0},          {"1,5", false, 0},          {"\n1.5\n", false, 0},
    {"", false, 0},              {"   ", false, 0},          {"abc", false, 0},
    {"0", false, 0},             {"-1", false, 0},           {"inf", false, 0},
    {"nan", false, 0},           {"1e39", false, 0},         {"1e-50", false, 0},
  };
  ScopedPrefsHome home;
  for (const Case& c : cases)
  {
    home.Write(c.text);
    // The value starts at 7, so a refusal can be seen leaving it untouched.
    float scale = 7.f;
    EXPECT_EQ(prefs::LoadDisplayScale("kestrel", scale), c.accepted) << "'" << c.text << "'";
    EXPECT_FLOAT_EQ(scale, c.accepted ? c.value : 7.f) << "'" << c.text << "': a refusal leaves the value alone";
  }

  // The explicit length of 6 keeps the NUL byte and what follows it in the file's content.
  home.Write(std::string("1.5\0x\n", 6));
  float scale = 7.f;
  EXPECT_FALSE(prefs::LoadDisplayScale("kestrel", scale)) << "a NUL byte after the number";
}

TEST(Preferences, MissingOrUnreadableFileIsRefused)
{
  ScopedPrefsHome home;
  float scale = 7.f;
  EXPECT_FALSE(prefs::LoadDisplayScale("kestrel", scale)) << "no file";
  // A folder sits at the file's path.
  fs::create_directories(home.ScaleFile());
  EXPECT_FALSE(prefs::LoadDisplayScale("kestrel", scale)) << "a folder in the file's place";
  EXPECT_EQ(scale, 7.f);
}

TEST(Preferences, AFailedSaveLeavesNoTemporaryBehind)
{
  ScopedPrefsHome home;
  // A folder in the file's place: the new file cannot replace it.
  fs::create_directories(home.ScaleFile());
  // The failed save leaves the folder where it was and no temporary entry beside it.
  EXPECT_FALSE(prefs::SaveDisplayScale("kestrel", 1.5f));
  EXPECT_EQ(FolderEntries(home.Folder()), (std::vector<std::string>{"kestrel-display-scale.txt"}));
  EXPECT_TRUE(fs::is_directory(home.ScaleFile()));

  // A file where a folder must go.
  ScopedPrefsHome other;
  // A regular file at .config blocks the folders from being created. The save fails and the file's
  // content is kept.
  other.Write("not a folder", other.Root() + "/.config");
  EXPECT_FALSE(prefs::SaveDisplayScale("kestrel", 1.5f));
  EXPECT_EQ(ScopedPrefsHome::Read(other.Root() + "/.config"), "not a folder");
}

TEST(Preferences, NumbersIgnoreTheHostsLocale)
{
  // A host that adopts a locale with a decimal comma must still write and read "1.2500".
  const std::string locales = (fs::temp_directory_path() / "kestrel-locales").string();
  // localedef builds a German locale into a temporary folder that LOCPATH points at, and
  // RemoveAfter deletes the folder when the test ends.
  const std::string cmd = "localedef -i de_DE -f UTF-8 '" + locales + "/de_DE.UTF-8' >/dev/null 2>&1";
  fs::create_directories(locales);
  ScopedEnv locpath("LOCPATH");
  locpath.Set(locales);
  struct RemoveAfter
  {
    std::string dir;
    ~RemoveAfter()
    {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } cleanup{locales};
  if (std::system(cmd.c_str()) != 0 || !std::setlocale(LC_NUMERIC, "de_DE.UTF-8"))
    GTEST_SKIP() << "no German locale can be made here";
  char probe[16];
  // The probe confirms this locale formats 1.5 as "1,5", so the test can rely on a decimal comma.
  std::snprintf(probe, sizeof(probe), "%.1f", 1.5);
  std::setlocale(LC_NUMERIC, "C");
  ASSERT_STREQ(probe, "1,5") << "the locale has a decimal comma";

  ScopedPrefsHome home;
  // The locale is set only around the calls and reset to "C" before any assertion, so a failing
  // ASSERT cannot return with it still set.
  std::setlocale(LC_NUMERIC, "de_DE.UTF-8");
  const bool saved = prefs::SaveDisplayScale("kestrel", 1.25f);
  const std::string written = ScopedPrefsHome::Read(home.ScaleFile());
  float scale = 0.f;
  const bool loaded = prefs::LoadDisplayScale("kestrel", scale);
  home.Write("1,5\n");
  float comma = 7.f;
  const bool commaLoaded = prefs::LoadDisplayScale("kestrel", comma);
  std::setlocale(LC_NUMERIC, "C");

  EXPECT_TRUE(saved);
  EXPECT_EQ(written, "1.2500\n");
  EXPECT_TRUE(loaded);
  EXPECT_FLOAT_EQ(scale, 1.25f);
  EXPECT_FALSE(commaLoaded) << "\"1,5\" is refused in every locale";
  EXPECT_EQ(comma, 7.f);
}

} // namespace
