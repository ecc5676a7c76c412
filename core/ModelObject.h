#pragma once

// The base of every model object: its identity (Key, ID1, ID2), copy, type
// name, validity and the JSON object form in which it is written and read.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include "core/StringConstants.h"

// Formats the members of one JSON object at a nesting level with RapidJSON's
// pretty writer (blank indent, 2 x level blanks per step, RapidJSON's string
// escaping and shortest double form), and frames them with the object's own
// braces at 2 x level - 2 blanks:
//
//   JSONMemberWriter writer(level);
//   WriteBaseMembers(writer);             // "Type", "Key", "ID1", "ID2"
//   writer.Double("Length", Length);
//   return writer.WriteObject(stream);
//
// A class whose form continues with a manager's members writes
// WriteOpening, then ",", then the manager's WriteToJSON(stream, level,
// false), then WriteClosing(stream, false).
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

  // The member name alone, for a value written through GetWriter() (nested
  // objects and arrays).
  void Key(std::string_view name);
  [[nodiscard]] Writer& GetWriter() { return m_writer; }
  // Marks the output as failed (a nested value that could not be written).
  void SetFailed() { m_good = false; }
  // False once a member could not be written.
  [[nodiscard]] bool IsGood() const { return m_good; }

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

  [[nodiscard]] std::uint32_t GetLevel() const { return m_level; }

 private:
  std::uint32_t m_level;
  rapidjson::StringBuffer m_buffer;
  Writer m_writer;
  bool m_good = true;
};

class ModelObject {
 public:
  explicit ModelObject(std::uint64_t id1 = 0, std::uint64_t id2 = 0,
                       std::string key = UndefinedString);
  ModelObject(const ModelObject&) = default;
  ModelObject(ModelObject&&) = default;
  ModelObject& operator=(const ModelObject&) = default;
  ModelObject& operator=(ModelObject&&) = default;
  virtual ~ModelObject() = default;

  // Copies Key, ID1 and ID2 unless the source is this object. Subclasses
  // copy their own members and call this one for the base members.
  virtual void CopyFrom(const ModelObject& source);
  // Diagnostic hook; the base does nothing.
  virtual void Print(std::uint32_t flags) const;
  // The literal name of the most-derived class ("Vehicle"): the "Type" member
  // of the JSON form and the name by which allocation functions make objects.
  [[nodiscard]] virtual std::string GetTypeName() const = 0;
  // Fills this object from the JSON text of one object and answers IsValid.
  // The object is not reset first; nothing is reported.
  [[nodiscard]] virtual bool ReadFromJSON(const std::string& text);
  // Key not empty and not "UNDEFINED!" (natural comparison, so any case).
  [[nodiscard]] virtual bool IsValid() const;
  // The JSON object form at nesting level `level` (1 or more): braces at
  // 2L - 2 blanks, members at 2L, no line end after the closing brace.
  // False when the stream failed.
  virtual bool WriteToJSON(std::ostream& stream, std::uint32_t level) const;

  std::uint64_t ID1 = 0;
  std::uint64_t ID2 = 0;
  std::string Key;

 protected:
  // "Type" (GetTypeName), "Key", "ID1", "ID2", in that order.
  void WriteBaseMembers(JSONMemberWriter& writer) const;
  // The opening of a named object's form: "Type" (GetTypeName), "ID1",
  // "ID2", "Key", then "Name" with `name`, in that order.
  void WriteNamedIdentity(JSONMemberWriter& writer, const std::string& name) const;
};

// The full copy that a manager's CopyObjects applies to each new object. By
// default it is CopyFrom; a class whose full copy is another operation
// specialises this next to its declaration, for example
//
//   template <> struct ModelObjectFullCopy<Vehicle> {
//     static void Apply(Vehicle& target, const Vehicle& source) { target.Copy(&source); }
//   };
template <class T>
struct ModelObjectFullCopy {
  static void Apply(T& target, const T& source) { target.CopyFrom(source); }
};
