// `cpack -G DEB` makes the Debian package "kestrel" with the module and the tool. Built in
// the Release configuration only (KESTREL_TEST_PACKAGE), where the package is made from.

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "InstallFixture.h"

#if KESTREL_TEST_PACKAGE

namespace
{
using install_test::InstallFixture;
using install_test::RunResult;

class Package : public InstallFixture
{};

TEST_F(Package, DebianPackageHoldsTheModuleAndTheToolAndDeclaresItsDependencies)
{
  const RunResult pack = Run({KESTREL_CPACK_COMMAND, "-G", "DEB", "--config",
                              std::string(KESTREL_BINARY_DIR) + "/CPackConfig.cmake", "-B", dir.string()});
  ASSERT_EQ(pack.exitCode, 0) << pack.output;
  std::string deb;
  for (const auto& entry : install_test::fs::directory_iterator(dir))
  {
    if (entry.path().extension() == ".deb")
      deb = entry.path().string();
  }
  ASSERT_NE(deb.find("/kestrel_" KESTREL_VERSION "_"), std::string::npos) << pack.output;

  const RunResult contents = Run({"dpkg-deb", "-c", deb});
  ASSERT_EQ(contents.exitCode, 0) << contents.output;
  EXPECT_NE(contents.output.find(" ./usr/lib/clap/Kestrel.clap\n"), std::string::npos) << contents.output;
  EXPECT_NE(contents.output.find(" ./usr/bin/kestrel-render\n"), std::string::npos) << contents.output;
  for (const char* file : {"Kestrel.so", "manifest.ttl", "Kestrel.ttl", "presets.ttl"})
    EXPECT_NE(contents.output.find(std::string(" ./usr/lib/lv2/Kestrel.lv2/") + file + "\n"), std::string::npos)
      << contents.output;
  EXPECT_NE(contents.output.find(" ./usr/share/kestrel/pipewire/kestrel-voice.conf\n"), std::string::npos)
    << contents.output;
  // The seven files and their directories, nothing else.
  size_t files = 0;
  std::istringstream lines(contents.output);
  for (std::string line; std::getline(lines, line);)
    files += line.rfind('-', 0) == 0 ? 1 : 0;
  EXPECT_EQ(files, 7u) << contents.output;

  auto field = [&](const char* name) {
    const RunResult r = Run({"dpkg-deb", "-f", deb, name});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
  };
  EXPECT_EQ(field("Package"), "kestrel\n");
  EXPECT_EQ(field("Version"), KESTREL_VERSION "\n");
  EXPECT_EQ(field("Maintainer"), "Fenmoor Audio\n");
  EXPECT_NE(field("Description"), "\n");
  // Read from the libraries the installed files link: the C++ runtime and libsndfile at least.
  const std::string depends = field("Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libsndfile1"), std::string::npos) << depends;
}

} // namespace

#endif
