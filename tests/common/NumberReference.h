#pragma once

// The independent answer for number texts: what every table cell, JSON member and state file
// reads a text as, built on strtod. It is strtod's value, bit for bit, except where the tables'
// rule differs from it: a text holding the not-available marker "NA" in any case ("nan" too)
// and a number too large for a double read as 0, and hexadecimal text as its leading "0".

#include <cmath>
#include <cstdlib>
#include <string>

namespace rtc_test {

inline double ExpectedNumber(const std::string& text) {
  for (std::size_t i = 0; i + 1 < text.size(); ++i) {
    if ((text[i] == 'N' || text[i] == 'n') && (text[i + 1] == 'A' || text[i + 1] == 'a'))
      return 0.0;
  }
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  const std::string read(text.c_str(), static_cast<std::size_t>(end - text.c_str()));
  const std::size_t x = read.find_first_of("xX");
  if (x != std::string::npos) return std::strtod(read.substr(0, x).c_str(), nullptr);
  if (std::isinf(value) && read.find_first_of("iI") == std::string::npos) return 0.0;
  return value;
}

}  // namespace rtc_test
