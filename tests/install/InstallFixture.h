#pragma once
// Runs the build's own install and packaging commands into a private temporary directory,
// without a shell, and reads what they produced.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace install_test
{

namespace fs = std::filesystem;

struct RunResult
{
  int exitCode = -1;
  std::string output; // standard output and error together
};

class InstallFixture : public ::testing::Test
{
protected:
  void SetUp() override
  {
    std::string pattern = (fs::temp_directory_path() / "kestrel-install-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir = pattern;
  }

  void TearDown() override
  {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }

  /** Runs args[0] (looked up in PATH when it has no slash) with extra "NAME=value"
   *  entries added to the environment, or replacing the same names there. */
  RunResult Run(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) const
  {
    const std::string outPath = (dir / "run-output.txt").string();
    std::vector<std::string> environment = env;
    for (char** e = environ; *e; ++e)
    {
      const std::string entry = *e;
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& own : env)
        replaced = replaced || own.substr(0, own.find('=')) == name;
      if (!replaced)
        environment.push_back(entry);
    }
    std::vector<char*> argv, envp;
    for (const std::string& a : args)
      argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : environment)
      envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);

    RunResult result;
    if (spawned != 0)
    {
      result.output = "cannot start " + args[0];
      return result;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream out(outPath);
    result.output.assign(std::istreambuf_iterator<char>(out), std::istreambuf_iterator<char>());
    return result;
  }

  /** The path of an executable named name in PATH, or empty when there is none. */
  static std::string FindProgram(const std::string& name)
  {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "";
    for (size_t start = 0; start <= dirs.size();)
    {
      size_t end = dirs.find(':', start);
      if (end == std::string::npos)
        end = dirs.size();
      const fs::path candidate = fs::path(dirs.substr(start, end - start)) / name;
      if (end > start && access(candidate.c_str(), X_OK) == 0)
        return candidate.string();
      start = end + 1;
    }
    return {};
  }

  /** Every regular file below root, as paths relative to it. */
  static std::vector<std::string> FilesBelow(const fs::path& root)
  {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
      if (entry.is_regular_file())
        files.push_back(fs::relative(entry.path(), root).string());
    }
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path dir;
};

} // namespace install_test
