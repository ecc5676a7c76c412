/*
 * Builds a vehicle type from one line of the vehicle table or from JSON, and writes it back as
 * JSON. Class, fuel and EURO keywords are looked up in ordered keyword tables and stored as bit
 * sets. Speeds and the PCU value are clamped by their setters. InitialiseFromCSV resets the
 * vehicle, parses nine fields and sets each member through the public setters. It reports every
 * bad field through Report, under the type name, before it returns its result.
 */
#include "demand/Vehicle.h"

#include <cmath>
#include <initializer_list>
#include <tuple>
#include <utility>

#include "core/FileParser.h"
#include "core/StringUtils.h"

namespace {

// Pairs a keyword with the bits it stands for; the AllString and "Any" entries carry every bit of
// their table, for example 31 for the five classes.
struct Keyword {
  const char* Text;
  std::uint32_t Bits;
};

// Tables in test order: the first equal keyword wins ("Euro5b" before "Euro5").
constexpr Keyword ClassKeywords[] = {
    {"Car", 1}, {"LGV", 2}, {"HGV", 4}, {"PSV", 8}, {"PTW", 16}, {AllString, 31}, {"Any", 31},
};

constexpr Keyword FuelKeywords[] = {
    {"Petrol", 1},
    {"Diesel", 2},
    {"LPG", 4},
    {"CNG", 8},
    {"E85", 16},
    {"BioDiesel", 32},
    {"Hybrid_Petrol", 64},
    {"Hybrid_Diesel", 128},
    {"Electric", 256},
    {"Hydrogen", 512},
    {AllString, 1023},
    {"Any", 1023},
};

constexpr Keyword EUROKeywords[] = {
    {"PreEuro", 1},    {"Euro1", 2},    {"EuroI", 2},      {"Euro2", 4},     {"EuroII", 4},
    {"Euro3", 8},      {"EuroIII", 8},  {"Euro4", 16},     {"EuroIV", 16},   {"Euro5b", 64},
    {"EuroVb", 64},    {"Euro5", 32},   {"EuroV", 32},     {"Euro5a", 32},   {"EuroVa", 32},
    {"Euro6", 128},    {"EuroVI", 128}, {"Euro6a", 128},   {"EuroVIa", 128}, {"Euro6b", 256},
    {"EuroVIb", 256},  {"Euro6c", 512}, {"EuroVIc", 512},  {"Euro6d", 1024}, {"EuroVId", 1024},
    {"Unknown", 2048}, {"NA", 2048},    {AllString, 4095}, {"Any", 4095},
};

// The bits of the first keyword equal to `text`; 0 when none is.
template <std::size_t N>
std::uint32_t MatchKeyword(const Keyword (&keywords)[N], const std::string& text) {
  for (const Keyword& keyword : keywords) {
    if (StringNaturalCompare(text.c_str(), keyword.Text) == 0) return keyword.Bits;
  }
  return 0;
}

// Takes 64 bits so that large JSON numbers are clamped rather than cut by the narrowing cast: 200
// and 5000000000 both give 140, and 60 stays 60.
std::uint32_t LimitSpeed(std::uint64_t speed) {
  return speed > Vehicle::SpeedLimit ? Vehicle::SpeedLimit : static_cast<std::uint32_t>(speed);
}

}  // namespace

// Construction leaves PCU 1.0 and maximum speed 140 from the member initialisers, whereas Reset
// sets both to 0.
Vehicle::Vehicle() : ModelObject(0, 0, UndefinedString) {}

void Vehicle::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, GetTypeName(), method);
}

bool Vehicle::IsValid() const { return m_class != 0 && m_euro != 0 && m_fuel != 0; }

void Vehicle::Reset() {
  m_name = UndefinedString;
  // Key follows the reset name, so it also becomes UndefinedString.
  Key = m_name;
  ID1 = 0;
  ID2 = 0;
  m_class = 0;
  m_fuel = 0;
  m_euro = 0;
  m_pcuValue = 0.0;
  m_minSpeed = 0;
  m_maxSpeed = 0;
}

void Vehicle::SetName(const std::string& name) {
  m_name = name.empty() ? std::string(UndefinedString) : name;
}

void Vehicle::SetPCUValue(double value) {
  // NaN is tested first because it fails every comparison and would otherwise be stored unchanged;
  // for example, -2.0 gives 0.0 and 12.5 gives 10.0.
  if (std::isnan(value) || value < 0.0) {
    m_pcuValue = 0.0;
  } else {
    m_pcuValue = value > MaxPCUValue ? MaxPCUValue : value;
  }
}

void Vehicle::SetMinSpeed(std::uint64_t speed) { m_minSpeed = LimitSpeed(speed); }

void Vehicle::SetMaxSpeed(std::uint64_t speed) { m_maxSpeed = LimitSpeed(speed); }

bool Vehicle::SetClass(const std::string& text) {
  // The bits are cleared first so that an empty or unknown text leaves no bits and IsValid turns
  // false.
  m_class = 0;
  if (text.empty()) {
    Report(LevelError, "SetClass", "Empty string!");
    return false;
  }
  m_class = MatchKeyword(ClassKeywords, text);
  if (m_class == 0)
    Report(LevelError, "SetClass",
           FormatString("Vehicle::SetClass() : ERROR! - Unknown class '%s'!", text.c_str()));
  return m_class != 0;
}

