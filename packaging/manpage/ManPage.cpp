#include "ManPage.h"

#include <cctype>
#include <map>
#include <vector>

namespace kmanpage
{

namespace
{
using Lines = std::vector<std::string_view>;

size_t Indent(std::string_view line)
{
  const size_t first = line.find_first_not_of(' ');
  return first == std::string_view::npos ? line.size() : first;
}

std::string_view Trim(std::string_view text)
{
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos)
    return {};
  const size_t last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

bool IsBlank(std::string_view line) { return Trim(line).empty(); }

bool IsWordByte(char c)
{
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u);
}

/** EscapeText, with every hyphen a minus sign when allMinus is set. */
std::string Escape(std::string_view text, bool allMinus)
{
  std::string out;
  out.reserve(text.size() + 8);
  // A word that begins with a hyphen is an option or a number: all its hyphens are minus
  // signs ("--state-in", "-20"), so that it can be copied from the page. Hyphens inside
  // other words ("side-chain") stay hyphens, unless allMinus says otherwise.
  bool optionWord = allMinus;
  for (size_t i = 0; i < text.size(); ++i)
  {
    const char c = text[i];
    if (c == '-')
    {
      optionWord = optionWord || i == 0 || !IsWordByte(text[i - 1]);
      out += optionWord ? "\\-" : "-";
      continue;
    }
    if (!IsWordByte(c))
      optionWord = allMinus;
    if (c == '\\')
      out += "\\e";
    else
      out += c;
  }
  if (!out.empty() && (out.front() == '.' || out.front() == '\''))
    out.insert(0, "\\&");
  return out;
}

bool IsOptionLine(std::string_view line) { return Indent(line) > 0 && Trim(line).starts_with('-'); }

/** A heading opens a group of options: unindented, ending in a colon, alone in its block or
 *  followed by an option line. */
bool IsHeading(const Lines& block)
{
  const std::string_view first = block.front();
  if (Indent(first) != 0 || !Trim(first).ends_with(':'))
    return false;
  return block.size() == 1 || IsOptionLine(block[1]);
}

/** "Exit status: 0 success; ..." → "Exit status": a capitalised label of one to three words
 *  of letters, then ": " and text. Empty when the line has no such label. */
std::string_view Label(std::string_view line)
{
  const size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0 || !std::isupper(static_cast<unsigned char>(line[0])))
    return {};
  const std::string_view label = line.substr(0, colon);
  int words = 1;
  for (char c : label)
  {
    if (c == ' ')
      ++words;
    else if (!std::isalpha(static_cast<unsigned char>(c)))
      return {};
  }
  return words <= 3 && !label.ends_with(' ') && label.find("  ") == std::string_view::npos ? label : std::string_view{};
}

