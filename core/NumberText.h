#pragma once

// The one reader of numbers in record texts. A table cell, a JSON string
// member and a traffic-state file give the same value for the same text,
// because every reader of the tool chain reads its numbers here.
//
// A leading number (ReadLeadingDouble) is read the way the table readers
// have always read their cells:
//   - a text that holds the not-available marker anywhere, in any case
//     ("NA", so "NaN" too), gives the default;
//   - leading white space is skipped, and one "+" unless a "-" follows it;
//   - the longest decimal number at the front is converted, correctly
//     rounded (bit for bit what strtod gives for it); "inf" and "infinity"
//     read as infinity;
//   - hexadecimal text reads as its leading "0";
//   - no number at the front gives 0.0, a number too large for a double the
//     default, one too small its nearest value (0 or a tiny one).

#include <cstdint>
#include <string>
#include <string_view>

#include "core/StringConstants.h"

// See above. `notAvailable` empty: no marker test.
[[nodiscard]] double ReadLeadingDouble(std::string_view text, double defaultValue = 0.0,
                                       std::string_view notAvailable = NotAvailableString);

// The whole number at the front, after the same marker test, white space and "+": 0 when none
// starts the text, when it does not fit 32 bits, when two signs start it ("+-1"), or for the
// marker.
[[nodiscard]] std::int32_t ReadLeadingInt32(std::string_view text,
                                            std::string_view notAvailable = NotAvailableString);
// The same without the marker test, telling apart a number that the field cannot take: false
// when the digits do not fit 32 bits or two signs start the text ("+-1", "++1", "-+1", "--1": a
// sign mistake, not the 0 of a text without a number), `value` then 0; otherwise true with the
// number, 0 when none starts the text ("", "x", "+").
[[nodiscard]] bool ReadLeadingInt32(std::string_view text, std::int32_t& value);
// The same with the marker test: true with 0 for the marker.
[[nodiscard]] bool ReadLeadingInt32(std::string_view text, std::string_view notAvailable,
                                    std::int32_t& value);

// One number and nothing else, as a formatted stream extraction sees it: white space around
// it allowed ("7 ", " 1e3"), a decimal number in between, "+" allowed, one too small for a
// double allowed ("1e-400"). "", "12a", "1,5", "inf", "nan", "0x10" and "1e400" are not numbers.
[[nodiscard]] bool IsNumberText(std::string_view text);

// Decimal text to an unsigned 64-bit number: leading white space and one "+" skipped, digits
// read up to the first other character. 0 when no digit starts the text (so for "-1" and "+-1");
// the largest value when the digits overflow it.
[[nodiscard]] std::uint64_t StringToUInt64(std::string_view text);
// StringToUInt64 telling apart a number that is no unsigned 64-bit value: false when the digits
// overflow 64 bits, a "-" stands where they would start or two signs start the text ("+-1",
// "++1"), `value` then 0; otherwise true with StringToUInt64's value.
[[nodiscard]] bool ReadLeadingUInt64(std::string_view text, std::uint64_t& value);

// A whole number named in a message: `value` in decimal, or, when its digits did not fit the
// field (`fits` false) and so gave no value, the text that held them.
[[nodiscard]] std::string WholeNumberText(bool fits, std::int64_t value, std::string_view text);

// A whole unsigned number: blanks and tabs around the digits are allowed, as is one leading "+".
// False for an empty text, a sign "-", any other character or a value that does not fit 64 (32)
// bits; `value` is then left as it was.
[[nodiscard]] bool ParseUInt64(std::string_view text, std::uint64_t& value);
[[nodiscard]] bool ParseUInt32(std::string_view text, std::uint32_t& value);

// A double read from a DBF or a table as a whole unsigned 64-bit number: false for NaN, negative
// values and values of 2^64 and more; the fraction is dropped.
[[nodiscard]] bool DoubleToUInt64(double value, std::uint64_t& result);

// Whether a number read from a node-ID field truncates into a 32-bit signed integer; the CSV
// readers take node IDs as such, and a larger one must not pass as the 0 that the field reader
// gives for it. False for NaN.
[[nodiscard]] inline bool FitsInt32(double value) {
  return value > -2147483649.0 && value < 2147483648.0;
}
