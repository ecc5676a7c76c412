#pragma once

// The JSON form of the objects of the site hierarchy: their own members, then
// a comma and their children in the manager form, then their closing brace.

#include <ostream>

#include "core/ModelObject.h"

namespace region_json {

// `writer`'s members, whatever `between` writes after them (it starts with
// its own ","), then "," and the children of `object`'s manager part
// `Manager` at the writer's level, and the closing brace. False when the
// stream had already failed or any part could not be written.
template <class Manager, class Object, class Between>
bool WriteWithChildren(std::ostream& stream, const JSONMemberWriter& writer, const Object& object,
                       Between&& between) {
  if (!stream) return false;
  const bool opened = writer.WriteOpening(stream);
  const bool middle = between(stream);
  stream << ',';
  // Qualified: the object's own WriteToJSON is this form.
  const bool children = object.Manager::WriteToJSON(stream, writer.GetLevel(), false);
  const bool closed = writer.WriteClosing(stream, false);
  return opened && middle && children && closed && !stream.fail();
}

template <class Manager, class Object>
bool WriteWithChildren(std::ostream& stream, const JSONMemberWriter& writer, const Object& object) {
  return WriteWithChildren<Manager>(stream, writer, object, [](std::ostream&) { return true; });
}

}  // namespace region_json
