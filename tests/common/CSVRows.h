#pragma once

// The rows of a small CSV table that quotes nothing, for tests that work out
// their expectations from a project's own tables.

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/TemporaryFolder.h"

namespace rtc_test {

// Each line split at its commas; a "\r" before the line end goes and empty
// lines are left out.
inline std::vector<std::vector<std::string>> ReadCSVRows(const std::filesystem::path& path) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(ReadWholeFile(path.string()));
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    std::vector<std::string> fields;
    std::istringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, ',')) fields.push_back(cell);
    rows.push_back(fields);
  }
  return rows;
}

}  // namespace rtc_test
