/*
 * Holds one share table per vehicle type, keyed by the type's name, and weighs vehicle PCU values
 * by those shares. Tables come from JSON, where AddObjectFromJSON refuses any table outside
 * FirstYear..LastYear, or from one CSV element line each through InitialiseElementFromCSV.
 * Normalise scales one year's shares to a total of 1. GetPCUValue calls it when that total is more
 * than 0.01 away from 1, and CheckFleet checks every type against a vehicle manager. Errors are
 * added to the fleet's messages under the class name "Fleet".
 */
#include "demand/Fleet.h"

#include <memory>
#include <new>

#include "core/FileParser.h"
#include "core/NumberText.h"
#include "core/StringUtils.h"
#include "demand/VehicleManager.h"

namespace {
// Fields before the shares of an element text: key, first year, last year.
constexpr std::uint32_t ElementHeadFields = 3;
}  // namespace

Fleet::Fleet() : ModelObject(0, 0, UndefinedString) {}

void Fleet::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, "Fleet", method);
}

void Fleet::SetName(const std::string& name) {
  m_name = name.empty() ? std::string(UndefinedString) : name;
}

// A fleet is valid only when its declared count is non-zero and matches the tables held, so a file
// that declares no count never reads.
bool Fleet::IsValid() const { return ObjectCount != 0 && ObjectCount == Objects.size(); }

void Fleet::Print(std::uint32_t flags) const {
  if (flags != 0) PrintObjects();
}

void Fleet::Dump(std::uint32_t /*flags*/) const {}

const AnnualDataTable* Fleet::GetFirstElement() const {
  // Objects are ordered by key, so this is the table whose type name sorts first in natural order.
  return Objects.empty() ? nullptr : Objects.begin()->second.Get();
}

