#pragma once
// The editing rules of the view's one-line text field, free of any window: UTF-8 text,
// a caret, a selection, and the characters and length a parameter's field accepts.

#include <cstddef>
#include <string>

namespace iplug::igraphics
{

/** How a key or focus change left the text field. */
enum class ETextEntryResult
{
  Editing, // still open
  Commit,  // Return, Enter, or focus leaving: the text is applied
  Cancel   // Escape: nothing is applied
};

class TextEditModel
{
public:
  /**
   * Accept only characters of allowed (ASCII; empty = any) and at most maxChars
   * characters (0 or less = any). Applies to typing, not to the initial text.
   */
  void SetFilter(std::string allowed, int maxChars)
  {
    mAllowed = std::move(allowed);
    mMaxChars = maxChars;
  }
  /** The text, with all of it selected (typing replaces it) and the caret at its end. */
  void SetText(const char* text);

  const std::string& Text() const { return mText; }
  /** Byte offsets of the caret and of the selection (start ≤ end; equal when none). */
  size_t Caret() const { return mCaret; }
  size_t SelectionStart() const { return std::min(mAnchor, mCaret); }
  size_t SelectionEnd() const { return std::max(mAnchor, mCaret); }
  bool HasSelection() const { return mAnchor != mCaret; }

  /** Types text (replacing the selection); false, and nothing changes, when the filter
   *  refuses a character or the length would pass the limit. */
  bool Insert(const char* utf8);
  /** Deletes the selection, else the character before (Backspace) or after the caret. */
  void Backspace();
  void Delete();
  /** Caret movement; with extend the selection grows, else it collapses. */
  void Left(bool extend);
  void Right(bool extend);
  void Home(bool extend);
  void End(bool extend);
  void SelectAll();

  /** Number of characters (code points) of a UTF-8 string. */
  static size_t CountChars(const std::string& s);

private:
  size_t PrevBoundary(size_t pos) const;
  size_t NextBoundary(size_t pos) const;
  void DeleteSelection();

  std::string mText;
  size_t mCaret = 0;
  size_t mAnchor = 0;
  std::string mAllowed;
  int mMaxChars = 0;
};

} // namespace iplug::igraphics