std::string Upper(std::string_view text)
{
  std::string out(text);
  for (char& c : out)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

/** A macro argument: escaped text in double quotes (a quote inside becomes \(dq). */
std::string Argument(std::string_view text)
{
  std::string out = "\"";
  for (char c : EscapeText(text))
  {
    if (c == '"')
      out += "\\(dq";
    else
      out += c;
  }
  return out + "\"";
}

/** One word of a synopsis or an option's term: options (and the program name) bold, their
 *  arguments italic, surrounding brackets and a trailing comma roman. */
std::string FormatWord(std::string_view word, bool bold)
{
  size_t open = 0;
  while (open < word.size() && word[open] == '[')
    ++open;
  size_t close = word.size();
  while (close > open && (word[close - 1] == ']' || word[close - 1] == ','))
    --close;
  const std::string_view core = word.substr(open, close - open);
  if (core.empty())
    return EscapeText(word);
  const bool isOption = bold || core.starts_with('-');
  // The program's name is typed as it stands: its hyphens are minus signs, as an option's.
  return std::string(word.substr(0, open)) + (isOption ? "\\fB" : "\\fI") + Escape(core, bold) + "\\fR" +
         std::string(word.substr(close));
}

std::string FormatWords(std::string_view text, bool firstBold)
{
  std::string out;
  bool first = true;
  size_t pos = 0;
  while (pos < text.size())
  {
    const size_t start = text.find_first_not_of(' ', pos);
    if (start == std::string_view::npos)
      break;
    size_t end = text.find(' ', start);
    if (end == std::string_view::npos)
      end = text.size();
    if (!out.empty())
      out += ' ';
    out += FormatWord(text.substr(start, end - start), first && firstBold);
    first = false;
    pos = end;
  }
  return out;
}

/** The column where the help's option texts begin: the most common one among option lines
 *  that have two spaces between term and text. 0 when there is none. */
size_t DescriptionColumn(const Lines& lines)
{
  std::map<size_t, int> counts;
  for (std::string_view line : lines)
  {
    if (!IsOptionLine(line))
      continue;
    const size_t gap = line.find("  ", Indent(line));
    const size_t text = gap == std::string_view::npos ? gap : line.find_first_not_of(' ', gap);
    if (text != std::string_view::npos)
      ++counts[text];
  }
  size_t column = 0;
  int most = 0;
  for (const auto& [at, count] : counts)
  {
    if (count > most)
    {
      column = at;
      most = count;
    }
  }
  return column;
}

/** Where an option line's term ends and its text begins: at the first run of two spaces,
 *  else (a term too long for two spaces before the text) at the description column when a
 *  space stands just before it; else the term is the whole line. */
size_t TermEnd(std::string_view line, size_t column)
{
  const size_t gap = line.find("  ", Indent(line));
  if (gap != std::string_view::npos)
    return gap;
  if (column > 0 && column < line.size() && line[column - 1] == ' ' && line[column] != ' ')
    return column - 1;
  return line.size();
}

class Writer
{
public:
  Writer(const PageInfo& info, size_t descriptionColumn) : mInfo(info), mDescriptionColumn(descriptionColumn) {}

  void Header()
  {
    mOut += ".\\\" Made from the text of \"" + mInfo.name + " --help\" when the program is built.\n";
    mOut += ".TH " + Argument(Upper(mInfo.name)) + " " + Argument(mInfo.section) + " " + Argument(mInfo.date) + " " +
            Argument(mInfo.source) + " " + Argument(mInfo.manual) + "\n";
    mOut += ".SH NAME\n" + EscapeText(mInfo.name) + " \\- " + EscapeText(mInfo.summary) + "\n";
  }

  void Synopsis(const std::vector<std::string_view>& lines)
  {
    mOut += ".SH SYNOPSIS\n";
    for (size_t i = 0; i < lines.size(); ++i)
    {
      if (i > 0)
        mOut += ".br\n";
      mOut += FormatWords(lines[i], true) + "\n";
    }
  }

  void Block(const Lines& block)
  {
    if (IsHeading(block))
    {
      OpenOptions();
      std::string_view heading = Trim(block.front());
      heading.remove_suffix(1);
      mOut += ".SS " + Argument(heading) + "\n";
      Options(block, 1);
    }
    else if (IsOptionLine(block.front()))
    {
      OpenOptions();
      Options(block, 0);
    }
    else if (!mInOptions && !mAfterOptions)
    {
      Paragraph("DESCRIPTION", mDescriptionOpen, block, 0);
    }
    else
    {
      mInOptions = false;
      mAfterOptions = true;
      const std::string_view label = Label(Trim(block.front()));
      if (!label.empty())
      {
        mOut += ".SH " + Argument(Upper(label)) + "\n";
        mOut += EscapeText(Trim(Trim(block.front()).substr(label.size() + 1))) + "\n";
        Text(block, 1);
      }
      else
      {
        Paragraph("NOTES", mNotesOpen, block, 0);
      }
    }
  }

  std::string Take() { return std::move(mOut); }

private:
  void OpenOptions()
  {
    if (!mOptionsOpen)
      mOut += ".SH OPTIONS\n";
    mOptionsOpen = true;
    mInOptions = true;
  }

  void Paragraph(const char* section, bool& open, const Lines& block, size_t from)
  {
    mOut += open ? std::string(".PP\n") : ".SH " + std::string(section) + "\n";
    open = true;
    Text(block, from);
  }

  void Text(const Lines& block, size_t from)
  {
    for (size_t i = from; i < block.size(); ++i)
      mOut += EscapeText(Trim(block[i])) + "\n";
  }

  void Options(const Lines& block, size_t from)
  {
    size_t optionIndent = 0;
    for (size_t i = from; i < block.size(); ++i)
    {
      const std::string_view line = block[i];
      const std::string_view text = Trim(line);
      if (IsOptionLine(line) && (optionIndent == 0 || Indent(line) <= optionIndent))
      {
        optionIndent = Indent(line);
        const size_t end = TermEnd(line, mDescriptionColumn);
        const std::string_view term = Trim(line.substr(0, end));
        const std::string_view description = Trim(line.substr(end));
        mOut += ".TP\n" + FormatWords(term, false) + "\n";
        if (!description.empty())
          mOut += EscapeText(description) + "\n";
      }
      else
      {
        mOut += EscapeText(text) + "\n";
      }
    }
  }

  const PageInfo& mInfo;
  const size_t mDescriptionColumn;
  std::string mOut;
  bool mDescriptionOpen = false;
  bool mOptionsOpen = false;
  bool mInOptions = false;
  bool mAfterOptions = false;
  bool mNotesOpen = false;
};
} // namespace

std::string EscapeText(std::string_view text) { return Escape(text, false); }

std::optional<std::string> FromHelp(const PageInfo& info, std::string_view help, std::string* error)
{
  Lines lines;
  for (size_t pos = 0; pos < help.size();)
  {
    size_t end = help.find('\n', pos);
    if (end == std::string_view::npos)
      end = help.size();
    std::string_view line = help.substr(pos, end - pos);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
      line.remove_suffix(1);
    lines.push_back(line);
    pos = end + 1;
  }

  size_t i = 0;
  while (i < lines.size() && IsBlank(lines[i]))
    ++i;
  constexpr std::string_view kUsage = "Usage:";
  if (i == lines.size() || !lines[i].starts_with(kUsage) || IsBlank(lines[i].substr(kUsage.size())))
  {
    if (error)
      *error = "the help does not begin with a \"Usage: NAME ...\" line";
    return std::nullopt;
  }

  Writer writer(info, DescriptionColumn(lines));
  writer.Header();
  std::vector<std::string_view> synopsis{Trim(lines[i].substr(kUsage.size()))};
  for (++i; i < lines.size() && !IsBlank(lines[i]) && Indent(lines[i]) > 0; ++i)
    synopsis.push_back(Trim(lines[i]));
  writer.Synopsis(synopsis);

  Lines block;
  for (; i <= lines.size(); ++i)
  {
    if (i == lines.size() || IsBlank(lines[i]))
    {
      if (!block.empty())
        writer.Block(block);
      block.clear();
    }
    else
    {
      block.push_back(lines[i]);
    }
  }
  return writer.Take();
}

} // namespace kmanpage
