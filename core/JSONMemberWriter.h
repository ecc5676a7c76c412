#pragma once

// The one writer of the JSON object form of every model object and record.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

// Formats the members of one JSON object at a nesting level L >= 1: each
// member on its own line at 2L blanks, "," after every member line but the
// last, array elements one per line at 4L blanks and the closing "]" at 2L
// ("[]" when empty), strings escaped as AppendJSONString does, doubles in
// their shortest round-trip form (RapidJSON's pretty writer). The object's
// own braces stand at 2L - 2 blanks:
//
//   JSONMemberWriter writer(level);
//   WriteBaseMembers(writer);             // "Type", "Key", "ID1", "ID2"
//   writer.Double("Length", Length);
//   return writer.WriteObject(stream);
//
// A class whose form continues with a manager's members writes
// WriteOpening, then ",", then the manager's WriteToJSON(stream, level,
// false), then WriteClosing(stream, false). A record whose lists are long
// builds its text with AppendObject and writes it in one piece.
class JSONMemberWriter {
 public:
  using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

  // Level 0 is taken as 1.
  explicit JSONMemberWriter(std::uint32_t level);
  JSONMemberWriter(const JSONMemberWriter&) = delete;
  JSONMemberWriter& operator=(const JSONMemberWriter&) = delete;

  void String(std::string_view name, std::string_view value);
  void Uint64(std::string_view name, std::uint64_t value);
  void Int64(std::string_view name, std::int64_t value);
  void Bool(std::string_view name, bool value);
  // A NaN or infinite value has no JSON form: the member is left out and the
  // writer is marked as failed.
  void Double(std::string_view name, double value);
  // "name": [ "a", "b", ... ], one string per line.
  void StringArray(std::string_view name, const std::vector<std::string>& values);

  // An array written element by element, for lists built on the fly:
  // BeginArray, then StringElement for each element, then EndArray.
  void BeginArray(std::string_view name);
  void StringElement(std::string_view value);
  void EndArray();

  // The member name alone, for a value written through GetWriter() (nested
  // objects and arrays).
  void Key(std::string_view name);
  [[nodiscard]] Writer& GetWriter() { return m_writer; }

  // Marks the output as failed (a nested value that could not be written).
  void SetFailed() { m_good = false; }
  // False once a member could not be written.
  [[nodiscard]] bool IsGood() const { return m_good; }
  // Room for `bytes` more of member text.
  void Reserve(std::size_t bytes) { m_buffer.Reserve(bytes); }

  // 2L - 2 blanks, "{", then the members, each on its own line; no line end
  // after the last member.
  bool WriteOpening(std::ostream& stream) const;
  // A line end (unless `startLine` is false: after a manager's text, which
  // ends with its own line end), 2L - 2 blanks and "}", with no line end
  // after it.
  bool WriteClosing(std::ostream& stream, bool startLine = true) const;
  // WriteOpening then WriteClosing. False when a member failed or the stream
  // is in a failed state.
  bool WriteObject(std::ostream& stream) const;
  // The text WriteObject writes, appended to `out`; false when a member failed.
  bool AppendObject(std::string& out) const;

  [[nodiscard]] std::uint32_t GetLevel() const { return m_level; }

 private:
  // The members as the writer formatted them, without the writer's own "{".
  [[nodiscard]] std::string_view Members() const;

  std::uint32_t m_level;
  rapidjson::StringBuffer m_buffer;
  Writer m_writer;
  bool m_good = true;
};
