#include "apps/eventplan/OutputFileSet.h"

#include <exception>
#include <memory>

#include "core/AtomicFileWriter.h"
#include "frame/LoadingStep.h"

namespace {

// Writes one file of the set under its temporary name; the text is flushed
// and checked, but not yet moved into place.
bool WriteStaged(const OutputFile& file, AtomicFileWriter& writer) {
  if (!writer.IsOpen()) return false;
  try {
    if (!file.Write(writer.Stream())) return false;
  } catch (const std::exception&) {
    return false;
  }
  writer.Stream().flush();
  return writer.Stream().good();
}

}  // namespace

bool WriteOutputFiles(const std::vector<OutputFile>& files) {
  // Each writer removes its temporary file unless it was committed.
  std::vector<std::unique_ptr<AtomicFileWriter>> writers;
  writers.reserve(files.size());
  for (const OutputFile& file : files) {
    writers.push_back(std::make_unique<AtomicFileWriter>(file.Path));
    if (!WriteStaged(file, *writers.back())) {
      StepLog(file.MethodName).Warning("Failed to write '%s'!", file.Path.c_str());
      return false;
    }
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    // Every text is already written whole: only the move into place is left.
    if (!writers[i]->Commit()) {
      StepLog(files[i].MethodName).Warning("Failed to write '%s'!", files[i].Path.c_str());
      return false;
    }
  }
  for (const OutputFile& file : files)
    StepLog(file.MethodName).Info("Written '%s'!", file.Path.c_str());
  return true;
}
