#pragma once

// The RapidJSON event handler that fills one model object from its JSON
// text, and the parse helpers that feed every handler of the system.

#include <cstdint>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include <rapidjson/encodings.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stream.h>

#include "core/InputFile.h"
#include "core/ModelObject.h"
#include "core/StringUtils.h"

// ---- Parsing ---------------------------------------------------------------

// OpenFailed and ReadFailed are the system's (the file's FailureReason says why), ParseFailed the
// text's.
enum class JSONParseStatus { Success, OpenFailed, ReadFailed, ParseFailed };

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

// RapidJSON's input stream over an input file, read a buffer at a time as its FileReadStream
// reads a FILE*. A read that fails ends the text; the file keeps the reason.
class InputFileReadStream {
 public:
  using Ch = char;

  // `size` is at least 1; the buffer holds the text's end mark too.
  InputFileReadStream(InputFile& file, char* buffer, std::size_t size)
      : m_file(file), m_buffer(buffer), m_size(size), m_current(buffer), m_last(buffer) {
    Fill();
  }

  [[nodiscard]] Ch Peek() const { return *m_current; }
  Ch Take() {
    const Ch c = *m_current;
    if (m_current < m_last) {
      ++m_current;
    } else if (!m_ended) {
      Fill();
    }
    return c;
  }
  [[nodiscard]] std::size_t Tell() const {
    return m_before + static_cast<std::size_t>(m_current - m_buffer);
  }
  // Only an in-place parse writes to its stream, and this one is never parsed in place.
  void Put(Ch /*c*/) { RAPIDJSON_ASSERT(false); }
  Ch* PutBegin() {
    RAPIDJSON_ASSERT(false);
    return nullptr;
  }
  std::size_t PutEnd(Ch* /*begin*/) {
    RAPIDJSON_ASSERT(false);
    return 0;
  }

 private:
  void Fill() {
    m_before += m_filled;
    const std::int64_t got = m_file.Read(m_buffer, m_size);
    m_filled = got > 0 ? static_cast<std::size_t>(got) : 0;
    m_current = m_buffer;
    if (m_filled < m_size) {
      // The end: a NUL after the last character, which the reader takes for the end of the text.
      m_buffer[m_filled] = '\0';
      m_last = m_buffer + m_filled;
      m_ended = true;
    } else {
      m_last = m_buffer + m_filled - 1;
    }
  }

  InputFile& m_file;
  char* m_buffer;
  std::size_t m_size;
  char* m_current;
  char* m_last;  // the last character of the buffer's text, or the end mark
  std::size_t m_filled = 0;
  std::size_t m_before = 0;  // characters of the buffers before this one
  bool m_ended = false;
};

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

// Parses the JSON text of the open input file `file`, from where it stands, into `handler`. A
// read that fails is ReadFailed, whatever the parser made of the text before it; a truncated or
// otherwise malformed text is ParseFailed. `errorText`, when given, says why.
template <class Handler>
[[nodiscard]] JSONParseStatus ParseJSONFile(InputFile& file, Handler& handler,
                                            std::string* errorText = nullptr) {
  std::vector<char> buffer(65536);
  json_detail::InputFileReadStream stream(file, buffer.data(), buffer.size());
  const bool parsed = json_detail::Parse(stream, handler, errorText);
  if (file.HasFailed()) {
    if (errorText != nullptr) *errorText = file.FailureReason();
    return JSONParseStatus::ReadFailed;
  }
  return parsed ? JSONParseStatus::Success : JSONParseStatus::ParseFailed;
}

// Opens the JSON file `fileName` as an InputFile and parses it into `handler`: OpenFailed when it
// is not a plain file or does not open, otherwise as above.
template <class Handler>
[[nodiscard]] JSONParseStatus ParseJSONFile(const std::string& fileName, Handler& handler,
                                            std::string* errorText = nullptr) {
  InputFile file(fileName);
  if (!file.IsOpen()) {
    if (errorText != nullptr) *errorText = file.FailureReason();
    return JSONParseStatus::OpenFailed;
  }
  return ParseJSONFile(file, handler, errorText);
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
