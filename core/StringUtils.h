#pragma once

// Text helpers and natural-order comparison.

#include <cstdarg>
#include <cstdint>
#include <locale>
#include <string>
#include <string_view>
#include <vector>

#include "core/NumberText.h"  // StringToUInt64 and the other number readers
#include "core/StringConstants.h"

// printf into a text of any length. Every message of the system is built with it.
[[gnu::format(printf, 1, 2)]] std::string FormatString(const char* format, ...);
// The same for the arguments of a variadic function of its own.
[[gnu::format(printf, 1, 0)]] std::string FormatStringV(const char* format, std::va_list arguments);

// `message`, which ends in "!" or ".", with " - <reason>" put before that last mark; `message`
// as it is for an empty reason: "Failed to read 'a.csv'!" with "Is a directory" gives
// "Failed to read 'a.csv' - Is a directory!".
[[nodiscard]] std::string WithReason(std::string message, const std::string& reason);

// Replaces the first "%s" of a format with a text (no printf, so a value
// with "%" in it stays as it is).
[[nodiscard]] std::string SubstituteValue(const std::string& format, const std::string& value);

// The text form of a double in the JSON and table writers: "NA" for the
// not-set marker 99999999.99 (and its negative), else "%.<precision>f", or
// "%.<precision>e" when `scientific` is set. Only the flag picks the form.
std::string DoubleToString(double value, int precision, bool scientific);
// The same text appended to `out`, without a temporary (the writers of long lists).
void AppendDoubleText(std::string& out, double value, int precision, bool scientific);

// The setters of names: "UNDEFINED!" for an empty text, else the text.
inline void AssignOrUndefined(std::string& target, const std::string& text) {
  if (text.empty()) {
    target = UndefinedString;
  } else {
    target = text;
  }
}

// Removes every "class " and then every "struct " from a run-time type name.
void CleanTypeName(std::string& typeName);

// Splits `text` at every occurrence of the whole `delimiter` into `out`
// (cleared first). n delimiters give n + 1 pieces, empty ones included; an
// empty text or an empty delimiter gives 0 pieces.
std::uint32_t SplitString(std::vector<std::string>& out, const std::string& text,
                          const std::string& delimiter);
// The same, answering the list.
std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter);

// Position of the first case-insensitive occurrence of `sought` in `text`,
// -1 when there is none. An empty `sought` matches at 0.
int FindStringNoCase(const std::string& text, const std::string& sought,
                     const std::locale& locale = std::locale());

// Cuts the characters of `whitespace` from both ends of `text` and replaces
// every inner run of them by one `fill`.
std::string ReduceWhitespace(const std::string& text, const std::string& fill = " ",
                             const std::string& whitespace = " \t");

// |tolerance| >= |a - b|; false when any value is NaN.
bool IsNearlyEqual(const double& a, const double& b, const double& tolerance);

// The sum of two sound levels in decibels (0 for negative or NaN inputs, or both 0).
double LogSum(const double& a, const double& b);

// dest[i] = source[i] * scalar over [first, last); answers the end of the written part.
// The destination may be the source.
template <class InputIt, class OutputIt>
OutputIt MultiplyRange(InputIt first, InputIt last, OutputIt dest, double scalar) {
  for (; first != last; ++first, ++dest) *dest = *first * scalar;
  return dest;
}

// dest[i] = source[i] / scalar; division by zero follows floating-point rules.
template <class InputIt, class OutputIt>
OutputIt DivideRange(InputIt first, InputIt last, OutputIt dest, double scalar) {
  for (; first != last; ++first, ++dest) *dest = *first / scalar;
  return dest;
}

// out[i] = a[i] op b[i] for every i of [firstA, lastA); the second range must be
// at least as long. The destination may be one of the inputs.
template <class InputIt1, class InputIt2, class OutputIt>
OutputIt VectorAdd(InputIt1 firstA, InputIt1 lastA, InputIt2 firstB, OutputIt dest) {
  for (; firstA != lastA; ++firstA, ++firstB, ++dest) *dest = *firstA + *firstB;
  return dest;
}

template <class InputIt1, class InputIt2, class OutputIt>
OutputIt VectorSubtract(InputIt1 firstA, InputIt1 lastA, InputIt2 firstB, OutputIt dest) {
  for (; firstA != lastA; ++firstA, ++firstB, ++dest) *dest = *firstA - *firstB;
  return dest;
}

template <class InputIt1, class InputIt2, class OutputIt>
OutputIt VectorMultiply(InputIt1 firstA, InputIt1 lastA, InputIt2 firstB, OutputIt dest) {
  for (; firstA != lastA; ++firstA, ++firstB, ++dest) *dest = *firstA * *firstB;
  return dest;
}

template <class InputIt1, class InputIt2, class OutputIt>
OutputIt VectorDivide(InputIt1 firstA, InputIt1 lastA, InputIt2 firstB, OutputIt dest) {
  for (; firstA != lastA; ++firstA, ++firstB, ++dest) *dest = *firstA / *firstB;
  return dest;
}

// Case-insensitive natural order of two zero-terminated texts: -1, 0 or +1.
// White space is ignored everywhere, digit runs compare as numbers (or
// left-aligned, like fractions, when either starts with "0"), other
// characters compare upper-cased as signed 8-bit values. Does not allocate.
int StringNaturalCompare(const char* a, const char* b);
int StringNaturalCompare(const std::string& a, const std::string& b);
// Views need not be zero-terminated; a zero byte inside one ends its text.
int StringNaturalCompare(std::string_view a, std::string_view b);

// Ordering of every text-keyed container: keys that differ only in case or
// white space are the same key.
struct StringNaturalSortCriterion {
  bool operator()(const std::string& a, const std::string& b) const {
    return StringNaturalCompare(a.c_str(), b.c_str()) < 0;
  }
};
