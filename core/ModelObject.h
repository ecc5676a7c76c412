#pragma once

// The base of every model object: its identity (Key, ID1, ID2), copy, type
// name, validity and the JSON object form in which it is written and read.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/JSONMemberWriter.h"
#include "core/StringConstants.h"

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
