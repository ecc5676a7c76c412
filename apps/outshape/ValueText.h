#pragma once

// The text of one table value, as AppendDoubleText writes it ("NA" for the
// not-set mark, else printf's "%.*f" or "%.*e"), made without a detour
// through the general converter for the fixed form of ordinary values: the
// hourly tables write hundreds of millions of them.

#include <cstddef>
#include <string>

// Room that WriteFastValueText needs at its output.
inline constexpr std::size_t FastValueTextRoom = 32;

// Writes at `out` what AppendDoubleText(value, precision, scientific) appends
// and answers the end of the text, when the value is an ordinary one (below
// 10^8 in size) in the fixed form with at most 9 decimals; otherwise writes
// nothing and answers nullptr.
[[nodiscard]] char* WriteFastValueText(char* out, double value, int precision, bool scientific);

// Appends what AppendDoubleText(out, value, precision, scientific) appends.
void AppendValueText(std::string& out, double value, int precision, bool scientific);
