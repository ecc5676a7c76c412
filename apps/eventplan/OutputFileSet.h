#pragma once

// Writes several output files as one set: each file is written whole under
// a temporary name beside its target, and only when every file of the set
// was written are they all moved into place. A set that fails anywhere
// leaves every earlier file of the set as it was, so that the files a later
// program reads together always come from one run.

#include <functional>
#include <ostream>
#include <string>
#include <vector>

struct OutputFile {
  // The step that reports the file ("Written '%s'!" or "Failed to write '%s'!").
  std::string MethodName;
  std::string Path;
  // Writes the file's text; false when it could not.
  std::function<bool(std::ostream&)> Write;
};

// True when every file was written and moved into place, each then reported
// at INFO. On failure the file that failed is reported at WARNING, no file
// of the set is replaced, and no temporary file is left behind.
[[nodiscard]] bool WriteOutputFiles(const std::vector<OutputFile>& files);
