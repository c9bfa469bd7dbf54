// The manual page made from a --help text (packaging/manpage): the page's structure, and the
// escapes that keep options and minus signs intact and text from being read as requests.

#include <gtest/gtest.h>

#include <string>

#include "ManPage.h"

namespace
{

// The date and source go verbatim into the .TH line, and the name goes there in upper case.
kmanpage::PageInfo Info()
{
  kmanpage::PageInfo info;
  info.name = "tool-x";
  info.summary = "do things to files";
  info.date = "2026-12-13";
  info.source = "Tool 1.0";
  return info;
}

TEST(ManPage, EscapesTextForRoff)
{
  const struct
  {
    const char* text;
    // The expected roff text for each input. Hyphens become minus signs only where they start an
    // option or a number.
    const char* escaped;
  } cases[] = {
    {"side-chain and 24-bit", "side-chain and 24-bit"},        // hyphens inside words stay hyphens
    {"see --state-in", "see \\-\\-state\\-in"},                 // an option's hyphens are all minus signs
    {"-q, --quiet", "\\-q, \\-\\-quiet"},
    {"Threshold=-20 (-60 dB)", "Threshold=\\-20 (\\-60 dB)"}, // negative numbers
    {"caf\xC3\xA9-bar", "caf\xC3\xA9-bar"},                     // UTF-8 letters are part of a word
    {"a\\b", "a\\eb"},                                         // a backslash is printed, not an escape
    {".clap module", "\\&.clap module"},                       // not a request
    {"'quoted' text", "\\&'quoted' text"},
    {"", ""},
  };
  // The input is streamed on failure, so the message names the case that broke.
  for (const auto& c : cases)
    EXPECT_EQ(kmanpage::EscapeText(c.text), c.escaped) << c.text;
}

TEST(ManPage, MakesThePageFromTheHelpsSections)
{
  // This help exercises each rule. The usage line has an indented second form, and blank lines
  // separate paragraphs. Headings end with a colon, option lines are indented two spaces, and
  // continuation lines sit at the text column. It ends with a trailing note and an exit-status
  // line.
  const char* help = "Usage: tool-x [options] INPUT OUTPUT\n"
                     "       tool-x --list\n"
                     "\n"
                     "Reads INPUT and writes OUTPUT,\n"
                     "changed.\n"
                     "\n"
                     "Second paragraph.\n"
                     "\n"
                     "Files:\n"
                     "  --in FILE     read FILE\n"
                     "                (twice)\n"
                     "  --long-option run it long\n"
                     "  -h, --help    this text\n"
                     "\n"
                     "More:\n"
                     "  --list\n"
                     "                list and exit\n"
                     "\n"
                     "Levels are in dB: a note.\n"
                     "\n"
                     "Exit status: 0 success; 1 failure.\n"
                     "\n";
  std::string error;
  const auto page = kmanpage::FromHelp(Info(), help, &error);
  ASSERT_TRUE(page) << error;
  // The expected page shows the mapping. The two usage forms are joined by .br, with the program
  // and option words bold and the other words italic. Paragraphs are split by .PP, each heading
  // becomes .SS, and each option becomes a .TP entry. A colon-less paragraph after the options
  // goes under NOTES, and the Exit status text goes under EXIT STATUS.
  EXPECT_EQ(*page, ".\\\" Made from the text of \"tool-x --help\" when the program is built.\n"
                   ".TH \"TOOL-X\" \"1\" \"2026-12-13\" \"Tool 1.0\" \"User Commands\"\n"
                   ".SH NAME\n"
                   "tool-x \\- do things to files\n"
                   ".SH SYNOPSIS\n"
                   "\\fBtool\\-x\\fR [\\fIoptions\\fR] \\fIINPUT\\fR \\fIOUTPUT\\fR\n"
                   ".br\n"
                   "\\fBtool\\-x\\fR \\fB\\-\\-list\\fR\n"
                   ".SH DESCRIPTION\n"
                   "Reads INPUT and writes OUTPUT,\n"
                   "changed.\n"
                   ".PP\n"
                   "Second paragraph.\n"
                   ".SH OPTIONS\n"
                   ".SS \"Files\"\n"
                   ".TP\n"
                   "\\fB\\-\\-in\\fR \\fIFILE\\fR\n"
                   "read FILE\n"
                   "(twice)\n"
                   ".TP\n"
                   "\\fB\\-\\-long\\-option\\fR\n" // one space before its text, at the text column
                   "run it long\n"
                   ".TP\n"
                   "\\fB\\-h\\fR, \\fB\\-\\-help\\fR\n"
                   "this text\n"
                   ".SS \"More\"\n"
                   ".TP\n"
                   "\\fB\\-\\-list\\fR\n"
                   "list and exit\n"
                   ".SH NOTES\n"
                   "Levels are in dB: a note.\n"
                   ".SH \"EXIT STATUS\"\n"
                   "0 success; 1 failure.\n");
}

TEST(ManPage, RefusesHelpWithoutAUsageLine)
{
  // Input is refused when it is empty, blank, has no usage line, or has a bare "Usage:" with
  // nothing after it. Each error message mentions Usage.
  for (const char* help : {"", "\n\n", "tool-x does things\n", "Usage:\n  --in FILE  read\n"})
  {
    std::string error;
    EXPECT_FALSE(kmanpage::FromHelp(Info(), help, &error)) << help;
    EXPECT_NE(error.find("Usage"), std::string::npos) << error;
  }
}

TEST(ManPage, QuotesMacroArguments)
{
  kmanpage::PageInfo info = Info();
  // A double quote inside a quoted macro argument would end it early, so it must come out as \(dq.
  info.source = "Tool \"Q\" 1.0";
  // A lone usage line is enough for a page, and a null error pointer is accepted.
  const auto page = kmanpage::FromHelp(info, "Usage: tool-x\n", nullptr);
  ASSERT_TRUE(page);
  EXPECT_NE(page->find(".TH \"TOOL-X\" \"1\" \"2026-12-13\" \"Tool \\(dqQ\\(dq 1.0\" \"User Commands\"\n"),
            std::string::npos)
    << *page;
}

} // namespace
