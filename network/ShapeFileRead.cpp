#include "network/ShapeFileRead.h"

#include <cstdio>

#include <unistd.h>

#include "core/FileUtils.h"
#include "core/InputFile.h"
#include "core/Platform.h"
#include "core/StringConstants.h"

namespace shape_read {
namespace {

// Shapelib opens the .shx and a code-page file beside the two files checked here, and those two
// again: each only as a plain file and without waiting, as every input is (InputFile), then read
// through the C library as Shapelib's own hooks read. Only reading is ever asked for here.
SAFile OpenPlainInput(const char* path, const char* /*access*/) {
  std::string reason;
  const int descriptor = OpenPlainFileForReading(path, reason);
  if (descriptor < 0) return nullptr;
  std::FILE* file = ::fdopen(descriptor, "rb");
  if (file == nullptr) ::close(descriptor);
  return reinterpret_cast<SAFile>(file);
}

SAHooks PlainInputHooks() {
  SAHooks hooks{};
  SASetupDefaultHooks(&hooks);
  hooks.FOpen = OpenPlainInput;
  return hooks;
}

}  // namespace

std::string DbfPathOf(const std::string& shapePath) {
  const bool hasFolder = shapePath.find_first_of("/\\") != std::string::npos;
  const std::string stem = ExtractFileStem(shapePath);
  return hasFolder ? ExtractDirectory(shapePath) + PathSeparator + stem + DbfExtension
                   : stem + DbfExtension;
}

bool OpenShapeFileInput(const std::string& path, const ShapeFileKind& kind, ErrorManager& log,
                        const char* className, ShapeFileInput& input) {
  const std::string dbfPath = DbfPathOf(path);
  for (const std::string* file : {&path, &dbfPath}) {
    if (!InputFile(*file).IsOpen()) {
      log.AddMessage(WithInputReadFailureReason(
                         FormatString("Failed to open '%s' file!", file->c_str()), *file),
                     LevelError, className, ReadMethod);
      return false;
    }
  }

  SAHooks hooks = PlainInputHooks();
  input.Shapes.reset(SHPOpenLL(path.c_str(), "rb", &hooks));
  if (!input.Shapes) {
    log.AddMessage("Failed to obtain handle to shapefile!", LevelError, className, ReadMethod);
    return false;
  }
  int shapeType = 0;
  SHPGetInfo(input.Shapes.get(), &input.EntityCount, &shapeType, nullptr, nullptr);
  if (shapeType != kind.ShapeTypes[0] && shapeType != kind.ShapeTypes[1] &&
      shapeType != kind.ShapeTypes[2]) {
    log.AddMessage(FormatString("Invalid geometry type in shapefile (must be a %s object)!",
                                kind.GeometryName),
                   LevelError, className, ReadMethod);
    return false;
  }

  input.Table.reset(DBFOpenLL(dbfPath.c_str(), "rb", &hooks));
  if (!input.Table) {
    log.AddMessage("Failed to obtain handle to DBF file!", LevelError, className, ReadMethod);
    return false;
  }

  for (std::size_t i = 0; i < kind.FieldCount; ++i) {
    const char* name = kind.FieldNames[i];
    const int index = DBFGetFieldIndex(input.Table.get(), name);
    if (index >= 0) input.Fields.emplace(name, index);
  }
  const int recordCount = DBFGetRecordCount(input.Table.get());
  if (input.Fields.size() != kind.FieldCount || recordCount != input.EntityCount) {
    log.AddMessage(FormatString("The number of shape entities (%d) does not match the DBF record "
                                "count (%d)!",
                                input.EntityCount, recordCount),
                   LevelError, className, ReadMethod);
    return false;
  }
  return true;
}

}  // namespace shape_read
