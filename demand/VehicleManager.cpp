/*
 * Loads the vehicle manager either from a CSV vehicle table or from a manager JSON file. The CSV
 * path builds one Vehicle per data line and adds it under its key. Both paths first empty the
 * manager and its messages, and they empty it again when the read fails, so a failed read leaves
 * the manager empty.
 */
#include "demand/VehicleManager.h"

#include <memory>
#include <new>

#include "core/CSVTableFrame.h"
#include "core/FileParser.h"

void VehicleManager::Report(MessageLevel level, const char* method, const std::string& message) {
  AddMessage(message, level, GetTypeName(), method);
}

bool VehicleManager::ReadFromCSV(const std::string& fileName) {
  ClearMessages(AllLevels);
  Clear();

  const CSVTableFrame frame(
      *this, GetTypeName(), [this] { Clear(); }, LevelWarning);
  const auto fail = [&frame](MessageLevel level, const std::string& message) {
    return frame.Fail(level, message);
  };
  FileParser parser;
  if (!frame.OpenWithHeader(parser, fileName)) return false;
  if (parser.GetFieldCount() != Vehicle::CSVFieldCount)
    return fail(LevelError, FormatString("Read %u fields from header, but expected %u!",
                                         parser.GetFieldCount(), Vehicle::CSVFieldCount));

  // lineNumber counts data lines from 1 and leaves out the header, so the number in a message is
  // one less than the line's position in the file.
  for (std::uint32_t lineNumber = 1; parser.ReadLine() > 0; ++lineNumber) {
    std::unique_ptr<Vehicle> vehicle;
    try {
      vehicle = std::make_unique<Vehicle>();
    } catch (const std::bad_alloc&) {
      return fail(LevelFatal, FormatString("Failed to allocate memory for new vehicle, line '%u'!",
                                           lineNumber));
    }
    // Lend our handler so that the vehicle's own messages show at once.
    if (Handler != nullptr) vehicle->SetHandler(Handler);
    const bool initialised = vehicle->InitialiseFromCSV(parser.GetLine());
    // The handler is detached before the result is checked, so no vehicle keeps the manager's
    // handler, whether it is then added or freed.
    vehicle->SetHandler(nullptr);
    if (!initialised)
      return fail(LevelError,
                  FormatString("Failed to initialise new vehicle, line '%u'!", lineNumber));
    if (!AddObject(vehicle.release()))
      return fail(LevelError,
                  FormatString("Failed to add new vehicle to manager, line '%u'!", lineNumber));
  }
  return frame.ReadToEnd(parser) || frame.ClearAfterFailure();
}

bool VehicleManager::ReadFromFile(const std::string& fileName) {
  ClearMessages(AllLevels);
  Clear();
  ObjectCount = 0;
  VehicleManagerJSONHandler<VehicleManager> handler(this);
  // Success needs both a completed parse and HasDeclaredCount; in every other case the clearing
  // warning is given and the manager is emptied.
  if (ParseJSONFile(fileName, handler) == JSONParseStatus::Success && HasDeclaredCount())
    return true;
  Report(LevelWarning, "ReadFromFile",
         FormatString("Clearing %s contents after failed load!", GetTypeName().c_str()));
  Clear();
  return false;
}
