/*
 * Logs the two messages that the network's table readers share: an open failure as an ERROR and
 * the clearing after a failed load as an INFO. Both carry the calling reader's class and method
 * names.
 */
#include "network/NetworkTableRead.h"

#include "core/StringUtils.h"

namespace network_table {

bool OpenCSV(FileParser& parser, const std::string& path, ErrorManager& log,
             const std::string& className, const char* method) {
  // The standard configuration is set before Open so that it already applies to the file's first
  // line.
  parser.UseStandardConfiguration();
  if (parser.Open(path)) return true;
  log.AddMessage(FormatString("Failed to open '%s' file!", path.c_str()), LevelError, className,
                 method);
  return false;
}

void ReportClearedAfterFailedLoad(ErrorManager& log, const std::string& className,
                                  const char* method) {
  log.AddMessage(FormatString("Clearing %s contents after failed load!", className.c_str()),
                 LevelInfo, className, method);
}

}  // namespace network_table
