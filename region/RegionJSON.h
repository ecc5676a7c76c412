#pragma once

// The JSON form of the objects of the site hierarchy: reading one object or a
// file of one, and writing their own members, then a comma and their children
// in the manager form, then their closing brace.

#include <cstdint>
#include <ostream>
#include <string>

#include "core/JSONMemberWriter.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"

namespace region_json {

// Clears `object`'s children and the count it expects, then parses the file
// with a `Handler` bound to the object. True when the file parsed to its end:
// one that breaks off is not read, even when its count was met before the
// break. The caller then tests the count.
template <class Handler, class Object>
[[nodiscard]] bool ParseFile(Object& object, const std::string& fileName) {
  object.Clear();
  object.ObjectCount = 0;
  Handler handler(&object);
  return ParseJSONFile(fileName, handler) == JSONParseStatus::Success;
}

// Parses the text of one object with a `Handler` bound to `object`; true
// when it parsed and the object is then valid (a Key that is set).
template <class Handler, class Object>
[[nodiscard]] bool ReadObject(Object& object, const std::string& text) {
  Handler handler(&object);
  return ParseJSONText(text, handler) && object.ModelObject::IsValid();
}

// The members that sites, processes and process phases begin with: "Type",
// "ID1", "ID2", "Key", the identifiers the object has ("SiteID", then
// "ProcessID" and "PhaseID"), "Start", "End", "Mask" and "Description".
template <class Object>
void WriteOwnMembers(JSONMemberWriter& writer, const Object& object) {
  writer.String("Type", object.GetTypeName());
  writer.Uint64("ID1", object.ID1);
  writer.Uint64("ID2", object.ID2);
  writer.String("Key", object.Key);
  writer.Uint64("SiteID", object.SiteID);
  if constexpr (requires { object.ProcessID; }) writer.Uint64("ProcessID", object.ProcessID);
  if constexpr (requires { object.PhaseID; }) writer.Uint64("PhaseID", object.PhaseID);
  writer.String("Start", object.Period.Window.GetStartString());
  writer.String("End", object.Period.Window.GetEndString());
  writer.String("Mask", object.Period.Mask.ToString());
  writer.String("Description", object.Description);
}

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