bool Fleet::ReadFromJSON(const std::string& text) {
  // Clearing first means a failed read leaves only the tables this read had added.
  Clear();
  ObjectCount = 0;
  FleetJSONHandler<Fleet> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool Fleet::ReadFromFile(const std::string& fileName) {
  Clear();
  ObjectCount = 0;
  FleetJSONHandler<Fleet> handler(this);
  // Unlike the manager's reader, any status other than Success fails here, including a parse that
  // breaks off.
  if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  return IsValid();
}

bool Fleet::AddObjectFromJSON(const std::string& typeName, const std::string& text) {
  std::string refusal;
  const bool added = AddTableWithin(typeName, text, static_cast<std::uint32_t>(FirstYear),
                                    static_cast<std::uint32_t>(LastYear), refusal);
  // Only a range refusal sets refusal, so other failures of AddTableWithin report nothing here.
  if (!refusal.empty()) Report(LevelError, "ReadFromJSON", refusal);
  return added;
}

bool Fleet::WriteToJSON(std::ostream& stream, std::uint32_t level, bool /*braces*/) const {
  if (!stream) return false;
  JSONMemberWriter writer(level);
  WriteNamedIdentity(writer, m_name);
  return WriteWithTables(stream, writer);
}

void Fleet::Copy(const Fleet* other) {
  if (other == nullptr || other == this) return;
  // Clearing first makes the copied tables replace the existing ones rather than join them.
  Clear();
  CopyFrom(*other);
  static_cast<void>(CopyObjects(*other));
  m_name = other->m_name;
}

bool Fleet::InitialiseElementFromCSV(const std::string& text) {
  const char* method = "InitialiseElementFromCSV";
  if (text.empty()) {
    Report(LevelError, method, "Empty input line!");
    return false;
  }

  FileParser parser;
  parser.UseStandardConfiguration();
  parser.SetLine(text);
  // A line that yields no fields fails without a message.
  if (parser.ParseLine() <= 0) return false;
  const std::uint32_t fieldCount = parser.GetFieldCount();
  // At least four fields are needed: key, first year, last year and one share.
  if (fieldCount < ElementHeadFields + 1) {
    Report(
        LevelError, method,
        FormatString("Input line too short, parsed %u fields, but need at least 4!", fieldCount));
    return false;
  }

  // Years are bounded before the table grows to them; a year whose digits do not fit 32 bits
  // lies outside too (it must not read as 0).
  std::int32_t first = 0;
  std::int32_t last = 0;
  const bool firstFits = parser.GetFieldAsInt(1, first);
  const bool lastFits = parser.GetFieldAsInt(2, last);
  if (!firstFits || !lastFits || first < FirstYear || first > LastYear || last < FirstYear ||
      last > LastYear) {
    Report(LevelError, method,
           FormatString("Invalid year range %s-%s, years must lie within %d-%d!",
                        WholeNumberText(firstFits, first, parser.GetField(1)).c_str(),
                        WholeNumberText(lastFits, last, parser.GetField(2)).c_str(), FirstYear,
                        LastYear));
    return false;
  }

  std::unique_ptr<AnnualDataTable> table;
  try {
    // The table starts over the default range and is then moved to first..last. SetStart and
    // SetEnd fill the new places with edge values, and the loop below overwrites all of them.
    table = std::make_unique<AnnualDataTable>(0, UndefinedString, AnnualDataTable::DefaultStart,
                                              AnnualDataTable::DefaultEnd,
                                              AnnualDataTable::DefaultPrecision);
  } catch (const std::bad_alloc&) {
    Report(LevelFatal, method, "Failed to allocate memory for data table!");
    return false;
  }
  // ID1 numbers the elements 1, 2 and so on, in the order they are added.
  table->ID1 = Objects.size() + 1;
  table->ID2 = 0;
  table->Key = parser.GetField(0);
  table->SetName(parser.GetField(0));
  table->SetStart(static_cast<std::uint32_t>(first));
  table->SetEnd(static_cast<std::uint32_t>(last));

  // Example: 2010-2012 needs the 3 head fields plus 3 shares, 6 fields in all.
  const std::uint32_t expected = table->GetEnd() - table->GetStart() + ElementHeadFields + 1;
  if (fieldCount != expected) {
    Report(
        LevelError, method,
        FormatString("Input line has an incorrect number of fields, %u parsed, but should be %u!",
                     fieldCount, expected));
    return false;
  }
  // Field i holds the year Start + i - 3, so field 3 is the first year.
  for (std::uint32_t i = ElementHeadFields; i < fieldCount; ++i)
    table->SetValueAt(table->GetStart() + i - ElementHeadFields, parser.GetFieldAsDouble(i, 0.0));

  const std::string key = parser.GetField(0);
  if (!AddObject(table.release())) {
    Report(LevelError, method,
           FormatString("Failed to add vehicle element '%s' to fleet!", key.c_str()));
    return false;
  }
  return true;
}

double Fleet::GetYearTotal(std::uint32_t year) const {
  double total = 0.0;
  for (const auto& entry : Objects) {
    // A table that does not cover the year adds nothing, so the total can come from fewer types
    // than the fleet holds.
    if (entry.second->Covers(year)) total += entry.second->ValueAt(year);
  }
  return total;
}

bool Fleet::Normalise(std::uint32_t year) {
  if (Objects.empty()) return false;
  const double total = GetYearTotal(year);
  // Writing the test as !(total > 0.0) also rejects a NaN total.
  if (!(total > 0.0)) {
    Report(LevelWarning, "Normalise",
           FormatString("Year %u total for fleet '%s' is zero!", year, Key.c_str()));
    return false;
  }
  for (auto& entry : Objects) {
    AnnualDataTable& element = *entry.second;
    // Example: shares of 2 and 6 for one year total 8 and become 0.25 and 0.75; other years stay
    // untouched.
    if (element.Covers(year)) element.SetValueAt(year, element.ValueAt(year) / total);
  }
  return true;
}

double Fleet::GetPCUValue(std::uint32_t year, const VehicleManager& vehicles) {
  const AnnualDataTable* first = GetFirstElement();
  if (first == nullptr || vehicles.Objects.empty()) return 0.0;
  if (!first->Covers(year)) return 0.0;
  // A total within 0.01 of 1 is used as it stands. Otherwise the year is normalised in place, so
  // this getter changes the fleet's data.
  if (!IsNearlyEqual(GetYearTotal(year), 1.0, 0.01)) static_cast<void>(Normalise(year));

  double sum = 0.0;
  for (const auto& entry : Objects) {
    // Each element's key is looked up as a vehicle type, and a single missing type makes the whole
    // value 0.
    const StrongPtr<Vehicle> vehicle = vehicles.GetObject(entry.first).Lock();
    if (!vehicle) return 0.0;
    const AnnualDataTable& element = *entry.second;
    // Example: shares of 0.25 and 0.75 with PCU values 1 and 2 give 1.75.
    if (element.Covers(year)) sum += element.ValueAt(year) * vehicle->GetPCUValue();
  }
  return sum;
}

bool Fleet::CheckFleet(const VehicleManager& vehicles) {
  const char* method = "CheckFleet";
  const bool noVehicles = Objects.empty();
  if (noVehicles)
    Report(LevelError, method, FormatString("No vehicles in fleet '%s'!", Key.c_str()));
  if (vehicles.Objects.empty())
    Report(LevelError, method, "Empty vehicle manager used for comparison in fleet check!");
  // A fleet without vehicles fails even when its message went to a handler.
  // Otherwise only held errors stop the check (earlier ones count too); with
  // a handler, an empty vehicle manager shows up as the first undefined type.
  if (noVehicles || CountMessages(static_cast<std::uint32_t>(LevelError | LevelFatal)) > 0)
    return false;

  // The check stops at the first type the vehicle manager does not hold and reports only that one.
  for (const auto& entry : Objects) {
    if (!vehicles.GetObject(entry.first).Lock()) {
      Report(LevelError, method,
             FormatString("Fleet '%s' has undefined vehicle type '%s'!", Key.c_str(),
                          entry.first.c_str()));
      return false;
    }
  }
  return true;
}
