#pragma once

// The list texts of the records: comma-separated items, and the strings of
// nine items each in which the JSON forms carry their lists.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Calls visit(piece) for every piece of `text` split at ",", empty pieces included (n commas
// give n + 1 pieces). Nothing for an empty text.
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

// Builds the strings of a list: items laid into strings of nine, joined by ",", and every
// string followed by another ending with one more ",". `appendItem(out, i)` appends the text
// of item i; each finished string goes to `emit(const std::string&)`. Answers their number.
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

// The same into a list of strings (cleared first).
template <class AppendItem>
std::uint32_t BuildNineItemLines(std::vector<std::string>& lines, std::size_t count,
                                 AppendItem&& appendItem) {
  lines.clear();
  return BuildNineItemLines(count, appendItem,
                            [&lines](const std::string& line) { lines.push_back(line); });
}

// Texts joined by "," nine to a string, as the JSON forms write their lists.
[[nodiscard]] inline std::vector<std::string> JoinInLinesOfNine(
    const std::vector<std::string>& items) {
  std::vector<std::string> lines;
  BuildNineItemLines(lines, items.size(),
                     [&items](std::string& out, std::size_t i) { out += items[i]; });
  return lines;
}
