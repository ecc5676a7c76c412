#pragma once

// Text helpers shared by the traffic records (traffic states, partial traffic
// states, the network's JSON form): JSON layout and escaping, the text of
// numbers, and the allocation-free readers of number lists and link keys.
// They sit on the hot path of EmitCalc and OutShape, which read thousands of
// traffic-state files per run, so none of them allocates per item.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace traffic_text {

// The key pair that stands for "no key": both halves all ones.
inline constexpr std::uint64_t NoKeyHalf = ~std::uint64_t{0};

// Appends `text` as a JSON string with the escaping of the JSON writers: '"'
// and '\' escaped, \b \t \n \f \r for those control characters, \u00XX (upper
// case) for the other characters below 32; every other byte copied unchanged.
void AppendJSONString(std::string& out, std::string_view text);

// Appends the text of DoubleToString (value, precision, scientific) without
// building a temporary: "NA" for the not-set marker, else "%.<p>f" or "%.<p>e".
void AppendDouble(std::string& out, double value, std::uint32_t precision, bool scientific);

// Appends a double in the JSON writers' shortest round-trip form, always with a
// fraction or an exponent (1.0, 0.5, 1e-7).
void AppendJSONDouble(std::string& out, double value);

// Reads one number the way atof does: leading white space skipped, the longest
// number at the front converted, 0.0 when none starts the text.
double ParseDoubleLikeAtof(std::string_view text);

// Appends to `out` the number of every non-empty piece of `text` split at
// ",", each read as ParseDoubleLikeAtof reads it. The plain decimals that the
// writers produce take a fast path that gives the same, correctly rounded value.
void AppendCommaSeparatedDoubles(std::string_view text, std::vector<double>& out);

// The bytes AppendCommaSeparatedDoublesPadded may read behind its text.
inline constexpr std::size_t ReadAheadBytes = 64;

// AppendCommaSeparatedDoubles without a copy, for a text followed by at least
// ReadAheadBytes readable bytes (their values do not matter).
void AppendCommaSeparatedDoublesPadded(std::string_view text, std::vector<double>& out);

// The pair of unsigned 64-bit numbers of a key text "A_B": two runs of decimal
// digits (an empty run reads as 0) joined by one "_". Anything else, and the
// empty text, gives the no-key pair. A run too long for 64 bits reads as the
// largest value.
std::pair<std::uint64_t, std::uint64_t> ParseKeyPair(std::string_view text);

// One number and nothing else, as a formatted stream extraction sees it:
// blanks around it allowed ("7 ", " 1e3"); "", "12a" and "1,5" are not numbers.
bool IsNumberText(const std::string& text);

// Whether a number read from a node-ID field truncates into a 32-bit signed
// integer; the CSV readers take node IDs as such, and a larger one must not
// pass as the 0 that the field reader gives for it. False for NaN.
inline bool FitsInt32(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// Calls visit(piece) for every piece of `text` split at ",", empty pieces
// included (n commas give n + 1 pieces). Nothing for an empty text.
template <class Visitor>
void ForEachCommaPiece(std::string_view text, Visitor&& visit) {
  if (text.empty()) return;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) {
      visit(text.substr(start));
      return;
    }
    visit(text.substr(start, comma - start));
    start = comma + 1;
  }
}

// Builds the text of one JSON object in the model-object layout at nesting
// level L >= 1: "{" at 2L - 2 blanks, one member per line at 2L blanks with
// "," after every member line but the last, array elements at 4L blanks, the
// closing "]" at 2L, and "}" at 2L - 2 blanks with no line end after it.
class JSONObjectText {
 public:
  JSONObjectText(std::string& out, std::uint32_t level);

  // Starts a member line: separator of the previous member, line end, indent,
  // the quoted name and ": ". The value follows.
  std::string& Member(std::string_view name);

  void StringMember(std::string_view name, std::string_view value);
  void UnsignedMember(std::string_view name, std::uint64_t value);
  void BoolMember(std::string_view name, bool value);
  void DoubleMember(std::string_view name, double value);
  // An array of strings, one per line; "[]" when empty.
  void StringArrayMember(std::string_view name, const std::vector<std::string>& items);

  // Array elements written one by one (for lists built on the fly).
  void BeginArray(std::string_view name);
  std::string& ArrayElement();
  void EndArray();

  // Line end and the closing brace.
  void Close();

 private:
  std::string& m_out;
  std::uint32_t m_level;
  bool m_firstMember = true;
  bool m_firstElement = true;
};

// Builds the strings of a traffic-state list: items laid into strings of nine,
// joined by ",", and every string followed by another ending with one more ",".
// `appendItem(out, i)` appends the text of item i. Each finished string goes to
// `emit(const std::string&)`.
template <class AppendItem, class Emit>
std::uint32_t BuildNineItemLines(std::size_t count, AppendItem&& appendItem, Emit&& emit) {
  std::string line;
  std::uint32_t lines = 0;
  std::size_t inLine = 0;
  for (std::size_t i = 0; i < count; ++i) {
    appendItem(line, i);
    if (i + 1 < count) line += ',';
    if (++inLine == 9) {
      emit(line);
      ++lines;
      line.clear();
      inLine = 0;
    }
  }
  if (!line.empty()) {
    emit(line);
    ++lines;
  }
  return lines;
}

}  // namespace traffic_text
