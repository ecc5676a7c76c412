#pragma once

// The text of doubles in the record files: "NA" for the not-set marker
// 99999999.99 (and its negative), else printf's "%.<precision>f", or
// "%.<precision>e" when the scientific form is asked for (DoubleToString,
// core/StringUtils.h). Long lists (the cells of traffic states) set a format
// up once and append value after value.
//
// The fixed form of the values that most files hold (at most 17 decimals,
// fewer than 10^19 units of the last decimal) is built here from the bits of
// the double with integer arithmetic: exactly the correctly rounded text that
// printf and std::to_chars give (ties to even on the exact binary value, "-"
// before every negative value, -0 included), several times faster. Every
// other value (NaN, infinities, larger values, more decimals, the scientific
// form) goes to std::to_chars.

#include <cstddef>
#include <cstdint>
#include <string>

// The decimal digits of `value` at `at`, where 20 bytes are free (they may all be written), as
// std::to_chars writes them; answers the end. The keys of the long lists (link keys) go here.
char* WriteWholeNumber(char* at, std::uint64_t value);

class DoubleTextFormat {
 public:
  // A negative precision counts as 0.
  DoubleTextFormat(int precision, bool scientific);

  // Appends the text of `value` to `out`.
  void Append(std::string& out, double value) const {
    char buffer[FastTextRoom];
    if (char* const end = WriteFast(buffer, value); end != nullptr) {
      out.append(buffer, static_cast<std::size_t>(end - buffer));
    } else {
      AppendGeneral(out, value);
    }
  }

  // Writes the text of `value` at `at`, where FastTextRoom bytes are free (they may all be
  // written), and answers its end; nullptr for a value that only Append writes: the not-set
  // marker and the values outside the fast fixed form.
  [[nodiscard]] char* WriteFast(char* at, double value) const {
    if (m_fast == nullptr || IsNotSetMarker(value)) return nullptr;
    return m_fast(at, value);
  }

  // Writes values[0], values[1], ... at `at`, each followed by `separator`, for as long as
  // WriteFast takes them, at most `count`; answers the end and sets `written` to the number
  // written (below `count` when values[written] needs Append). `at` has room for count x
  // (FastTextRoom + 1) bytes. The loop of the long lists: one call for many values.
  char* WriteFastRun(char* at, const double* values, std::size_t count, char separator,
                     std::size_t& written) const {
    if (m_run == nullptr) {
      written = 0;
      return at;
    }
    return m_run(at, values, count, separator, written);
  }

  // Whether `value` is written "NA": the marker 99999999.99, its negative, or a value within
  // 2e-7 of 99999999.99 - 1e-7.
  [[nodiscard]] static bool IsNotSetMarker(double value) {
    // Every value of the marker test lies about 1e8 from 0; the common values stop here.
    if (value < 99999999.0 && value > -99999999.0) return false;
    return IsNotSetMarkerNear(value);
  }

  // The most decimals of the fast fixed form, and the most bytes it writes (its text is shorter).
  static constexpr int FastDecimals = 17;
  static constexpr std::size_t FastTextRoom = 24;
  // Writes the fixed form of `value` at `out` (room for FastTextRoom bytes) and answers its
  // end; nullptr for a value that does not fit the fast form.
  using FastWriter = char* (*)(char* out, double value);
  using FastRunWriter = char* (*)(char* at, const double* values, std::size_t count, char separator,
                                  std::size_t& written);
  // The fast writer for `decimals` (0 to FastDecimals); nullptr for any other count.
  [[nodiscard]] static FastWriter GetFastWriter(int decimals);

 private:
  [[nodiscard]] static bool IsNotSetMarkerNear(double value);
  void AppendGeneral(std::string& out, double value) const;

  int m_precision;
  bool m_scientific;
  FastWriter m_fast;
  FastRunWriter m_run;
};
