#pragma once

// The JSON text of single values, as every JSON writer of the tool chain
// writes them.

#include <string>
#include <string_view>

// Appends `text` as a JSON string: '"' and '\' escaped, \b \t \n \f \r for those control
// characters, \u00XX (upper case) for the other characters below 32; every other byte copied
// unchanged.
void AppendJSONString(std::string& out, std::string_view text);

// Appends a double in the shortest form that reads back to the same value, always with a
// fraction or an exponent (1.0, 0.5, 1e-7). False, with nothing appended, for NaN and the
// infinities, which have no JSON text.
bool AppendJSONDouble(std::string& out, double value);
