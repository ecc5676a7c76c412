/*
 * Reads a manager file of tables, normalises every table, and gives owners of tables two helpers:
 * an adder that refuses tables outside a range of indexes, and a JSON writer that puts the owner's
 * own members before the tables. ReadFromFile clears the manager before it parses, so whether it
 * succeeds rests only on the count test against the tables that this read added.
 */
#include "demand/AnnualDataTableManager.h"

#include <memory>

bool AnnualDataTableManager::ReadFromFile(const std::string& fileName) {
  // Clearing the tables and zeroing the count first keeps tables or a count left from an earlier
  // read from letting a new file pass the count test.
  Clear();
  ObjectCount = 0;
  AnnualDataTableManagerJSONHandler<AnnualDataTableManager> handler(this);
  // A parse that breaks off is not a failure here: the count test decides. A file the system
  // could not open or read is.
  const JSONParseStatus status = ParseJSONFile(fileName, handler);
  if (status == JSONParseStatus::OpenFailed || status == JSONParseStatus::ReadFailed) return false;
  return HasDeclaredCount();
}

bool AnnualDataTableManager::NormaliseAll() {
  if (Objects.empty()) return false;
  bool all = true;
  for (auto& entry : Objects) {
    if (!entry.second->Normalise()) all = false;
  }
  return all;
}

bool AnnualDataTableManager::AddTableWithin(const std::string& typeName, const std::string& text,
                                            std::uint32_t first, std::uint32_t last,
                                            std::string& refusal) {
  if (typeName.empty()) return false;
  auto table = std::make_unique<AnnualDataTable>();
  if (!table->ReadFromJSON(text)) return false;
  // Example: with first 2008 and last 2050, a table covering 2005-2030 is refused, refusal names
  // both ranges, and the unique pointer frees the table.
  if (table->GetStart() < first || table->GetEnd() > last) {
    refusal = FormatString("Table '%s' covers %u-%u, outside the range %u-%u!", table->Key.c_str(),
                           table->GetStart(), table->GetEnd(), first, last);
    return false;
  }
  return AddObject(table.release());
}

bool AnnualDataTableManager::WriteWithTables(std::ostream& stream,
                                             const JSONMemberWriter& writer) const {
  if (!stream) return false;
  const bool opened = writer.WriteOpening(stream);
  // The comma ends the writer's members, and the manager's members follow without braces of their
  // own, so both sit in one JSON object.
  stream << ',';
  // Qualified: the owners override WriteToJSON with their own form.
  const bool tables = AnnualDataTableManager::WriteToJSON(stream, writer.GetLevel(), false);
  const bool closed = writer.WriteClosing(stream, false);
  return opened && tables && closed;
}
