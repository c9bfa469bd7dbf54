// `cpack -G DEB` makes the Debian package "kestrel" with the modules, the tool and its manual
// page, and Debian's copyright file and changelog; Debian's lintian finds nothing wrong with
// it. Built in the Release configuration only (KESTREL_TEST_PACKAGE), where the package is
// made from.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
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

// One test, so that the package is made once: it takes seconds, and two packaging runs at
// once would both check the build tree.
TEST_F(Package, DebianPackageHoldsItsFilesDeclaresItsDependenciesAndPassesLintian)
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
  for (const char* file : {"share/kestrel/pipewire/kestrel-voice.conf", "share/man/man1/kestrel-render.1.gz", "share/doc/kestrel/copyright",
                           "share/doc/kestrel/changelog.gz"})
    EXPECT_NE(contents.output.find(std::string(" ./usr/") + file + "\n"), std::string::npos) << contents.output;
  // Regular files only in the places above (and the plug-in's own data folder); no
  // uncompressed manual page or changelog beside the compressed ones.
  size_t files = 0;
  std::istringstream lines(contents.output);
  for (std::string line; std::getline(lines, line);)
  {
    if (line.rfind('-', 0) != 0)
      continue;
    ++files;
    const std::string path = line.substr(line.find(" ./") + 2);
    bool known = false;
    for (const char* place : {"/usr/bin/", "/usr/lib/clap/", "/usr/lib/lv2/Kestrel.lv2/", "/usr/share/man/man1/",
                              "/usr/share/doc/kestrel/", "/usr/share/kestrel/"})
      known = known || path.rfind(place, 0) == 0;
    EXPECT_TRUE(known) << path;
    if (path.rfind("/usr/share/man/", 0) == 0 || path.rfind("/usr/share/doc/", 0) == 0)
    {
      EXPECT_TRUE(path.ends_with(".gz") || path.ends_with("/copyright")) << path;
    }
  }
  EXPECT_GE(files, 10u) << contents.output;
  // Nothing for the package manager to run: the plug-ins are not libraries of the linker's
  // search path, so there is no ldconfig to call.
  const RunResult control = Run({"dpkg-deb", "-I", deb});
  ASSERT_EQ(control.exitCode, 0) << control.output;
  for (const char* script : {"postinst", "postrm", "preinst", "prerm"})
    EXPECT_EQ(control.output.find(script), std::string::npos) << control.output;

  auto field = [&](const char* name) {
    const RunResult r = Run({"dpkg-deb", "-f", deb, name});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
  };
  EXPECT_EQ(field("Package"), "kestrel\n");
  EXPECT_EQ(field("Version"), KESTREL_VERSION "\n");
  EXPECT_EQ(field("Maintainer"), "Fenmoor Audio <support@fenmoor.audio>\n");
  EXPECT_NE(field("Description"), "\n");
  // Read from the libraries the installed files link: the C++ runtime and libsndfile at least.
  const std::string depends = field("Depends");
  EXPECT_NE(depends.find("libc6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libstdc++6"), std::string::npos) << depends;
  EXPECT_NE(depends.find("libsndfile1"), std::string::npos) << depends;

  // The copyright file names both licences and carries the project's MIT text; the Apache
  // text itself is Debian's common licence file.
  const auto root = dir / "root";
  const RunResult extract = Run({"dpkg-deb", "-x", deb, root.string()});
  ASSERT_EQ(extract.exitCode, 0) << extract.output;
  std::ifstream in(root / "usr/share/doc/kestrel/copyright");
  const std::string copyright{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  for (const char* text : {"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n",
                           "\nCopyright: 2026 Fenmoor Audio\nLicense: Expat\n", "\nFiles: Roboto-Regular.ttf\n",
                           "\nLicense: Apache-2.0\n", "/usr/share/common-licenses/Apache-2.0",
                           "\n Permission is hereby granted, free of charge,"})
    EXPECT_NE(copyright.find(text), std::string::npos) << text << "\n" << copyright;

  // Debian's rules, as Debian's own checker reads them: no error and no warning (the
  // informational tags may stay). No lintianrc of the user or the machine, and Debian's
  // profile whatever the machine's vendor.
  const std::string lintian = FindProgram("lintian");
  if (lintian.empty())
    GTEST_SKIP() << "lintian is not installed: the package was not checked against Debian's rules";
  const RunResult lint = Run({lintian, "--no-cfg", "--profile", "debian", "--fail-on", "error,warning", deb});
  std::istringstream lintLines(lint.output);
  for (std::string line; std::getline(lintLines, line);)
    EXPECT_FALSE(line.rfind("E: ", 0) == 0 || line.rfind("W: ", 0) == 0) << line;
  EXPECT_EQ(lint.exitCode, 0) << lint.output;
}

} // namespace

#endif