bool Vehicle::SetFuel(const std::string& text) {
  m_fuel = 0;
  if (text.empty()) {
    Report(LevelError, "SetFuel", "Empty string!");
    return false;
  }
  m_fuel = MatchKeyword(FuelKeywords, text);
  if (m_fuel == 0)
    Report(LevelError, "SetFuel", FormatString("Unknown fuel type '%s'!", text.c_str()));
  return m_fuel != 0;
}

bool Vehicle::SetEURO(const std::string& text) {
  m_euro = 0;
  if (text.empty()) {
    Report(LevelError, "SetEURO", "Empty string!");
    return false;
  }
  m_euro = MatchKeyword(EUROKeywords, text);
  if (m_euro == 0)
    Report(LevelError, "SetEURO", FormatString("Unknown EURO class '%s'!", text.c_str()));
  return m_euro != 0;
}

bool Vehicle::InitialiseFromCSV(const std::string& line) {
  // Earlier messages are dropped and the vehicle is reset, so each call starts from the same
  // state.
  ClearMessages(AllLevels);
  Reset();
  if (line.empty()) {
    Report(LevelError, "InitialiseFromCSV", "Empty input string!");
    return IsValid();
  }

  FileParser parser;
  parser.UseStandardConfiguration();
  parser.SetLine(line);
  const std::int32_t parsed = parser.ParseLine();
  const std::uint32_t fieldCount = parser.GetFieldCount();
  if (parsed <= 0 || fieldCount != CSVFieldCount) {
    Report(
        LevelError, "InitialiseFromCSV",
        FormatString("Parsed %u entries from string, but expected %u!", fieldCount, CSVFieldCount));
    Reset();
    return IsValid();
  }

  const std::string& idField = parser.GetField(0);
  std::uint64_t id = 0;
  // An ID field that contains NotAvailableString, in any case, is accepted and leaves ID 0; any
  // other field must begin with an unsigned 64-bit number.
  if (FindStringNoCase(idField, NotAvailableString) < 0 && !ReadLeadingUInt64(idField, id)) {
    // Digits beyond 64 bits, or a negative number, name no vehicle number.
    Report(LevelError, "InitialiseFromCSV", FormatString("Invalid ID '%s'!", idField.c_str()));
    Reset();
    return false;
  }
  ID1 = id;
  ID2 = 0;
  Key = parser.GetField(1);
  SetName(parser.GetField(2));
  // The results are ignored because IsValid checks all three bit sets at the end, and each bad
  // field still gets its own message.
  static_cast<void>(SetClass(parser.GetField(3)));
  static_cast<void>(SetFuel(parser.GetField(4)));
  static_cast<void>(SetEURO(parser.GetField(5)));

  // A negative speed is a mistake in the table, not a very large speed; one whose digits do not
  // fit 32 bits is no speed either, not 0.
  bool speedsValid = true;
  std::int32_t minSpeed = 0;
  std::int32_t maxSpeed = 0;
  const bool minFits = parser.GetFieldAsInt(6, minSpeed);
  const bool maxFits = parser.GetFieldAsInt(7, maxSpeed);
  // Each speed is checked together with its field number, so a bad minimum and a bad maximum are
  // both reported in one pass.
  for (const auto& [speed, fits, field] :
       {std::tuple{minSpeed, minFits, 6U}, std::tuple{maxSpeed, maxFits, 7U}}) {
    if (!fits) {
      Report(
          LevelError, "InitialiseFromCSV",
          FormatString("Invalid speed '%s' in field %u!", parser.GetField(field).c_str(), field));
      speedsValid = false;
    } else if (speed < 0) {
      Report(LevelError, "InitialiseFromCSV",
             FormatString("Negative speed %d in field %u!", speed, field));
      speedsValid = false;
    }
  }
  // Negative speeds are stored as 0 and large ones are clamped: -5 gives 0 and 300 gives 140.
  SetMinSpeed(minSpeed < 0 ? 0U : static_cast<std::uint64_t>(minSpeed));
  SetMaxSpeed(maxSpeed < 0 ? 0U : static_cast<std::uint64_t>(maxSpeed));
  // SetPCUValue clamps this to 0.0 ... 10.0; the PCU value plays no part in the result.
  SetPCUValue(parser.GetFieldAsDouble(8, 0.0));

  return speedsValid && IsValid();
}

void Vehicle::Copy(const Vehicle* other) {
  if (other == nullptr || other == this) return;
  // CopyFrom copies the ModelObject identity, and the vehicle's own members are copied after it.
  CopyFrom(*other);
  m_name = other->m_name;
  m_class = other->m_class;
  m_fuel = other->m_fuel;
  m_euro = other->m_euro;
  m_pcuValue = other->m_pcuValue;
  m_minSpeed = other->m_minSpeed;
  m_maxSpeed = other->m_maxSpeed;
}

bool Vehicle::ReadFromJSON(const std::string& text) {
  // The reset comes first so that members missing from the text keep their reset values; for
  // example, a text without "PCU_Value" leaves 0.0.
  Reset();
  VehicleJSONHandler<Vehicle> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool Vehicle::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteNamedIdentity(writer, m_name);
  writer.Double("PCU_Value", m_pcuValue);
  // The bit sets are written as plain numbers, which the handler reads back through SetClassBits,
  // SetFuelBits and SetEUROBits, and those setters mask them.
  writer.Uint64("Class", m_class);
  writer.Uint64("Fuel", m_fuel);
  writer.Uint64("EURO", m_euro);
  writer.Uint64("Min_Speed", m_minSpeed);
  writer.Uint64("Max_Speed", m_maxSpeed);
  return writer.WriteObject(stream);
}
