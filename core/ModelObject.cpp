/*
 * Gives the base identity of every model object: copying, validity and its JSON form. ReadFromJSON
 * parses the text into this object through ModelObjectReaderHandler and then checks IsValid, so
 * text that parses but carries no usable Key is refused. The writers lay out their members through
 * a JSONMemberWriter, and WriteToJSON wraps them with WriteObject.
 */
#include "core/ModelObject.h"

#include <utility>

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"

// ---- ModelObject ----------------------------------------------------------------

ModelObject::ModelObject(std::uint64_t id1, std::uint64_t id2, std::string key)
    : ID1(id1), ID2(id2), Key(std::move(key)) {}

void ModelObject::CopyFrom(const ModelObject& source) {
  if (&source == this) return;
  Key = source.Key;
  ID1 = source.ID1;
  ID2 = source.ID2;
}

void ModelObject::Print(std::uint32_t /*flags*/) const {}

bool ModelObject::ReadFromJSON(const std::string& text) {
  ModelObjectReaderHandler<ModelObject> handler(this);
  if (!ParseJSONText(text, handler)) return false;
  return IsValid();
}

bool ModelObject::IsValid() const {
  // A Key still equal to the constructor's default, UndefinedString, counts as unset.
  return !Key.empty() && StringNaturalCompare(Key.c_str(), UndefinedString) != 0;
}

void ModelObject::WriteBaseMembers(JSONMemberWriter& writer) const {
  writer.String("Type", GetTypeName());
  writer.String("Key", Key);
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
}

// The order differs from WriteBaseMembers: ID1 and ID2 come before Key, and "Name" comes last.
void ModelObject::WriteNamedIdentity(JSONMemberWriter& writer, const std::string& name) const {
  writer.String("Type", GetTypeName());
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
  writer.String("Key", Key);
  writer.String("Name", name);
}

bool ModelObject::WriteToJSON(std::ostream& stream, std::uint32_t level) const {
  JSONMemberWriter writer(level);
  WriteBaseMembers(writer);
  return writer.WriteObject(stream);
}
