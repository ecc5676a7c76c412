/*
 * Collects one object's members through a RapidJSON pretty writer into its own buffer, then writes
 * or appends them inside braces that the class lays out itself at 2L - 2 blanks. The constructor
 * starts the writer's object, and the opening calls depend on that: Members cuts off the "{" that
 * the writer puts first. m_good turns false on a non-finite double or on SetFailed, and every
 * Write or Append call that reports a result reports it. The Append helpers add members after the
 * buffered ones, straight into the caller's string, in the same layout.
 */
#include "core/JSONMemberWriter.h"

#include <charconv>
#include <cmath>

namespace {
rapidjson::SizeType Length(std::string_view text) {
  return static_cast<rapidjson::SizeType>(text.size());
}
// A level of 0 would make each 2L - 2 below wrap around as a size_t, so it is raised to 1.
std::uint32_t AtLeastOne(std::uint32_t level) { return level == 0 ? 1 : level; }
}  // namespace

JSONMemberWriter::JSONMemberWriter(std::uint32_t level)
    : m_level(AtLeastOne(level)), m_writer(m_buffer) {
  // The pretty writer indents by its nesting depth times this step, so members (depth 1) stand at
  // 2L and array elements (depth 2) at 4L; for level 2 that is 4 and 8 blanks.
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
  BeginArray(name);
  for (const std::string& value : values) StringElement(value);
  EndArray();
}

void JSONMemberWriter::BeginArray(std::string_view name) {
  Key(name);
  m_writer.StartArray();
}

void JSONMemberWriter::StringElement(std::string_view value) {
  m_writer.String(value.data(), Length(value), true);
}

void JSONMemberWriter::EndArray() { m_writer.EndArray(); }

std::string_view JSONMemberWriter::Members() const {
  // The buffer starts with the writer's own "{"; the object's brace is ours, at its level's
  // indentation.
  return std::string_view(m_buffer.GetString(), m_buffer.GetSize()).substr(1);
}

bool JSONMemberWriter::WriteOpening(std::ostream& stream) const {
  if (!stream) return false;
  // For level 2: two blanks, then "{". The members that follow begin with the writer's own line
  // end.
  stream << std::string(2 * static_cast<std::size_t>(m_level) - 2, ' ') << '{';
  const std::string_view members = Members();
  stream.write(members.data(), static_cast<std::streamsize>(members.size()));
  // The members reach the stream even after a member failed; only the answer shows the failure.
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
  // The closing is written only after a successful opening.
  const bool closed = opened && WriteClosing(stream);
  return opened && closed;
}

bool JSONMemberWriter::AppendObject(std::string& out) const {
  // Beyond the members, this leaves room for both braces' indentation (2L - 2 each), the braces
  // and the line end before the closing one.
  out.reserve(out.size() + Members().size() + 4 * static_cast<std::size_t>(m_level) + 2);
  const bool good = AppendOpening(out);
  // The closing is appended even when a member failed, so the text stays balanced; the answer
  // comes from the opening.
  AppendClosing(out);
  return good;
}

bool JSONMemberWriter::AppendOpening(std::string& out) const {
  out.append(2 * static_cast<std::size_t>(m_level) - 2, ' ');
  out += '{';
  out += Members();
  return m_good;
}

void JSONMemberWriter::AppendMemberName(std::string& out, std::string_view name) const {
  // The "," joins this member to the text already in `out`, so this belongs only after text that
  // ends in a member.
  out += ",\n";
  out.append(2 * static_cast<std::size_t>(m_level), ' ');
  out += '"';
  out += name;
  out += "\": ";
}

void JSONMemberWriter::AppendUint64Member(std::string& out, std::string_view name,
                                          std::uint64_t value) const {
  AppendMemberName(out, name);
  // 24 characters hold the 20 digits of the largest unsigned 64-bit value.
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

void JSONMemberWriter::AppendClosing(std::string& out) const {
  out += '\n';
  out.append(2 * static_cast<std::size_t>(m_level) - 2, ' ');
  out += '}';
}
