#pragma once
// A manual page (man(7) macros) made from the text a program prints for --help, so that the
// page and the help cannot disagree: the build writes the page from what the built program
// prints.
//
// The help is read in this layout:
//   "Usage: NAME ARGS", and more synopsis lines indented below it, up to a blank line;
//   description paragraphs;
//   "Heading:" lines (unindented, ending in a colon) opening a group of options;
//   option lines "  -x, --option ARG   text", the text continuing on lines indented further;
//   paragraphs after the options: one that begins with a short label ("Exit status: 0 ...")
//   becomes a section of that name (EXIT STATUS), the others go under NOTES.
// Hyphens that begin a word ("--plugin", "-20") are written as minus signs, hyphens inside a
// word ("side-chain") as hyphens; option names are bold and their arguments italic.

#include <optional>
#include <string>
#include <string_view>

namespace kmanpage
{

struct PageInfo
{
  std::string name;          // the program, as typed: "kestrel-render"
  std::string section = "1";
  std::string summary;       // the one line after the name in NAME
  std::string date;          // e.g. "2026-12-13"
  std::string source;        // product and version: "Kestrel 4.1.2"
  std::string manual = "User Commands";
};

/** The page, or nothing (with *error set) when the help has no "Usage:" line first. */
std::optional<std::string> FromHelp(const PageInfo& info, std::string_view help, std::string* error);

/** Text made safe for a line of the page: backslashes, word-initial hyphens, and a line that
 *  would otherwise start with a control character ('.' or '\''). */
std::string EscapeText(std::string_view text);

} // namespace kmanpage
