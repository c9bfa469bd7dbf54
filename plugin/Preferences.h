#pragma once
// Per-user preferences of Fenmoor Audio's products, kept as small text files in one
// folder: $XDG_CONFIG_HOME/Fenmoor Audio/ when that variable holds an absolute path, else
// ~/.config/Fenmoor Audio/. Each product has its own files, named after its product word
// ("kestrel" → "kestrel-display-scale.txt").
//
// The display scale is one line, the scale with four decimals ("1.2500"). Reading and
// writing use the C locale's decimal point whatever locale the host has set, so every
// host reads what any other host wrote. A save writes a temporary file beside the old one
// and renames it over it: a crash or a full disk leaves the previous file, never a
// truncated one. Nothing here clamps: callers keep the scale within their own limits.
//
// Main thread only; no locking (the last editor to close wins).

#include <string>

namespace fenmoor::prefs
{

/** The preferences folder, ending in a slash; empty when no home folder can be found. */
std::string GetPreferencesDirectory();

/** The display-scale file of a product: the folder, the product word with each of
 *  " * / : < > ? \ | replaced by '_', and "-display-scale.txt". Empty for a null or empty
 *  word or when there is no folder. */
std::string GetDisplayScalePath(const char* productName);

/**
 * Reads the stored display scale. True with scale set when the file's first line is a
 * positive finite number followed by nothing but white space; false otherwise, with scale
 * unchanged.
 */
bool LoadDisplayScale(const char* productName, float& scale);

/**
 * Stores the display scale, creating the missing folders (0755). False without touching
 * the disk for a scale that is not positive and finite; false, with the previous file
 * left as it was, when the folder or the file cannot be written.
 */
bool SaveDisplayScale(const char* productName, float scale);

} // namespace fenmoor::prefs
