#pragma once

// Helpers shared by the demand tests: a message handler that captures what
// the classes report, a scratch folder for files, and fixture paths.

#include <string>
#include <vector>

#include "core/ErrorManager.h"
#include "tests/common/TemporaryFolder.h"

namespace demand_test {

// Every record handed to CaptureMessages, formatted as one line each.
std::vector<std::string>& CapturedLines();
void CaptureMessages(const ErrorRecord* first, const ErrorRecord* last);

// The formatted lines of a log's kept records.
std::vector<std::string> RecordLines(const ErrorManager& log);

// tests/data/demand/<name>.
std::string FixturePath(const std::string& name);

using rtc_test::ReadWholeFile;
using ScratchFolder = rtc_test::TemporaryFolder;

// Writes `text` to the file `fileName` of a scratch folder, hands the
// reader's messages to CaptureMessages (emptied first) and answers the
// reader's ReadFromCSV of that file.
template <class Reader>
bool ReadCSVCaptured(Reader& reader, const std::string& fileName, const std::string& text) {
  ScratchFolder folder;
  reader.SetHandler(&CaptureMessages);
  CapturedLines().clear();
  return reader.ReadFromCSV(folder.Write(fileName, text));
}

}  // namespace demand_test
