#include "core/ModelObject.h"

#include <cmath>
#include <utility>

#include "core/ModelObjectReaderHandler.h"
#include "core/StringUtils.h"

namespace {
rapidjson::SizeType Length(std::string_view text) {
  return static_cast<rapidjson::SizeType>(text.size());
}
std::uint32_t AtLeastOne(std::uint32_t level) { return level == 0 ? 1 : level; }
}  // namespace

// ---- JSONMemberWriter ---------------------------------------------------------

JSONMemberWriter::JSONMemberWriter(std::uint32_t level)
    : m_level(AtLeastOne(level)), m_writer(m_buffer) {
  m_writer.SetIndent(' ', 2 * m_level);
  m_writer.StartObject();
}

void JSONMemberWriter::Key(std::string_view name) { m_writer.Key(name.data(), Length(name), true); }

void JSONMemberWriter::String(std::string_view name, std::string_view value) {
  Key(name);
  m_writer.String(value.data(), Length(value), true);
}

void JSONMemberWriter::Uint64(std::string_view name, std::uint64_t value) {
  Key(name);
  m_writer.Uint64(value);
}

void JSONMemberWriter::Int64(std::string_view name, std::int64_t value) {
  Key(name);
  m_writer.Int64(value);
}

void JSONMemberWriter::Bool(std::string_view name, bool value) {
  Key(name);
  m_writer.Bool(value);
}

void JSONMemberWriter::Double(std::string_view name, double value) {
  // Checked before the name is written: the writer would leave a dangling key.
  if (!std::isfinite(value)) {
    m_good = false;
    return;
  }
  Key(name);
  m_writer.Double(value);
}

void JSONMemberWriter::StringArray(std::string_view name, const std::vector<std::string>& values) {
  Key(name);
  m_writer.StartArray();
  for (const std::string& value : values)
    m_writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()), true);
  m_writer.EndArray();
}

bool JSONMemberWriter::WriteOpening(std::ostream& stream) const {
  if (!stream) return false;
  // The buffer starts with the writer's own "{"; the object's brace is ours,
  // at its level's indentation.
  const std::string_view members(m_buffer.GetString(), m_buffer.GetSize());
  stream << std::string(2 * static_cast<std::size_t>(m_level) - 2, ' ') << '{'
         << members.substr(1);
  return m_good && !stream.fail();
}

bool JSONMemberWriter::WriteClosing(std::ostream& stream, bool startLine) const {
  if (!stream) return false;
  if (startLine) stream << '\n';
  stream << std::string(2 * static_cast<std::size_t>(m_level) - 2, ' ') << '}';
  return m_good && !stream.fail();
}

bool JSONMemberWriter::WriteObject(std::ostream& stream) const {
  const bool opened = WriteOpening(stream);
  const bool closed = opened && WriteClosing(stream);
  return opened && closed;
}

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
  return !Key.empty() && StringNaturalCompare(Key.c_str(), UndefinedString) != 0;
}

void ModelObject::WriteBaseMembers(JSONMemberWriter& writer) const {
  writer.String("Type", GetTypeName());
  writer.String("Key", Key);
  writer.Uint64("ID1", ID1);
  writer.Uint64("ID2", ID2);
}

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
