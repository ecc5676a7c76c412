#pragma once

// Writing a shapefile as one set of whole files. Shapelib opens its files by
// name and writes them piece by piece, seeking back to fill in headers when it
// closes them, and reports a failed write nowhere. So Shapelib writes here into
// memory, through its file hooks, and the finished members (".shp", ".shx",
// ".dbf") then go to the disk through an AtomicFileSet: each member follows the
// rules of every whole file (the old member's permission bits kept, a link at
// its path written through, a device or pipe written directly), and the set is
// replaced together or not at all (see core/AtomicFileWriter.h).
//
//   ShapeFileOutput output(folder + "Links");
//   {
//     const ShapeFileHandle shapes = output.CreateShapes(SHPT_ARC);
//     const DBFFileHandle table = output.CreateTable();
//     written = ... write the records ...
//   }  // Shapelib closes its files
//   if (!output.Commit(written)) report(output.GetFailureMessage());

#include <memory>
#include <string>
#include <vector>

#include "network/ShapeFileHandles.h"

namespace shape_file_output_detail {
struct MemoryFile;
}

class ShapeFileOutput {
 public:
  // `stem`: the members' path without their extension.
  explicit ShapeFileOutput(std::string stem);
  ~ShapeFileOutput();
  ShapeFileOutput(const ShapeFileOutput&) = delete;
  ShapeFileOutput& operator=(const ShapeFileOutput&) = delete;

  // The ".shp" and ".shx" of shapes of `shapeType`; empty when Shapelib refused.
  [[nodiscard]] ShapeFileHandle CreateShapes(int shapeType);
  // The ".dbf" of the attributes; empty when Shapelib refused.
  [[nodiscard]] DBFFileHandle CreateTable();

  // Writes every member that Shapelib made to the disk, replacing the old set, once the handles
  // are closed and when `recordsWritten` (the caller's records all went in). False otherwise or
  // when a member could not be written; the old set then stands.
  [[nodiscard]] bool Commit(bool recordsWritten);

  // After a failed Commit: "Failed to write '<member>' - <reason>!", or what Shapelib said.
  [[nodiscard]] const std::string& GetFailureMessage() const { return m_failureMessage; }

 private:
  std::string m_stem;
  std::vector<std::unique_ptr<shape_file_output_detail::MemoryFile>> m_files;
  std::string m_failureMessage;
};
