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
// builds its text with AppendObject and writes it in one piece; one whose
// lists are too long to pass through the writer's buffer item by item
// (traffic states) appends its first members with AppendOpening, its lists
// with AppendNineItemArray and ends with AppendClosing.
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

  // The text WriteOpening writes, appended to `out`; false when a member failed. The members
  // below follow it in the same layout, straight into `out`; their names and items need no
  // escaping.
  bool AppendOpening(std::string& out) const;
  // "name": value, after the members so far.
  void AppendUint64Member(std::string& out, std::string_view name, std::uint64_t value) const;
  // "name": [...] after the members so far, holding `count` items laid into strings of nine as
  // BuildNineItemLines lays them (core/ListText.h). writeItems(at, first, n, written) writes
  // items first, first + 1, ... at `at`, each followed by ",", at most n of them and as many as
  // it can, where `itemRoom` + 1 bytes are free for each; it answers the end and sets `written`.
  // An item that it leaves (written < n) is appended by appendItem(out, i).
  template <class WriteItems, class AppendItem>
  void AppendNineItemArray(std::string& out, std::string_view name, std::size_t count,
                           std::size_t itemRoom, WriteItems&& writeItems,
                           AppendItem&& appendItem) const;
  // A line end, 2L - 2 blanks and "}" (what WriteClosing writes).
  void AppendClosing(std::string& out) const;

  [[nodiscard]] std::uint32_t GetLevel() const { return m_level; }

 private:
  // The members as the writer formatted them, without the writer's own "{".
  [[nodiscard]] std::string_view Members() const;
  // ",", a line end, 2L blanks and "\"name\": ".
  void AppendMemberName(std::string& out, std::string_view name) const;

  std::uint32_t m_level;
  rapidjson::StringBuffer m_buffer;
  Writer m_writer;
  bool m_good = true;
};

template <class WriteItems, class AppendItem>
void JSONMemberWriter::AppendNineItemArray(std::string& out, std::string_view name,
                                           std::size_t count, std::size_t itemRoom,
                                           WriteItems&& writeItems, AppendItem&& appendItem) const {
  AppendMemberName(out, name);
  if (count == 0) {
    out += "[]";
    return;
  }
  out += '[';
  const std::size_t elementIndent = 4 * static_cast<std::size_t>(m_level);
  // A line with its line end, indentation and quotes, and nine items with their commas.
  const std::size_t lineRoom = elementIndent + 4 + 9 * (itemRoom + 1);
  // The text is grown ahead in large steps and cut back at the end: a resize per line would cost
  // as much as the line.
  const std::size_t step = lineRoom < 65536 ? 65536 : lineRoom;
  std::size_t length = out.size();
  const auto makeRoom = [&out, &length, lineRoom, step]() {
    if (out.size() - length < lineRoom) out.resize(length + step);
    return out.data() + length;
  };
  for (std::size_t first = 0; first < count; first += 9) {
    char* at = makeRoom();
    *at++ = '\n';
    for (std::size_t blank = 0; blank < elementIndent; ++blank) *at++ = ' ';
    *at++ = '"';
    const std::size_t end = first + 9 < count ? first + 9 : count;
    for (std::size_t i = first; i < end;) {
      std::size_t written = 0;
      at = writeItems(at, i, end - i, written);
      i += written;
      if (i < end) {
        // Appended where the line stands; the room of the line is then made again behind it.
        out.resize(static_cast<std::size_t>(at - out.data()));
        appendItem(out, i++);
        out += ',';
        length = out.size();
        at = makeRoom();
      }
    }
    // Every item was followed by ","; the last of the list is not. A line followed by another
    // ends with the "," that joins the items.
    if (end == count) --at;
    *at++ = '"';
    if (end < count) *at++ = ',';
    length = static_cast<std::size_t>(at - out.data());
  }
  out.resize(length);
  out += '\n';
  out.append(2 * static_cast<std::size_t>(m_level), ' ');
  out += ']';
}
