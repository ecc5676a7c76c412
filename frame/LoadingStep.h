#pragma once

// The common shape of a start-up step: a free function without arguments that
// returns a success flag, reports under the class name ProgramName and its own
// method name to ProgramLog, lends the program's message handler to the object
// it fills while it runs, and reads one file of the project folder.
//
//   bool LoadAndCheckVehicles() {
//     const StepLog log("LoadAndCheckVehicles");
//     const std::string path = ProjectFilePath(BaseInputsDirectory, VehiclesFileName,
//     SimTableSuffix); const LentMessageHandler lent(vehicles); if (!log.ReadInput(path, [&](const
//     std::string& p) { return vehicles.ReadFromCSV(p); })) return false;
//     ...
//   }

#include <exception>
#include <functional>
#include <string>
#include <utility>

#include "core/ErrorManager.h"
#include "core/InputFile.h"
#include "core/StringUtils.h"

// The messages of one step (or of main): class ProgramName, the given method
// name, added to ProgramLog. Formats are printf formats, checked by the compiler.
class StepLog {
 public:
  explicit StepLog(std::string methodName) : m_methodName(std::move(methodName)) {}

  [[nodiscard]] const std::string& MethodName() const { return m_methodName; }

  // Adds a finished text at the given level.
  void Add(const std::string& message, MessageLevel level) const;

  [[gnu::format(printf, 2, 3)]] void Info(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void Warning(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void Final(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void Error(const char* format, ...) const;
  [[gnu::format(printf, 2, 3)]] void Fatal(const char* format, ...) const;

  // Announces the file, runs the reader on it and, when the reader answers
  // false (or throws), adds "Failed to read '%s'!" at FATAL, with the system's
  // reason before the "!" when the file did not open or read ("Failed to read
  // '<path>' - Not a plain file!"). The reader's own messages come first,
  // since its handler is lent for the step.
  template <class Reader>
  [[nodiscard]] bool ReadInput(const std::string& path, Reader&& reader) const {
    return ReadInput(path, path, "Failed to read '%s'!", std::forward<Reader>(reader));
  }

  // The same for the steps whose texts differ: "Attempting to read '%s'..."
  // names `announcedPath` (the node and link steps show no extension there),
  // the reader gets `path`, and a failure adds `failureFormat` with `path` (and
  // the system's reason) at FATAL ("Failed to open '%s'!" for the fleets), or
  // nothing when it is null (the settings step leaves the failure to the
  // reader's own messages).
  template <class Reader>
  [[nodiscard]] bool ReadInput(const std::string& announcedPath, const std::string& path,
                               const char* failureFormat, Reader&& reader) const {
    Info("Attempting to read '%s'...", announcedPath.c_str());
    bool read = false;
    try {
      read = std::invoke(std::forward<Reader>(reader), path);
    } catch (const std::exception& failure) {
      // A dependency's exception (allocation, filesystem) ends the step like a failed read.
      Add(failure.what(), LevelFatal);
      read = false;
    }
    if (!read && failureFormat != nullptr)
      Add(WithInputReadFailureReason(SubstituteValue(failureFormat, path), path), LevelFatal);
    return read;
  }

 private:
  std::string m_methodName;
};

// Lends a message handler (by default the one ProgramLog has) to a model
// object for the life of the guard and sets the object's handler back to none
// on every way out, so that later messages of the object stay in its own list.
// Without a handler to lend, the object keeps the one it has until then.
class LentMessageHandler {
 public:
  explicit LentMessageHandler(ErrorManager& target,
                              MessageHandler handler = ProgramLog.GetHandler())
      : m_target(target) {
    if (handler != nullptr) m_target.SetHandler(handler);
  }
  ~LentMessageHandler() { m_target.SetHandler(nullptr); }

  LentMessageHandler(const LentMessageHandler&) = delete;
  LentMessageHandler& operator=(const LentMessageHandler&) = delete;

 private:
  ErrorManager& m_target;
};

// ProjectPath + "/" + folder + "/" + stem + suffix: the path of an input or
// output table of the project. Nothing is normalised.
[[nodiscard]] std::string ProjectFilePath(const std::string& folder, const std::string& stem,
                                          const std::string& suffix);
