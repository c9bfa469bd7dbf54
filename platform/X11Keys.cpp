/*
 * Turns X keysyms into the framework's key input: a virtual-key code from fixed ranges and a
 * table, a Unicode character from the Latin-1 and Unicode keysym rules, and that character as
 * NUL-terminated UTF-8. MakeKeyPress combines all three with the Shift, Control and Mod1 bits of
 * the event state. The other functions keep no state and can be called in any order.
 */
#include "X11Keys.h"

#include <X11/X.h>
#include <X11/keysym.h>

namespace iplug::igraphics
{

// Contiguous keysym runs are checked before the switch, and each maps by its offset: XK_c gives 2
// + 65 = 67, the same code as XK_C, and XK_F5 gives 4 + 112 = 116.
int VirtualKeyFromKeySym(unsigned long keysym)
{
  if (keysym >= XK_a && keysym <= XK_z)
    return static_cast<int>(keysym - XK_a) + 65;
  if (keysym >= XK_A && keysym <= XK_Z)
    return static_cast<int>(keysym - XK_A) + 65;
  if (keysym >= XK_0 && keysym <= XK_9)
    return static_cast<int>(keysym - XK_0) + 48;
  // Keypad digits reach this range only as XK_KP_0 to XK_KP_9. The keypad's navigation keysyms are
  // mapped in the switch below to the same codes as the main navigation keys.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<int>(keysym - XK_KP_0) + 96;
  if (keysym >= XK_F1 && keysym <= XK_F24)
    return static_cast<int>(keysym - XK_F1) + 112;

  switch (keysym)
  {
    case XK_BackSpace: return 8;
    case XK_Tab:
    case XK_ISO_Left_Tab: // Shift+Tab
    case XK_KP_Tab: return 9;
    case XK_Linefeed: return 10;
    case XK_Return: return 13;
    case XK_Escape: return 27;
    case XK_space:
    case XK_KP_Space: return 32;
    case XK_Prior:
    case XK_KP_Prior: return 33;
    case XK_Next:
    case XK_KP_Next: return 34;
    case XK_End:
    case XK_KP_End: return 35;
    case XK_Home:
    case XK_KP_Home: return 36;
    case XK_Left:
    case XK_KP_Left: return 37;
    case XK_Up:
    case XK_KP_Up: return 38;
    case XK_Right:
    case XK_KP_Right: return 39;
    case XK_Down:
    case XK_KP_Down: return 40;
    case XK_Insert:
    case XK_KP_Insert:
    case XK_Help: return 45;
    case XK_Delete:
    case XK_KP_Delete: return 46;
    case XK_KP_Multiply: return 106;
    case XK_KP_Add: return 107;
    case XK_KP_Equal: return 108;
    case XK_KP_Subtract: return 109;
    case XK_KP_Decimal:
    case XK_KP_Separator: return 110;
    case XK_KP_Divide: return 111;
    case XK_Clear:
    case XK_Num_Lock: return 144; // the key in the keypad's top-left corner
    case XK_KP_Enter: return kVK_KeypadEnter;
    default: return 0;
  }
}

char32_t CharacterFromKeySym(unsigned long keysym)
{
  // Latin-1 keysyms are their own code points; Unicode keysyms carry theirs in the low
  // 24 bits.
  if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
    return static_cast<char32_t>(keysym);
  // Keysyms with 0x01 in the top byte carry a code point in the low 24 bits. C0 and C1 controls,
  // UTF-16 surrogates and values past U+10FFFF type nothing.
  if ((keysym & 0xff000000UL) == 0x01000000UL)
  {
    const unsigned long c = keysym & 0x00ffffffUL;
    const bool control = c < 0x20 || (c >= 0x7f && c < 0xa0);
    const bool surrogate = c >= 0xd800 && c <= 0xdfff;
    return control || surrogate || c > 0x10ffff ? 0 : static_cast<char32_t>(c);
  }

  switch (keysym)
  {
    case XK_KP_Space: return U' ';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Add: return U'+';
    case XK_KP_Separator: return U',';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Decimal: return U'.';
    case XK_KP_Divide: return U'/';
    case XK_KP_Equal: return U'=';
    case XK_EuroSign: return U'\u20ac';
    default: break;
  }
  // Keypad digits type their digit: XK_KP_7 gives U'0' + 7.
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9)
    return static_cast<char32_t>(U'0' + (keysym - XK_KP_0));
  return 0;
}

// Picks 1 to 4 bytes by the code point's range. For example, U+00E9 is below 0x800, so it becomes
// 0xC3 (0xC0 | 0x03) then 0xA9 (0x80 | 0x29), with a count of 2. Zero and values past U+10FFFF
// write only the NUL and return 0.
int EncodeUTF8(char32_t c, char (&out)[5])
{
  int n = 0;
  if (c == 0 || c > 0x10ffff)
    n = 0;
  else if (c < 0x80)
    out[n++] = static_cast<char>(c);
  else if (c < 0x800)
  {
    out[n++] = static_cast<char>(0xc0 | (c >> 6));
    out[n++] = static_cast<char>(0x80 | (c & 0x3f));
  }
  else if (c < 0x10000)
  {
    out[n++] = static_cast<char>(0xe0 | (c >> 12));
    out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out[n++] = static_cast<char>(0x80 | (c & 0x3f));
  }
  else
  {
    out[n++] = static_cast<char>(0xf0 | (c >> 18));
    out[n++] = static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out[n++] = static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out[n++] = static_cast<char>(0x80 | (c & 0x3f));
  }
  out[n] = '\0';
  return n;
}

IKeyPress MakeKeyPress(unsigned long keysym, unsigned int state)
{
  IKeyPress key;
  key.VK = VirtualKeyFromKeySym(keysym);
  // Shift counts only for keys with a virtual-key code, while control and alt are kept for every
  // key.
  key.S = (state & ShiftMask) != 0 && key.VK != 0;
  key.C = (state & ControlMask) != 0;
  key.A = (state & Mod1Mask) != 0;
  // The byte count is not needed here: utf8 is always NUL-terminated, and it is empty when the
  // keysym types no character.
  EncodeUTF8(CharacterFromKeySym(keysym), key.utf8);
  return key;
}

} // namespace iplug::igraphics
