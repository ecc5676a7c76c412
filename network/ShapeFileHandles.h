#pragma once

// Owners of Shapelib handles and shape objects: each one is closed or
// destroyed by its deleter on every path out of a reader or writer.

#include <cstddef>
#include <cstdint>
#include <memory>

#include <shapefil.h>

struct ShapeFileCloser {
  void operator()(SHPInfo* handle) const {
    if (handle != nullptr) SHPClose(handle);
  }
};

struct DBFFileCloser {
  void operator()(DBFInfo* handle) const {
    if (handle != nullptr) DBFClose(handle);
  }
};

struct ShapeObjectDestroyer {
  void operator()(SHPObject* object) const {
    if (object != nullptr) SHPDestroyObject(object);
  }
};

using ShapeFileHandle = std::unique_ptr<SHPInfo, ShapeFileCloser>;
using DBFFileHandle = std::unique_ptr<DBFInfo, DBFFileCloser>;
using ShapeObjectHandle = std::unique_ptr<SHPObject, ShapeObjectDestroyer>;

#include <map>
#include <string>

#include "core/StringUtils.h"

// Field name -> field index of a DBF file, names matched in natural order
// (so without regard to case).
using DBFFieldMap = std::map<std::string, int, StringNaturalSortCriterion>;

// Helpers of the node and link shapefile readers and writers.
namespace shape_files {

// The 32 bits that a DBF node-ID field holds: the low half of the ID, read as
// signed.
inline std::int32_t LowSigned32(std::uint64_t id) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(id & 0xffffffffu));
}

// A text attribute of a DBF record; empty when Shapelib gives none.
inline std::string ReadDBFText(DBFHandle dbf, int record, int field) {
  const char* value = DBFReadStringAttribute(dbf, record, field);
  return std::string(value != nullptr ? value : "");
}

// Appends a simple shape of `count` vertices to the shapefile: its record
// number, or -1 when the shape could not be made or written.
inline int AppendSimpleShape(SHPHandle shapeFile, int shapeType, int count, double* xs,
                             double* ys) {
  const ShapeObjectHandle shape(SHPCreateSimpleObject(shapeType, count, xs, ys, nullptr));
  if (!shape) return -1;
  const int record = SHPWriteObject(shapeFile, -1, shape.get());
  return record < 0 ? -1 : record;
}

// Adds the fields of a new DBF in order: the first `numericCount` as numbers
// of 10 digits, the others as texts of 64 characters. False at the first
// field that could not be added.
inline bool AddDBFFields(DBFHandle dbf, const char* const* names, std::size_t count,
                         std::size_t numericCount) {
  for (std::size_t i = 0; i < count; ++i) {
    const bool numeric = i < numericCount;
    if (DBFAddNativeFieldType(dbf, names[i], numeric ? 'N' : 'C', numeric ? 10 : 64, 0) < 0)
      return false;
  }
  return true;
}

}  // namespace shape_files
