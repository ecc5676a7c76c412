#include "frame/BasePath.h"

#include "core/FileUtils.h"

// Constant-initialised like the core's globals, so that they exist before any
// program's model objects are built.
RTC_CONSTINIT_STRING std::string BasePath;
constinit bool UseShapefiles = false;

bool CreateBasePath() {
  BasePath = ExtractDirectory(GetExecutablePath());
  if (BasePath.empty()) {
    ProgramLog.AddMessage("Current working directory path is empty!", LevelInfo, ProgramName,
                          "CreateBasePath");
    return false;
  }
  return true;
}
