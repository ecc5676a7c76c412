#pragma once

// The steps that the table (CSV) readers of the network take alike: opening
// the table with the standard parser configuration, reporting the clearing
// after a failed load, and the frame of a manager's table read. Every
// message keeps the class and method names of the reader that reports it.

#include <cstdint>
#include <string>

#include "core/ErrorManager.h"
#include "core/FileParser.h"

namespace network_table {

// The method name of every table reader's messages.
inline constexpr char ReadMethod[] = "ReadFromCSV";

// Opens `path` in `parser` with the standard configuration; when it does not
// open, reports "Failed to open '<path>' file!" as an ERROR and answers false.
[[nodiscard]] bool OpenCSV(FileParser& parser, const std::string& path, ErrorManager& log,
                           const std::string& className, const char* method);

// The INFO that ends a failed load: "Clearing <className> contents after
// failed load!".
void ReportClearedAfterFailedLoad(ErrorManager& log, const std::string& className,
                                  const char* method);

// The table read of a manager: its messages and objects cleared (ObjectCount
// 0), the file opened and its header line read, then each further line
// parsed and handed to readLine(parser, lineNumber) (the header is line 1)
// until readLine answers false. After a failure the manager is emptied again
// and the clearing reported.
template <class Manager, class ReadLine>
bool ReadManagerTable(Manager& manager, const char* className, const std::string& path,
                      ReadLine&& readLine) {
  manager.ClearMessages(AllLevels);
  manager.Clear();
  manager.ObjectCount = 0;

  FileParser parser;
  if (!OpenCSV(parser, path, manager, className, ReadMethod)) return false;

  bool ok = true;
  if (parser.ReadLine() <= 0) {
    manager.AddMessage("Failed to read header line!", LevelError, className, ReadMethod);
    ok = false;
  }
  std::uint32_t lineNumber = 1;
  while (ok && parser.ReadLine() > 0) {
    ++lineNumber;
    parser.ParseLine();
    ok = readLine(static_cast<const FileParser&>(parser), lineNumber);
  }
  if (ok) return true;

  manager.Clear();
  ReportClearedAfterFailedLoad(manager, className, ReadMethod);
  return false;
}

}  // namespace network_table
