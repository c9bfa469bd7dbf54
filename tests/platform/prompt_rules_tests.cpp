// The text field's editing rules and the popup menu's rows, without a server.

#include <gtest/gtest.h>

#include <memory>

#include "X11PopupMenu.h"
#include "X11TextEdit.h"

using namespace iplug::igraphics;

namespace
{

// SetText selects the whole text, so the first Insert replaces all 8 bytes of "-12.5 dB" with "3"
// and leaves a bare caret. Caret positions and selection bounds are byte offsets, yet each move or
// erase steps over a whole UTF-8 character.
TEST(TextEditModel, TypingReplacesTheSelectedTextAndEditsByCharacter)
{
  TextEditModel e;
  e.SetText("-12.5 dB");
  EXPECT_EQ(e.SelectionStart(), 0u);
  EXPECT_EQ(e.SelectionEnd(), 8u);
  EXPECT_TRUE(e.Insert("3"));
  EXPECT_EQ(e.Text(), "3");
  EXPECT_FALSE(e.HasSelection());

  // Multi-byte characters are one step for the caret, Backspace and Delete.
  e.SetText("a\xc3\xa4\xe2\x82\xac");
  // "a" + "ä" (2 bytes) + "€" (3 bytes) is 6 bytes. Backspace from the end removes the 3 bytes of
  // "€". Left then jumps from 3 back to 1 over the 2-byte "ä", and Delete removes "ä". Backspace
  // at offset 0 does nothing.
  e.End(false);
  e.Backspace();
  EXPECT_EQ(e.Text(), "a\xc3\xa4");
  e.Left(false);
  EXPECT_EQ(e.Caret(), 1u);
  e.Delete();
  EXPECT_EQ(e.Text(), "a");
  e.Home(false);
  e.Backspace();
  EXPECT_EQ(e.Text(), "a");

  // Shift-extended selection, then a collapse to its end.
  e.SetText("12345");
  // Home collapses the select-all left by SetText before Shift extends from 0. Right without Shift
  // then collapses to the selection's end (2), not one step past it. A refused Insert such as a
  // tab leaves the text untouched.
  e.Home(false);
  e.Right(true);
  e.Right(true);
  EXPECT_EQ(e.SelectionStart(), 0u);
  EXPECT_EQ(e.SelectionEnd(), 2u);
  e.Right(false);
  EXPECT_EQ(e.Caret(), 2u);
  EXPECT_FALSE(e.HasSelection());
  EXPECT_FALSE(e.Insert("\t"));
  EXPECT_EQ(e.Text(), "12345");
}

// A filter refuses the whole insertion if any character is outside the allowed set or the result
// would exceed maxChars. A refusal changes nothing. The length is counted after the selection is
// replaced, which is why "7" fits into a 3-character field that held "-12.50 dB". An empty set
// with a limit of 0 accepts anything.
TEST(TextEditModel, ParameterFieldsAcceptTheirCharactersUpToTheLength)
{
  struct Case
  {
    const char* allowed;
    int maxChars;
    const char* initial;
    const char* typed;
    bool accepted;
    const char* result;
  };
  const Case cases[] = {
      {"0123456789.-+", 7, "", "-12.5", true, "-12.5"},
      {"0123456789.-+", 7, "", "1e3", false, ""},
      {"0123456789-+", 7, "", "1.5", false, ""},
      {"0123456789-+", 7, "", "+42", true, "+42"},
      {"0123456789.-+", 3, "", "1234", false, ""},
      {"0123456789.-+", 7, "", "\xc3\xa4", false, ""},
      // The initial text is selected, so typing replaces it and only the new text counts.
      {"0123456789.-+", 3, "-12.50 dB", "7", true, "7"},
      {"", 0, "", "any text", true, "any text"},
  };
  for (const Case& c : cases)
  {
    TextEditModel e;
    e.SetFilter(c.allowed, c.maxChars);
    e.SetText(c.initial);
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(e.Insert(c.typed), c.accepted);
    // On refusal the text must still be the initial text, selection included.
    EXPECT_EQ(e.Text(), c.accepted ? c.result : c.initial);
  }
}

// FlattenMenu walks depth-first and puts each submenu's rows right after the item that opens it,
// one depth deeper. index is the position within the row's own menu, so "Deep" is index 0 at depth
// 2. Rows that open a submenu, and disabled, separator and title rows, are not choosable. menu
// points at the owning menu, and checked is copied from the item.
TEST(PopupRows, SubmenusFollowTheirItemIndented)
{
  IPopupMenu menu;
  menu.AddItem("Alpha");
  menu.AddItem("Beta", -1, IPopupMenu::Item::kDisabled);
  menu.AddItem("", -1, IPopupMenu::Item::kSeparator);
  auto sub = std::make_unique<IPopupMenu>();
  sub->AddItem("Sub1", -1, IPopupMenu::Item::kChecked);
  auto subsub = std::make_unique<IPopupMenu>();
  subsub->AddItem("Deep");
  sub->AddItem("Further")->SetSubmenu(std::move(subsub));
  IPopupMenu* subMenu = sub.get();
  menu.AddItem("More")->SetSubmenu(std::move(sub));
  menu.AddItem("Title", -1, IPopupMenu::Item::kTitle);

  const std::vector<PopupRow> rows = FlattenMenu(menu);
  struct Expect
  {
    const char* text;
    int depth;
    int index;
    bool choosable;
  };
  const Expect expected[] = {
      {"Alpha", 0, 0, true}, {"Beta", 0, 1, false}, {"", 0, 2, false},     {"More", 0, 3, false},
      {"Sub1", 1, 0, true},  {"Further", 1, 1, false}, {"Deep", 2, 0, true}, {"Title", 0, 4, false},
  };
  ASSERT_EQ(rows.size(), std::size(expected));
  for (size_t i = 0; i < rows.size(); ++i)
  {
    SCOPED_TRACE(expected[i].text);
    EXPECT_EQ(rows[i].text, expected[i].text);
    EXPECT_EQ(rows[i].depth, expected[i].depth);
    EXPECT_EQ(rows[i].index, expected[i].index);
    EXPECT_EQ(rows[i].Choosable(), expected[i].choosable);
  }
  EXPECT_EQ(rows[4].menu, subMenu);
  EXPECT_TRUE(rows[4].checked);
}

} // namespace
