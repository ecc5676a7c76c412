/*
 * Fills a pollutant unit manager from a five-field CSV table or from a manager JSON file.
 * ReadFromCSV clears the messages and units and opens the file through a CSVTableFrame. It then
 * checks the header's field count and hands each data line to AddUnitFromLine, which builds,
 * checks and adds one unit. The first failure stops the loop, and the frame's ClearAfterFailure,
 * given the Clear lambda, ends the read. CSV messages are filed under "ReadFromCSV" through
 * Report. ReadFromFile reads the JSON form and turns thrown exceptions into FATAL messages.
 */
#include "emissions/PollutantUnitManager.h"

#include <exception>
#include <memory>
#include <new>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"

namespace {

constexpr char ReadMethod[] = "ReadFromCSV";

// The notation field: only the word TRUE, in any letter case, sets it ("1",
// "yes" and "T" do not).
bool IsTrueWord(const std::string& field) {
  // The size test makes the match whole: "True" passes, while "TRUE " with a trailing space fails
  // on its length of 5.
  return field.size() == 4 && FindStringNoCase(field, "TRUE") == 0;
}

}  // namespace

void PollutantUnitManager::Report(MessageLevel level, const std::string& message) {
  AddMessage(message, level, GetTypeName(), ReadMethod);
}

bool PollutantUnitManager::AddUnitFromLine(const FileParser& parser, std::uint32_t lineNumber) {
  std::unique_ptr<PollutantUnit> unit;
  try {
    // The scale factor given here is always replaced by the table's third field below.
    unit = std::make_unique<PollutantUnit>(1.0);
  } catch (const std::bad_alloc&) {
    Report(LevelFatal,
           FormatString("Line %u, Failed to allocate memory for new PollutantUnit object!",
                        lineNumber));
    return false;
  }
  // Fields are taken by position, in the order Key, Units, ScaleFactor, Precision, UseSci; header
  // names are never checked.
  unit->Key = parser.GetField(0);
  unit->Units = parser.GetField(1);
  // "NA" in either number field gives 0, which the validity test refuses
  // for the scale factor; a negative precision, or one whose digits do not
  // fit 32 bits, makes the unit invalid too (rather than wrap round or read
  // as 0).
  unit->ScaleFactor = parser.GetFieldAsDouble(2, 0.0);
  // The unsigned read's success is kept apart, because a precision that fails to read would
  // otherwise still pass IsValid on its default of 4.
  const bool precisionRead = parser.GetFieldAsUnsigned(3, unit->Precision);
  unit->UseSci = IsTrueWord(parser.GetField(4));
  if (!precisionRead || !unit->IsValid()) {
    Report(LevelError,
           FormatString("Line %u, Created PollutantUnit object is invalid!", lineNumber));
    return false;
  }
  // Ownership passes to AddObject on release(); a refusal is reported with the line number.
  if (!AddObject(unit.release())) {
    Report(LevelError, FormatString("Line %u, Failed to add PollutantUnit object!", lineNumber));
    return false;
  }
  return true;
}

bool PollutantUnitManager::ReadFromCSV(const std::string& fileName) {
  ClearMessages(AllLevels);
  Clear();
  ObjectCount = 0;

  const CSVTableFrame frame(
      *this, GetTypeName(), [this] { Clear(); }, LevelInfo, ReadMethod);
  FileParser parser;
  // A file that does not open ends the read before any line is touched, and the manager stays
  // empty.
  if (!frame.Open(parser, fileName)) return false;

  bool ok = true;
  try {
    // An empty file fails here, since it has no header line.
    if (parser.ReadLine() <= 0) {
      Report(LevelError, "Failed to read header line!");
      ok = false;
    } else if (parser.ParseLine() <= 0) {
      Report(LevelError, "Failed to parse header line!");
      ok = false;
    } else if (parser.GetFieldCount() != CSVFieldCount) {
      Report(LevelError, FormatString("Read %u fields from header line, but expected %u!",
                                      parser.GetFieldCount(), CSVFieldCount));
      ok = false;
    }
    for (std::uint32_t lineNumber = 2; ok && parser.ReadLine() > 0; ++lineNumber) {
      if (parser.ParseLine() <= 0) {
        Report(LevelError, FormatString("Failed to parse line %u!", lineNumber));
        ok = false;
      } else if (parser.GetFieldCount() != CSVFieldCount) {
        Report(LevelError, FormatString("Line %u, Read %u fields, but expected %u!", lineNumber,
                                        parser.GetFieldCount(), CSVFieldCount));
        ok = false;
      } else {
        ok = AddUnitFromLine(parser, lineNumber);
      }
    }
    // ReadToEnd runs only when every line was accepted, and its answer becomes the result.
    ok = ok && frame.ReadToEnd(parser);
  } catch (const std::exception& failure) {
    // An allocation failure while the parser grows its line or fields.
    Report(LevelFatal, failure.what());
    ok = false;
  }
  if (ok) return true;
  // Every failure path, thrown ones included, returns what ClearAfterFailure gives once the frame
  // has cleared the units.
  return frame.ClearAfterFailure();
}

// Unlike ReadFromCSV, this keeps the messages already held.
bool PollutantUnitManager::ReadFromFile(const std::string& fileName) {
  Clear();
  ObjectCount = 0;
  PollutantUnitManagerJSONHandler<PollutantUnitManager> handler(this);
  try {
    // A parse status other than Success returns false without any message from this manager.
    if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
  } catch (const std::exception& failure) {
    AddMessage(failure.what(), LevelFatal, GetTypeName(), "ReadFromFile");
    return false;
  }
  return HasDeclaredCount();
}
