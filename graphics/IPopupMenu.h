/*
 * Each menu owns its items, and each item can own one submenu, so a whole menu tree is freed with
 * its root and can't be copied. Items get a position in the list, flag bits and a tag; the chosen
 * index and the option flag are set from outside and read back later. ExecFunction hands the menu
 * itself to the completion function, if one is set, so that function can read the chosen item.
 * Clear empties the list and resets the choice but keeps the root title and the completion
 * function.
 */
#pragma once
// IPopupMenu: the model of a menu — items with flags, optional submenus, and the index of
// the item the user chose. Used for context menus and for choosing a parameter's value.

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace iplug::igraphics
{

class IPopupMenu
{
public:
  class Item
  {
  public:
    // Single bits that can be combined with |. The accessors below each test one bit, and the
    // other bits are left as they are.
    enum Flags
    {
      kNoFlags = 0,
      kDisabled = 1 << 0,
      kTitle = 1 << 1,
      kChecked = 1 << 2,
      kSeparator = 1 << 3
    };

    // A null text becomes the empty string. The tag defaults to -1, and AddItem never sets it.
    explicit Item(const char* text, int flags = kNoFlags, int tag = -1)
    : mText(text ? text : ""), mFlags(flags), mTag(tag)
    {
    }

    const char* GetText() const { return mText.c_str(); }
    int GetFlags() const { return mFlags; }
    int GetTag() const { return mTag; }
    bool GetEnabled() const { return !(mFlags & kDisabled); }
    bool GetChecked() const { return mFlags & kChecked; }
    bool GetIsSeparator() const { return mFlags & kSeparator; }
    IPopupMenu* GetSubmenu() const { return mSubmenu.get(); }

    // Sets or clears only the kChecked bit, so disabled or separator flags survive checking and
    // unchecking.
    void SetChecked(bool checked) { mFlags = checked ? (mFlags | kChecked) : (mFlags & ~kChecked); }
    void SetEnabled(bool enabled) { mFlags = enabled ? (mFlags & ~kDisabled) : (mFlags | kDisabled); }
    void SetSubmenu(std::unique_ptr<IPopupMenu> submenu) { mSubmenu = std::move(submenu); }

  private:
    std::string mText;
    std::unique_ptr<IPopupMenu> mSubmenu;
    int mFlags;
    int mTag;
  };

  using CompletionFunc = std::function<void(IPopupMenu*)>;

  explicit IPopupMenu(const char* rootTitle = "") : mRootTitle(rootTitle ? rootTitle : "") {}

  IPopupMenu(const IPopupMenu&) = delete;
  IPopupMenu& operator=(const IPopupMenu&) = delete;

  /** Appends an item, or inserts it before index when index is a valid position. */
  Item* AddItem(const char* text, int index = -1, int flags = Item::kNoFlags)
  {
    // The raw pointer stays valid after the unique_ptr moves into the list, until the item is
    // erased by Clear or the menu is destroyed.
    auto item = std::make_unique<Item>(text, flags);
    Item* p = item.get();
    // With 3 items, index 1 inserts before the current second item. Index 3, -1 or 7 all append.
    if (index >= 0 && index < NItems())
      mItems.insert(mItems.begin() + index, std::move(item));
    else
      mItems.push_back(std::move(item));
    return p;
  }

  int NItems() const { return static_cast<int>(mItems.size()); }
  Item* GetItem(int idx) const
  {
    return idx >= 0 && idx < NItems() ? mItems[static_cast<size_t>(idx)].get() : nullptr;
  }

  /** Checks one item and unchecks every other. */
  void CheckItemAlone(int idx)
  {
    // An idx outside 0..NItems()-1 unchecks every item.
    for (int i = 0; i < NItems(); ++i)
      mItems[static_cast<size_t>(i)]->SetChecked(i == idx);
  }

  int GetChosenItemIdx() const { return mChosenItemIdx; }
  void SetChosenItemIdx(int idx) { mChosenItemIdx = idx; }
  // Null while nothing is chosen (-1) or when the stored index is out of range.
  Item* GetChosenItem() const { return GetItem(mChosenItemIdx); }

  const char* GetRootTitle() const { return mRootTitle.c_str(); }
  void SetRootTitle(const char* title) { mRootTitle = title ? title : ""; }

  bool GetOption() const { return mOption; }
  void SetOption(bool option) { mOption = option; }

  void SetFunction(CompletionFunc func) { mCompletionFunc = std::move(func); }
  const CompletionFunc& GetFunction() const { return mCompletionFunc; }
  void ExecFunction()
  {
    if (mCompletionFunc)
      mCompletionFunc(this);
  }

  /** No items, nothing chosen, option off. */
  void Clear()
  {
    // The root title and the completion function are kept. Item pointers returned by AddItem
    // become invalid here.
    mChosenItemIdx = -1;
    mOption = false;
    mItems.clear();
  }

private:
  std::string mRootTitle;
  std::vector<std::unique_ptr<Item>> mItems;
  int mChosenItemIdx = -1;
  bool mOption = false;
  CompletionFunc mCompletionFunc;
};

} // namespace iplug::igraphics
