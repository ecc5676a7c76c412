/*
 * Reads a processed pollutant table file into this manager, and offers two free helpers about
 * table names. ReadFromFile empties the messages and tables, then parses the file with a manager
 * JSON handler. AddObjectFromJSON, the override for one object of the file, builds a table from
 * that object's text and adds it under its key. Every refusal is filed as an error under the
 * method name "ReadFromFile" through Report. GetPollutantNameFromTableFile cuts the pollutant name
 * out of a file path, and IsReservedTableName refuses names that no pollutant may take.
 */
#include "emissions/PollutantTableManager.h"

#include <exception>
#include <memory>
#include <new>

namespace {

// Both ReadFromFile and AddObjectFromJSON file their messages under this name, since both go
// through Report.
constexpr char ReadMethod[] = "ReadFromFile";

// Tested in this order, the first equal name ending the test.
constexpr const char* ReservedTableNames[] = {NotAvailableString, UndefinedString, "Vehicle",
                                              "Vehicles",         "Fleet",         "Fleets"};

}  // namespace

void PollutantTableManager::Report(const std::string& message) {
  AddMessage(message, LevelError, GetTypeName(), ReadMethod);
}

bool PollutantTableManager::AddObjectFromJSON(const std::string& typeName,
                                              const std::string& text) {
  // An object without a type is refused before any table is allocated.
  if (typeName.empty()) {
    Report("Found a table without a type!");
    return false;
  }
  auto table = std::make_unique<PollutantTable>();
  if (!table->ReadFromJSON(text)) {
    // The table's own messages are copied here first, so they come before the manager's error that
    // names the table.
    AddMessages(table->Records.cbegin(), table->Records.cend());
    Report(FormatString("Pollutant table '%s' is invalid!", table->Key.c_str()));
    return false;
  }
  // The key is copied before release(): after it, `table` holds null, but the duplicate message
  // below still needs the key.
  const std::string key = table->Key;
  if (!AddObject(table.release())) {
    Report(FormatString("Pollutant table '%s' is given more than once!", key.c_str()));
    return false;
  }
  return true;
}

bool PollutantTableManager::ReadFromFile(const std::string& fileName) {
  // Messages, tables and count are all reset first, so a failed read never leaves tables from an
  // earlier file.
  ClearMessages(AllLevels);
  Clear();
  ObjectCount = 0;
  PollutantTableManagerJSONHandler<PollutantTableManager> handler(this);
  std::string errorText;
  JSONParseStatus status = JSONParseStatus::ParseFailed;
  try {
    status = ParseJSONFile(fileName, handler, &errorText);
  } catch (const std::bad_alloc&) {
    errorText = "out of memory";
  }
  // The caller names the file with the system's reason.
  if (status == JSONParseStatus::OpenFailed || status == JSONParseStatus::ReadFailed) return false;
  if (status == JSONParseStatus::ParseFailed) {
    Report(FormatString("Failed to parse '%s': %s!", fileName.c_str(), errorText.c_str()));
    return false;
  }
  return HasDeclaredCount();
}

std::string GetPollutantNameFromTableFile(const std::string& path) {
  const std::string suffix = ProcessedFleetsSuffix;
  // Example: "a/NOx_processed_fleets.json" ends with the 22-character suffix, so nameEnd is 5 and
  // separator is 1, which gives substr(2, 3) = "NOx".
  if (path.size() <= suffix.size() ||
      path.compare(path.size() - suffix.size(), suffix.size(), suffix) != 0)
    return UndefinedString;
  const std::size_t separator = path.find_last_of("/\\");
  // A bare file name has no folder part to cut at, so it gives UNDEFINED! rather than a name.
  if (separator == std::string::npos) return UndefinedString;
  const std::size_t nameEnd = path.size() - suffix.size();
  if (separator >= nameEnd) return UndefinedString;
  return path.substr(separator + 1, nameEnd - separator - 1);
}

bool IsReservedTableName(const std::string& name) {
  // An empty name counts as reserved, so it is refused before any comparison.
  if (name.empty()) return true;
  for (const char* reserved : ReservedTableNames) {
    if (StringNaturalCompare(name.c_str(), reserved) == 0) return true;
  }
  return false;
}
