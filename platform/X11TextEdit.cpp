/*
 * Edits one line of UTF-8 text held as a byte string with a caret and an anchor. Both are byte
 * offsets kept on character boundaries, and the selection is the range between them in either
 * order. Insert filters and length-checks input before replacing the selection. The movement calls
 * step whole characters through PrevBoundary and NextBoundary.
 */
#include "X11TextEdit.h"

#include <algorithm>
#include <cstring>

namespace iplug::igraphics
{

namespace
{

// True for UTF-8 continuation bytes (10xxxxxx), so counting the other bytes counts characters.
bool IsContinuation(char c)
{
  return (static_cast<unsigned char>(c) & 0xc0) == 0x80;
}

} // namespace

size_t TextEditModel::CountChars(const std::string& s)
{
  return static_cast<size_t>(std::count_if(s.begin(), s.end(), [](char c) { return !IsContinuation(c); }));
}

void TextEditModel::SetText(const char* text)
{
  mText = text ? text : "";
  // New text starts fully selected, with the caret at its end.
  mAnchor = 0;
  mCaret = mText.size();
}

bool TextEditModel::Insert(const char* utf8)
{
  if (!utf8 || !*utf8)
    return false;
  const std::string add(utf8);
  for (const char c : add)
  {
    // Control characters never go into a one-line field.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
      return false;
    // With an allowed set, any byte outside ASCII or outside the set rejects the whole insert.
    if (!mAllowed.empty() && (static_cast<unsigned char>(c) >= 0x80 || mAllowed.find(c) == std::string::npos))
      return false;
  }
  // mMaxChars counts the characters left once the selection is replaced. "abc" with "b" selected,
  // a limit of 3 and "xy" inserted gives 2 + 2 = 4, so the insert is refused. A limit of 0 or less
  // means no limit.
  const size_t remaining = CountChars(mText) - CountChars(mText.substr(SelectionStart(), SelectionEnd() - SelectionStart()));
  if (mMaxChars > 0 && remaining + CountChars(add) > static_cast<size_t>(mMaxChars))
    return false;

  DeleteSelection();
  mText.insert(mCaret, add);
  mCaret += add.size();
  mAnchor = mCaret;
  return true;
}

void TextEditModel::DeleteSelection()
{
  const size_t start = SelectionStart();
  mText.erase(start, SelectionEnd() - start);
  mCaret = mAnchor = start;
}

void TextEditModel::Backspace()
{
  if (HasSelection())
    return DeleteSelection();
  if (mCaret == 0)
    return;
  // In "aé" (bytes 61 C3 A9), a caret at 3 steps back past A9 to 1, so the whole é is erased.
  const size_t prev = PrevBoundary(mCaret);
  mText.erase(prev, mCaret - prev);
  mCaret = mAnchor = prev;
}

void TextEditModel::Delete()
{
  if (HasSelection())
    return DeleteSelection();
  if (mCaret >= mText.size())
    return;
  mText.erase(mCaret, NextBoundary(mCaret) - mCaret);
  mAnchor = mCaret;
}

void TextEditModel::Left(bool extend)
{
  // Without extend, an existing selection collapses to its left edge instead of the caret moving.
  if (!extend && HasSelection())
    mCaret = SelectionStart();
  else
    mCaret = PrevBoundary(mCaret);
  if (!extend)
    mAnchor = mCaret;
}

void TextEditModel::Right(bool extend)
{
  if (!extend && HasSelection())
    mCaret = SelectionEnd();
  else
    mCaret = NextBoundary(mCaret);
  if (!extend)
    mAnchor = mCaret;
}

void TextEditModel::Home(bool extend)
{
  mCaret = 0;
  if (!extend)
    mAnchor = mCaret;
}

void TextEditModel::End(bool extend)
{
  mCaret = mText.size();
  if (!extend)
    mAnchor = mCaret;
}

void TextEditModel::SelectAll()
{
  mAnchor = 0;
  mCaret = mText.size();
}

size_t TextEditModel::PrevBoundary(size_t pos) const
{
  if (pos == 0)
    return 0;
  --pos;
  while (pos > 0 && IsContinuation(mText[pos]))
    --pos;
  return pos;
}

size_t TextEditModel::NextBoundary(size_t pos) const
{
  if (pos >= mText.size())
    return mText.size();
  ++pos;
  while (pos < mText.size() && IsContinuation(mText[pos]))
    ++pos;
  return pos;
}

} // namespace iplug::igraphics
