// kestrel-manpage: writes a manual page from a saved --help text (see ManPage.h).
//
//   kestrel-manpage --name NAME --section N --summary TEXT --date DATE --source TEXT
//                   HELP-FILE PAGE-FILE

#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "ManPage.h"

namespace
{
// Prints to standard error with the tool's prefix; returning 1 lets callers return it as main's
// exit status.
int Fail(const std::string& message)
{
  std::cerr << "kestrel-manpage: " << message << "\n";
  return 1;
}
} // namespace

int main(int argc, char** argv)
{
  kmanpage::PageInfo info;
  std::string paths[2];
  int nPaths = 0;
  for (int i = 1; i < argc; ++i)
  {
    const std::string arg = argv[i];
    // Each value option points at the PageInfo field it fills; anything else gives null. A
    // repeated option keeps its last value.
    std::string* field = arg == "--name"      ? &info.name
                         : arg == "--section" ? &info.section
                         : arg == "--summary" ? &info.summary
                         : arg == "--date"    ? &info.date
                         : arg == "--source"  ? &info.source
                                              : nullptr;
    if (field)
    {
      // An option with no following argument fails instead of reading past argv.
      if (++i == argc)
        return Fail(arg + " needs a value");
      *field = argv[i];
    }
    else if (!arg.starts_with("--") && nPaths < 2)
    {
      // The first two non-option arguments are the help file, then the page file; a third one
      // fails below.
      paths[nPaths++] = arg;
    }
    else
    {
      return Fail("unexpected argument " + arg);
    }
  }
  // Section defaults to "1"; date and source may stay empty.
  if (nPaths != 2 || info.name.empty() || info.summary.empty())
    return Fail("usage: kestrel-manpage --name NAME --summary TEXT [--section N --date DATE --source TEXT] "
                "HELP-FILE PAGE-FILE");

  std::ifstream in(paths[0], std::ios::binary);
  if (!in)
    return Fail("cannot read " + paths[0]);
  const std::string help{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};

  std::string error;
  const auto page = kmanpage::FromHelp(info, help, &error);
  if (!page)
    return Fail(paths[0] + ": " + error);

  std::ofstream out(paths[1], std::ios::binary | std::ios::trunc);
  out << *page;
  out.close();
  // Checked after close so that a failed flush counts too; the partly written page is then
  // removed.
  if (!out)
  {
    std::remove(paths[1].c_str());
    return Fail("cannot write " + paths[1]);
  }
  return 0;
}
