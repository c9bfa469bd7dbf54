#pragma once
// Keyboard: X keysyms to the framework's virtual-key codes and key presses.

#include "IGraphicsStructs.h"

namespace iplug::igraphics
{

/** Keypad Enter: the Return code with bit 15 set. */
constexpr int kVK_KeypadEnter = 13 | 0x8000;

/** The virtual-key code of a keysym (letters as their upper-case code), 0 for a key
 *  outside the table. */
int VirtualKeyFromKeySym(unsigned long keysym);

/** The Unicode character a keysym types, 0 when it types none (function keys, control
 *  characters, keysyms of legacy national sets). */
char32_t CharacterFromKeySym(unsigned long keysym);

/** Up to four bytes of UTF-8 for a character and a terminating NUL; the byte count. */
int EncodeUTF8(char32_t c, char (&out)[5]);

/**
 * The key press for a keysym typed with the X modifier state (Shift → shift, Control →
 * control, Mod1 → alt). A key outside the table has VK 0, shift cleared, and arrives as
 * its character only.
 */
IKeyPress MakeKeyPress(unsigned long keysym, unsigned int state);

} // namespace iplug::igraphics
