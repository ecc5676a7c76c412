#pragma once

// Writes several output files as one set (core/AtomicFileWriter.h's
// AtomicFileSet): every file is written whole under a temporary name beside
// its target and closed before the first of them is put in place, and a
// rename that fails puts the files already replaced back. So the files a later
// program reads together come from one run.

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

// True when every file was written and put in place, each then reported at
// INFO. Otherwise the file that failed is reported at ERROR, with the system's
// reason where it gave one, every earlier file of the set is left as it was,
// and no temporary file is left behind.
[[nodiscard]] bool WriteOutputFiles(const std::vector<OutputFile>& files);
