#pragma once

// Writes several output files as one set: each file is written whole under
// a temporary name beside its target (AtomicFileWriter), and only when every
// file of the set was written are they all moved into place. A set whose
// writing fails leaves every earlier file of the set as it was, so that the
// files a later program reads together come from one run.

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
// at INFO. On failure the file that failed is reported at WARNING and no
// temporary file is left behind; no file of the set is replaced unless the
// move of a later file into place fails after an earlier one was moved.
[[nodiscard]] bool WriteOutputFiles(const std::vector<OutputFile>& files);
