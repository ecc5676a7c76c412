#include "network/ShapeFileRead.h"

#include <filesystem>
#include <system_error>

#include "core/FileUtils.h"
#include "core/StringConstants.h"

namespace shape_read {
namespace {

bool FileExists(const std::string& path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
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
    if (!FileExists(*file)) {
      log.AddMessage(FormatString("Failed to open '%s' file!", file->c_str()), LevelError,
                     className, ReadMethod);
      return false;
    }
  }

  input.Shapes.reset(SHPOpen(path.c_str(), "rb"));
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

  input.Table.reset(DBFOpen(dbfPath.c_str(), "rb"));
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
