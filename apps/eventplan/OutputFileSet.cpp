#include "apps/eventplan/OutputFileSet.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "loading/LoadingStep.h"

namespace {

// The temporary name of a target: beside it, so that the move stays on one file system.
std::string TemporaryPath(const std::string& path) { return path + ".partial"; }

void RemoveTemporaryFiles(const std::vector<OutputFile>& files) {
  std::error_code ignored;
  for (const OutputFile& file : files) std::filesystem::remove(TemporaryPath(file.Path), ignored);
}

bool WriteTemporaryFile(const OutputFile& file) {
  try {
    std::ofstream stream(TemporaryPath(file.Path), std::ios::out | std::ios::trunc | std::ios::binary);
    if (!stream.good()) return false;
    const bool written = file.Write(stream);
    stream.flush();
    const bool good = written && stream.good();
    stream.close();
    return good && !stream.fail();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

bool WriteOutputFiles(const std::vector<OutputFile>& files) {
  for (const OutputFile& file : files) {
    if (!WriteTemporaryFile(file)) {
      RemoveTemporaryFiles(files);
      StepLog(file.MethodName).Warning("Failed to write '%s'!", file.Path.c_str());
      return false;
    }
  }
  for (const OutputFile& file : files) {
    std::error_code error;
    std::filesystem::rename(TemporaryPath(file.Path), file.Path, error);
    if (error) {
      // Only a target that cannot be replaced (a folder of that name) gets here.
      RemoveTemporaryFiles(files);
      StepLog(file.MethodName).Warning("Failed to write '%s'!", file.Path.c_str());
      return false;
    }
  }
  for (const OutputFile& file : files) StepLog(file.MethodName).Info("Written '%s'!", file.Path.c_str());
  return true;
}
