#pragma once

// The JSON text of a string, escaped as the JSON member writer escapes it, for
// a writer that lays out its own members (the network's sections).

#include <string>
#include <string_view>

// Appends `text` as a JSON string: '"' and '\' escaped, \b \t \n \f \r for those control
// characters, \u00XX (upper case) for the other characters below 32; every other byte copied
// unchanged.
void AppendJSONString(std::string& out, std::string_view text);
