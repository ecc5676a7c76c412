#pragma once

// The RapidJSON event handler that fills one model object from its JSON
// text, and the parse helpers that feed every handler of the system.

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/filereadstream.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include "core/ModelObject.h"
#include "core/StringUtils.h"

// ---- Parsing ---------------------------------------------------------------

enum class JSONParseStatus { Success, OpenFailed, ParseFailed };

// A JSON string may hold "\u0000"; the model's texts end at the first NUL.
inline std::string TextUpToNul(const char* text, std::size_t length) {
  const void* nul = std::memchr(text, '\0', length);
  return nul == nullptr ? std::string(text, length)
                        : std::string(text, static_cast<const char*>(nul));
}

namespace json_detail {
// "Missing a comma or '}' after an object member. (offset 12)" for the
// reader's last error.
inline std::string DescribeParseError(const rapidjson::ParseResult& result) {
  return std::string(rapidjson::GetParseError_En(result.Code())) + " (offset " +
         std::to_string(result.Offset()) + ")";
}

using ::TextUpToNul;

template <class InputStream, class Handler>
bool Parse(InputStream& stream, Handler& handler, std::string* errorText) {
  rapidjson::ParseResult result;
  try {
    rapidjson::Reader reader;
    // Iterative: one token at a time, so deep nesting cannot exhaust the stack.
    result = reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler);
  } catch (const std::bad_alloc&) {
    // A size read from the file that memory cannot hold fails the read like bad text.
    if (errorText != nullptr) *errorText = "out of memory";
    return false;
  } catch (const std::length_error&) {
    if (errorText != nullptr) *errorText = "out of memory";
    return false;
  }
  if (result.IsError()) {
    if (errorText != nullptr) *errorText = DescribeParseError(result);
    return false;
  }
  return true;
}
}  // namespace json_detail

// Parses one JSON value held in `text` (white space around it allowed) into
// `handler`. False on a syntax error, an empty text or an event that
// returned false; `errorText`, when given, then says why.
template <class Handler>
[[nodiscard]] bool ParseJSONText(const std::string& text, Handler& handler,
                                 std::string* errorText = nullptr) {
  rapidjson::StringStream stream(text.c_str());
  return json_detail::Parse(stream, handler, errorText);
}

// Parses the JSON file `fileName` into `handler`. A truncated or otherwise
// malformed file is ParseFailed.
template <class Handler>
[[nodiscard]] JSONParseStatus ParseJSONFile(const std::string& fileName, Handler& handler,
                                            std::string* errorText = nullptr) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(fileName.c_str(), "rb"),
                                                       &std::fclose);
  if (!file) {
    if (errorText != nullptr) *errorText = "cannot open the file";
    return JSONParseStatus::OpenFailed;
  }
  std::vector<char> buffer(65536);
  rapidjson::FileReadStream stream(file.get(), buffer.data(), buffer.size());
  if (!json_detail::Parse(stream, handler, errorText)) return JSONParseStatus::ParseFailed;
  if (std::ferror(file.get()) != 0) {
    if (errorText != nullptr) *errorText = "read error";
    return JSONParseStatus::ParseFailed;
  }
  return JSONParseStatus::Success;
}

// ---- The handler of one model object ----------------------------------------

// Fills the Key, ID1 and ID2 of its target. A class with members of its own
// derives <Class>JSONHandler<T> from it, overrides the events in which its
// members arrive (comparing MemberName with MemberIs, storing into
// GetTarget(), returning false when there is no target), and otherwise calls
// the base event so that Key, ID1 and ID2 keep working.
//
// Whole numbers: the base passes every Int, Int64 and Uint/Uint64 that is not
// ID1/ID2 on to the virtual Double, so a handler that reads its real-valued
// members in Double also accepts them written without a fraction ("Length":
// 100). A handler that reads an integer member overrides that integer event
// and matches its name before calling the base.
//
// The handler keeps no nesting depth: a member named "ID1" inside a nested
// object sets the target's ID1 too, and array values are matched against the
// name of the member that holds the array. It never owns its target.
template <class T>
class ModelObjectReaderHandler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ModelObjectReaderHandler<T>> {
 public:
  using SizeType = rapidjson::SizeType;

  explicit ModelObjectReaderHandler(T* target = nullptr) : Target(target) {}
  ModelObjectReaderHandler(const ModelObjectReaderHandler&) = delete;
  ModelObjectReaderHandler& operator=(const ModelObjectReaderHandler&) = delete;
  virtual ~ModelObjectReaderHandler() = default;

  virtual bool Null() { return true; }
  virtual bool Bool(bool /*value*/) { return true; }
  virtual bool Int(int value) { return Double(static_cast<double>(value)); }
  virtual bool Uint(unsigned value) { return UnsignedValue(value); }
  virtual bool Int64(std::int64_t value) { return Double(static_cast<double>(value)); }
  virtual bool Uint64(std::uint64_t value) { return UnsignedValue(value); }
  virtual bool Double(double /*value*/) { return true; }
  virtual bool String(const char* text, SizeType length, bool /*copy*/) {
    if (Target == nullptr) return false;
    if (MemberIs("Key")) Base().Key = TextUpToNul(text, length);
    return true;
  }
  virtual bool StartObject() { return true; }
  virtual bool Key(const char* text, SizeType length, bool /*copy*/) {
    MemberName.assign(text, length);
    return true;
  }
  virtual bool EndObject(SizeType /*memberCount*/) { return true; }
  virtual bool StartArray() { return true; }
  virtual bool EndArray(SizeType /*elementCount*/) { return true; }

  [[nodiscard]] virtual T* GetTarget() const { return Target; }
  virtual T* SetTarget(T* target) {
    Target = target;
    return Target;
  }

  // True when the current member's name equals `name` in the natural
  // comparison (so without regard to case or white space).
  [[nodiscard]] bool MemberIs(const char* name) const {
    return StringNaturalCompare(MemberName.c_str(), name) == 0;
  }

 protected:
  std::string MemberName;
  T* Target = nullptr;

 private:
  ModelObject& Base() const { return static_cast<ModelObject&>(*Target); }

  // Both unsigned events: ID1 and ID2, any other member on to Double.
  bool UnsignedValue(std::uint64_t value) {
    if (Target == nullptr) return false;
    if (MemberIs("ID1")) {
      Base().ID1 = value;
      return true;
    }
    if (MemberIs("ID2")) {
      Base().ID2 = value;
      return true;
    }
    return Double(static_cast<double>(value));
  }
};
