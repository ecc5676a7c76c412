#pragma once

// The frame of the node and link managers' shapefile readers: the shapefile
// and the DBF beside it opened and checked, the DBF fields looked up, then
// one object made from each entity. The managers differ only in the geometry
// they accept, their fields, their object class and the nouns of their
// messages.

#include <cstddef>
#include <memory>
#include <string>

#include "core/ErrorManager.h"
#include "core/StringUtils.h"
#include "network/ShapeFileHandles.h"

namespace shape_read {

// The method name of every shapefile reader's messages.
inline constexpr char ReadMethod[] = "ReadFromShapeFile";

// What a manager reads from a shapefile.
struct ShapeFileKind {
  int ShapeTypes[3];              // the accepted geometry types
  const char* GeometryName;       // "... (must be a <GeometryName> object)!"
  const char* const* FieldNames;  // the DBF fields that must all be present
  std::size_t FieldCount;
  const char* Noun;         // "link": "Failed to create link from shapefile ..."
  const char* CapitalNoun;  // "Link": "Link created from entity ..."
};

// The opened shapefile, its DBF, the index of each field and the entity count.
struct ShapeFileInput {
  ShapeFileHandle Shapes;
  DBFFileHandle Table;
  DBFFieldMap Fields;
  int EntityCount = 0;
};

// The DBF beside a .shp path: same folder, same stem.
[[nodiscard]] std::string DbfPathOf(const std::string& shapePath);

// Shapelib's file calls are watched on the calling thread: the member (.shp,
// .shx, .dbf) whose open or read failed is noted with the system's reason (or
// "Unexpected end of file"), and whether Shapelib gave up. Shapelib itself says
// no more than that it failed, and an attribute it cannot read comes back as an
// empty value.
//
// Starts the watch anew, before the Shapelib calls whose failure is to be told.
void StartReadWatch();
// Whether a read since StartReadWatch failed: Shapelib reported an error, or
// the system refused a read.
[[nodiscard]] bool ReadWatchFailed();
// Adds an ERROR of `className` that names the member that failed since
// StartReadWatch and why: "Failed to read '<member>' - <reason>!", or "Failed to
// open '<member>' file - <reason>!" when only an open failed; nothing when no
// member failed.
void ReportMemberFailure(ErrorManager& log, const char* className);

// Opens the shapefile at `path` and its DBF and checks them against `kind`;
// each failure is reported as an ERROR of `className` and answers false.
[[nodiscard]] bool OpenShapeFileInput(const std::string& path, const ShapeFileKind& kind,
                                      ErrorManager& log, const char* className,
                                      ShapeFileInput& input);

// A manager's shapefile read: its messages cleared, the input opened, then
// for each entity a new Object that initialise(object, shape, dbf, record,
// fields) fills (answering whether it is a valid object) and AddObject
// takes. An entity whose shape or attributes could not be read fails, after
// the member that failed is named. Stops at the first failure; objects added
// before it stay.
template <class Object, class Manager, class Initialise>
bool ReadShapeFileObjects(Manager& manager, const char* className, const std::string& path,
                          const ShapeFileKind& kind, Initialise&& initialise) {
  manager.ClearMessages(AllLevels);
  ShapeFileInput input;
  if (!OpenShapeFileInput(path, kind, manager, className, input)) return false;

  for (int i = 0; i < input.EntityCount; ++i) {
    StartReadWatch();
    const ShapeObjectHandle shape(SHPReadObject(input.Shapes.get(), i));
    auto object = std::make_unique<Object>();
    // An attribute that Shapelib could not read comes back empty, which may pass for a value.
    if (!initialise(*object, shape.get(), input.Table.get(), i, input.Fields) ||
        ReadWatchFailed()) {
      ReportMemberFailure(manager, className);
      manager.AddMessage(
          FormatString("Failed to create %s from shapefile, entity %d!", kind.Noun, i), LevelError,
          className, ReadMethod);
      return false;
    }
    if (!manager.AddObject(object.release())) {
      manager.AddMessage(FormatString("%s created from entity %d is not a valid %s!",
                                      kind.CapitalNoun, i, kind.Noun),
                         LevelError, className, ReadMethod);
      return false;
    }
  }
  manager.AddMessage(
      FormatString("Read %d %ss from '%s'.", input.EntityCount, kind.Noun, path.c_str()), LevelInfo,
      className, ReadMethod);
  return true;
}

}  // namespace shape_read
