#pragma once

// Owners of Shapelib handles and shape objects: each one is closed or
// destroyed by its deleter on every path out of a reader or writer.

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
