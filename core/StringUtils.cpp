/*
 * Text helpers used across the program: printf-style formatting into a std::string, splitting,
 * folding whitespace, case-blind search, and a natural-order comparison for keys. It also has two
 * numeric helpers, a tolerance check and a log-scale sum. The natural comparison is one template
 * over two text adapters, so zero-terminated texts and string views order alike.
 */
#include "core/StringUtils.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>
#include <string_view>

#include "core/DoubleText.h"
#include "core/StringConstants.h"

namespace {

// The "C" locale's classes, written out so that a locale set by a library
// can never change the order of keys.
constexpr bool IsSpace(unsigned char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
constexpr unsigned char ToUpper(unsigned char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<unsigned char>(c - ('a' - 'A')) : c;
}

// A text read by position, with 0 at and past its end, so that the one
// comparison serves zero-terminated texts and string views alike.
struct TerminatedText {
  const char* text;
  // Reads without a bounds check; NaturalCompare never steps past a position where either text
  // gives 0.
  [[nodiscard]] unsigned char At(std::size_t pos) const {
    return static_cast<unsigned char>(text[pos]);
  }
};
struct ViewText {
  std::string_view text;
  [[nodiscard]] unsigned char At(std::size_t pos) const {
    return pos < text.size() ? static_cast<unsigned char>(text[pos]) : 0;
  }
};

// Digit runs without a leading zero: the longer run is greater; equal lengths
// are decided by the first differing digit.
template <class Text>
int CompareRight(const Text& a, std::size_t posA, const Text& b, std::size_t posB) {
  // The bias keeps the first differing digit but decides only when both runs end together. For
  // example, "9" against "10" sets bias +1 at the first digits, then "9" ends first, so the answer
  // is -1.
  int bias = 0;
  for (;; ++posA, ++posB) {
    const unsigned char charA = a.At(posA);
    const unsigned char charB = b.At(posB);
    const bool digitA = IsDigit(charA);
    const bool digitB = IsDigit(charB);
    if (!digitA && !digitB) return bias;
    if (!digitA) return -1;
    if (!digitB) return +1;
    if (bias == 0) {
      if (charA < charB) bias = -1;
      else if (charA > charB) bias = +1;
    }
  }
}

// Digit runs with a leading zero compare left-aligned, like decimal fractions.
template <class Text>
int CompareLeft(const Text& a, std::size_t posA, const Text& b, std::size_t posB) {
  for (;; ++posA, ++posB) {
    const unsigned char charA = a.At(posA);
    const unsigned char charB = b.At(posB);
    const bool digitA = IsDigit(charA);
    const bool digitB = IsDigit(charB);
    if (!digitA && !digitB) return 0;
    if (!digitA) return -1;
    if (!digitB) return +1;
    // For example, "x001" against "x01" meets '0' and '1' at the second digit, so "x001" orders
    // first.
    if (charA < charB) return -1;
    if (charA > charB) return +1;
  }
}

template <class Text>
int NaturalCompare(const Text& a, const Text& b) {
  std::size_t posA = 0;
  std::size_t posB = 0;
  // Whitespace is skipped at every position, not just at the start, so "a b" and "ab" compare
  // equal.
  for (;;) {
    while (IsSpace(a.At(posA))) ++posA;
    while (IsSpace(b.At(posB))) ++posB;
    const unsigned char charA = a.At(posA);
    const unsigned char charB = b.At(posB);

    if (IsDigit(charA) && IsDigit(charB)) {
      // A zero in either run switches both runs to left-aligned comparison, so "007" against "7"
      // compares '0' with '7' and orders first.
      const bool leadingZero = charA == '0' || charB == '0';
      const int result =
          leadingZero ? CompareLeft(a, posA, b, posB) : CompareRight(a, posA, b, posB);
      // Equal runs fall through to a character step, and the next digit pair is compared again as
      // a shorter run, which still gives 0.
      if (result != 0) return result;
    }

    if (charA == 0 && charB == 0) return 0;

    // Compared as signed 8-bit values on purpose: bytes 128-255 order before the
    // end of a text and before every ASCII character.
    const auto upperA = static_cast<signed char>(ToUpper(charA));
    const auto upperB = static_cast<signed char>(ToUpper(charB));
    // Letters compare after upper-casing, so "Key" equals "KEY".
    if (upperA < upperB) return -1;
    if (upperA > upperB) return +1;
    ++posA;
    ++posB;
  }
}

}  // namespace

std::string FormatStringV(const char* format, std::va_list arguments) {
  // A null format gives an empty text.
  if (format == nullptr) return {};
  // Starts at twice the format's length plus 50. Suppose the format is "%s" and the value is 100
  // characters. The buffer starts at 54 characters, vsnprintf needs 100, and the buffer is resized
  // to 101. The second pass then fits and the buffer is cut to 100.
  std::string buffer(2 * std::char_traits<char>::length(format) + 50, '\0');
  // A malformed format keeps failing however large the buffer; give up there.
  constexpr std::size_t giveUpSize = std::size_t{1} << 26;
  for (;;) {
    std::va_list args;
    // The arguments are copied for each attempt because vsnprintf consumes its va_list and the
    // loop may call it again.
    va_copy(args, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int needed = std::vsnprintf(buffer.data(), buffer.size(), format, args);
#pragma GCC diagnostic pop
    va_end(args);
    if (needed < 0) {
      // A negative result doubles the buffer until the give-up size, then answers an empty text.
      if (buffer.size() >= giveUpSize) return {};
      buffer.resize(buffer.size() * 2);
      continue;
    }
    const auto length = static_cast<std::size_t>(needed);
    if (length < buffer.size()) {
      buffer.resize(length);
      return buffer;
    }
    buffer.resize(length + 1);
  }
}

std::string FormatString(const char* format, ...) {
  std::va_list arguments;
  va_start(arguments, format);
  std::string text = FormatStringV(format, arguments);
  va_end(arguments);
  return text;
}

std::string SubstituteValue(const std::string& format, const std::string& value) {
  std::string text = format;
  const std::size_t at = text.find("%s");
  // Only the first "%s" is replaced. A format without one comes back unchanged, and other %
  // sequences stay as text.
  if (at != std::string::npos) text.replace(at, 2, value);
  return text;
}

void AppendDoubleText(std::string& out, double value, int precision, bool scientific) {
  DoubleTextFormat(precision, scientific).Append(out, value);
}

std::string DoubleToString(double value, int precision, bool scientific) {
  std::string text;
  AppendDoubleText(text, value, precision, scientific);
  return text;
}

void CleanTypeName(std::string& typeName) {
  for (const std::string_view word : {std::string_view("class "), std::string_view("struct ")}) {
    std::size_t pos = 0;
    while ((pos = typeName.find(word, pos)) != std::string::npos) typeName.erase(pos, word.size());
  }
}

std::uint32_t SplitString(std::vector<std::string>& out, const std::string& text,
                          const std::string& delimiter) {
  out.clear();
  // An empty text or delimiter gives no pieces and 0. Otherwise n delimiters give n+1 pieces, and
  // empty pieces are kept: "a,,b" gives "a", "", "b".
  if (text.empty() || delimiter.empty()) return 0;
  std::size_t start = 0;
  for (;;) {
    const std::size_t found = text.find(delimiter, start);
    if (found == std::string::npos) {
      out.emplace_back(text, start);
      break;
    }
    out.emplace_back(text, start, found - start);
    start = found + delimiter.size();
  }
  return static_cast<std::uint32_t>(out.size());
}

std::vector<std::string> SplitString(const std::string& text, const std::string& delimiter) {
  std::vector<std::string> pieces;
  SplitString(pieces, text, delimiter);
  return pieces;
}

int FindStringNoCase(const std::string& text, const std::string& sought,
                     const std::locale& locale) {
  // Answers the first match position by comparing the locale's upper-case forms at each start. An
  // empty sought text gives 0, and a longer sought text or no match gives -1.
  if (sought.empty()) return 0;
  if (sought.size() > text.size()) return -1;
  const auto& ctype = std::use_facet<std::ctype<char>>(locale);
  const std::size_t lastStart = text.size() - sought.size();
  for (std::size_t start = 0; start <= lastStart; ++start) {
    std::size_t i = 0;
    while (i < sought.size() && ctype.toupper(text[start + i]) == ctype.toupper(sought[i])) ++i;
    if (i == sought.size()) return static_cast<int>(start);
  }
  return -1;
}

std::string ReduceWhitespace(const std::string& text, const std::string& fill,
                             const std::string& whitespace) {
  const std::size_t begin = text.find_first_not_of(whitespace);
  // Empty or all-whitespace text gives an empty result.
  if (begin == std::string::npos) return {};
  const std::size_t end = text.find_last_not_of(whitespace);
  std::string result = text.substr(begin, end - begin + 1);
  std::size_t runStart = result.find_first_of(whitespace);
  while (runStart != std::string::npos) {
    // Never npos, because the trimmed text ends with a non-whitespace character.
    const std::size_t runEnd = result.find_first_not_of(whitespace, runStart);
    result.replace(runStart, runEnd - runStart, fill);
    // The search resumes after the inserted fill, so a fill that itself holds whitespace is not
    // replaced again. With fill " ", "  a \t b " gives "a b".
    runStart = result.find_first_of(whitespace, runStart + fill.size());
  }
  return result;
}

bool IsNearlyEqual(const double& a, const double& b, const double& tolerance) {
  // The sign of the tolerance does not matter, and a NaN on either side gives false.
  return std::fabs(tolerance) >= std::fabs(a - b);
}

double LogSum(const double& a, const double& b) {
  // Sums two values on a log scale of ten per factor of ten. For example, 60 and 60 give
  // 10·log10(2·10^6), about 63.01.
  if (a > 0.0 && b > 0.0)
    return 10.0 * std::log10(std::pow(10.0, 0.1 * a) + std::pow(10.0, 0.1 * b));
  if (a == 0.0 && b > 0.0) return b;
  if (b == 0.0 && a > 0.0) return a;
  // A negative operand, or two zeros, gives 0.
  return 0.0;
}

int StringNaturalCompare(const char* a, const char* b) {
  // A null pointer counts as an empty text.
  return NaturalCompare(TerminatedText{a != nullptr ? a : ""},
                        TerminatedText{b != nullptr ? b : ""});
}

int StringNaturalCompare(const std::string& a, const std::string& b) {
  return StringNaturalCompare(a.c_str(), b.c_str());
}

int StringNaturalCompare(std::string_view a, std::string_view b) {
  // A zero byte inside a view ends its text, as it does in a zero-terminated one.
  if (const std::size_t zero = a.find('\0'); zero != std::string_view::npos) a = a.substr(0, zero);
  if (const std::size_t zero = b.find('\0'); zero != std::string_view::npos) b = b.substr(0, zero);
  return NaturalCompare(ViewText{a}, ViewText{b});
}

std::string WithReason(std::string message, const std::string& reason) {
  // Inserts " - reason" before a final '!' or '.', or else appends it. For example, "Failed!" with
  // reason "disk full" gives "Failed - disk full!", and an empty reason leaves the message as it
  // is.
  if (reason.empty()) return message;
  const bool marked = !message.empty() && (message.back() == '!' || message.back() == '.');
  message.insert(marked ? message.size() - 1 : message.size(), " - " + reason);
  return message;
}
