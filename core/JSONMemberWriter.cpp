#include "core/JSONMemberWriter.h"

#include <charconv>

#include "core/JSONText.h"

namespace {
std::uint32_t AtLeastOne(std::uint32_t level) { return level == 0 ? 1 : level; }

template <class Integer>
void AppendInteger(std::string& out, Integer value) {
  char buffer[24];
  const auto end = std::to_chars(buffer, buffer + sizeof(buffer), value).ptr;
  out.append(buffer, static_cast<std::size_t>(end - buffer));
}
}  // namespace

JSONMemberWriter::JSONMemberWriter(std::uint32_t level) : m_level(AtLeastOne(level)) {}

std::string& JSONMemberWriter::Member(std::string_view name) {
  if (!m_firstMember) m_members += ',';
  m_firstMember = false;
  m_members += '\n';
  m_members.append(2 * static_cast<std::size_t>(m_level), ' ');
  AppendJSONString(m_members, name);
  m_members += ": ";
  return m_members;
}

std::string& JSONMemberWriter::RawMember(std::string_view name) { return Member(name); }

void JSONMemberWriter::String(std::string_view name, std::string_view value) {
  AppendJSONString(Member(name), value);
}

void JSONMemberWriter::Uint64(std::string_view name, std::uint64_t value) { AppendInteger(Member(name), value); }

void JSONMemberWriter::Int64(std::string_view name, std::int64_t value) { AppendInteger(Member(name), value); }

void JSONMemberWriter::Bool(std::string_view name, bool value) { Member(name) += value ? "true" : "false"; }

void JSONMemberWriter::Double(std::string_view name, double value) {
  std::string text;
  // Checked before the name is written: a failed value leaves no dangling name.
  if (!AppendJSONDouble(text, value)) {
    m_good = false;
    return;
  }
  Member(name) += text;
}

void JSONMemberWriter::StringArray(std::string_view name, const std::vector<std::string>& values) {
  BeginArray(name);
  for (const std::string& value : values) StringElement(value);
  EndArray();
}

void JSONMemberWriter::BeginArray(std::string_view name) {
  Member(name) += '[';
  m_firstElement = true;
}

std::string& JSONMemberWriter::ArrayElement() {
  if (!m_firstElement) m_members += ',';
  m_firstElement = false;
  m_members += '\n';
  m_members.append(4 * static_cast<std::size_t>(m_level), ' ');
  return m_members;
}

void JSONMemberWriter::StringElement(std::string_view value) { AppendJSONString(ArrayElement(), value); }

void JSONMemberWriter::EndArray() {
  if (!m_firstElement) {
    m_members += '\n';
    m_members.append(2 * static_cast<std::size_t>(m_level), ' ');
  }
  m_members += ']';
  m_firstElement = true;
}

bool JSONMemberWriter::WriteOpening(std::ostream& stream) const {
  if (!stream) return false;
  stream << std::string(2 * static_cast<std::size_t>(m_level) - 2, ' ') << '{';
  stream.write(m_members.data(), static_cast<std::streamsize>(m_members.size()));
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

bool JSONMemberWriter::AppendObject(std::string& out) const {
  out.append(2 * static_cast<std::size_t>(m_level) - 2, ' ');
  out += '{';
  out += m_members;
  out += '\n';
  out.append(2 * static_cast<std::size_t>(m_level) - 2, ' ');
  out += '}';
  return m_good;
}
