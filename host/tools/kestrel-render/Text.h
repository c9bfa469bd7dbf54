#pragma once

// Small text helpers shared by the tool's parts.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace krender
{

std::string Trim(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string Join(const std::vector<std::string>& parts, std::string_view separator);

// U+2212 MINUS SIGN, as typographers write it, becomes an ASCII hyphen-minus.
std::string NormaliseMinus(std::string_view text);

// An optionally signed decimal integer and nothing else.
std::optional<long long> ParseWholeNumber(std::string_view text);

// A decimal number at the start of text (after blanks) and what follows it.
struct LeadingNumber
{
  std::optional<double> value;
  size_t length = 0; // characters consumed, blanks included
  std::string rest;
};
LeadingNumber ReadLeadingNumber(std::string_view text);

// Fixed-point text with the given decimals, independent of the locale.
std::string FormatNumber(double value, int decimals);
// Decibels of a linear amplitude; "-inf" for zero.
std::string FormatDb(double amplitude, int decimals = 1);
double ToDb(double amplitude);

std::string JsonString(std::string_view text);

} // namespace krender
