#pragma once

// The owning container of model objects, keyed by their identity, with its
// JSON file form {"Object_Count": n, "Objects": [ ... ]}, and the event
// handler that reads that form.
//
// Everything is a template in this header: higher layers instantiate it for
// their own classes (and pass their own allocation functions), so the core
// library never links against them.

#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <rapidjson/encodings.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "core/AtomicFileWriter.h"
#include "core/ModelObject.h"
#include "core/ModelObjectReaderHandler.h"
#include "core/Pointers.h"
#include "core/StringUtils.h"

// ---- Keys --------------------------------------------------------------------

// The key under which a manager files an object, taken from its ModelObject
// part: Key for text keys, ID1 for unsigned 64-bit keys, (ID1, ID2) for pair
// keys. Another key type specialises this.
template <class KeyType>
struct ModelObjectKey;

template <>
struct ModelObjectKey<std::string> {
  static const std::string& Of(const ModelObject& object) { return object.Key; }
};
template <>
struct ModelObjectKey<std::uint64_t> {
  static std::uint64_t Of(const ModelObject& object) { return object.ID1; }
};
template <>
struct ModelObjectKey<std::pair<std::uint64_t, std::uint64_t>> {
  static std::pair<std::uint64_t, std::uint64_t> Of(const ModelObject& object) {
    return {object.ID1, object.ID2};
  }
};

// ---- Allocation functions ----------------------------------------------------

// Makes a new T with its default constructor arguments (a class whose
// constructor takes the identifiers ID1 and ID2 without defaults is made with
// 0 and 0); the type name is not looked at. An allocation function is a type
// whose call operator takes the type name and answers a new object
// (std::unique_ptr<T>, or of a class derived from T), or nothing when it does
// not know the name.
template <class T>
struct ModelObjectManagerBaseAllocationFunction {
  std::unique_ptr<T> operator()(const std::string& /*typeName*/) const {
    if constexpr (std::is_default_constructible_v<T>) {
      return std::make_unique<T>();
    } else {
      return std::make_unique<T>(std::uint64_t{0}, std::uint64_t{0});
    }
  }
};

namespace manager_detail {
// Accepts both std::unique_ptr and plain-pointer results of an allocation function.
template <class T, class R>
std::unique_ptr<T> TakeAllocated(R&& made) {
  if constexpr (std::is_pointer_v<std::remove_cvref_t<R>>) {
    return std::unique_ptr<T>(made);
  } else {
    return std::unique_ptr<T>(std::forward<R>(made));
  }
}

// An element of a manager is written with its own JSON writer; a class whose
// form is a manager's offers WriteToJSON(stream, level, braces) and is
// written with braces.
template <class T>
bool WriteElement(const T& object, std::ostream& stream, std::uint32_t level) {
  if constexpr (requires { object.WriteToJSON(stream, level, true); }) {
    return object.WriteToJSON(stream, level, true);
  } else {
    return object.WriteToJSON(stream, level);
  }
}
}  // namespace manager_detail

// ---- The reader of a manager file --------------------------------------------

// Reads the file's own members (only "Object_Count" in the base) and
// re-writes every object that stands directly in the file's object (the
// elements of "Objects") as a compact JSON text of its own, which it hands,
// with the element's "Type", to M::AddObjectFromJSON when the element closes.
//
// Depth: -1 before the first object, 0 inside the file's object, 1 inside an
// element. A class whose form adds members to a manager's derives
// <Class>JSONHandler<M> from this one, overrides the events of its members,
// matches them at Depth 0 (returning false when Manager is null) and
// otherwise calls the base event. Whole numbers at Depth 0 are passed on to
// the virtual Double, as in ModelObjectReaderHandler.
template <class M>
class ManagerBaseReaderHandler
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, ManagerBaseReaderHandler<M>> {
 public:
  using SizeType = rapidjson::SizeType;
  using ObjectWriterType = rapidjson::Writer<rapidjson::StringBuffer>;

  explicit ManagerBaseReaderHandler(M* manager = nullptr)
      : Manager(manager), ObjectWriter(std::make_unique<ObjectWriterType>(ObjectText)) {}
  ManagerBaseReaderHandler(const ManagerBaseReaderHandler&) = delete;
  ManagerBaseReaderHandler& operator=(const ManagerBaseReaderHandler&) = delete;
  virtual ~ManagerBaseReaderHandler() = default;

  virtual bool Null() {
    if (Depth >= 1) ObjectWriter->Null();
    return true;
  }
  virtual bool Bool(bool value) {
    if (Depth >= 1) ObjectWriter->Bool(value);
    return true;
  }
  virtual bool Int(int value) {
    if (Depth >= 1) {
      ObjectWriter->Int(value);
      return true;
    }
    return Depth == 0 ? Double(static_cast<double>(value)) : true;
  }
  virtual bool Uint(unsigned value) {
    if (Depth >= 1) {
      ObjectWriter->Uint(value);
      return true;
    }
    if (Depth == 0 && MemberIs("Object_Count")) {
      if (Manager == nullptr) return false;
      Manager->ObjectCount = static_cast<std::uint32_t>(value);
      return true;
    }
    return Depth == 0 ? Double(static_cast<double>(value)) : true;
  }
  virtual bool Int64(std::int64_t value) {
    if (Depth >= 1) {
      ObjectWriter->Int64(value);
      return true;
    }
    return Depth == 0 ? Double(static_cast<double>(value)) : true;
  }
  virtual bool Uint64(std::uint64_t value) {
    if (Depth >= 1) {
      ObjectWriter->Uint64(value);
      return true;
    }
    return Depth == 0 ? Double(static_cast<double>(value)) : true;
  }
  virtual bool Double(double value) {
    if (Depth >= 1) ObjectWriter->Double(value);
    return true;
  }
  virtual bool String(const char* text, SizeType length, bool copy) {
    if (Depth == 1 && TypePending) {
      TypeName = TextUpToNul(text, length);
      TypePending = false;
    }
    if (Depth >= 1) ObjectWriter->String(text, length, copy);
    return true;
  }
  virtual bool StartObject() {
    ++Depth;
    if (Depth == 1) {
      ObjectText.Clear();
      ObjectWriter->Reset(ObjectText);
      ObjectWriter->StartObject();
    } else if (Depth >= 2) {
      ObjectWriter->StartObject();
    }
    return true;
  }
  virtual bool Key(const char* text, SizeType length, bool copy) {
    MemberName.assign(text, length);
    if (Depth == 1 && MemberIs("Type")) {
      TypePending = true;
      TypeName.clear();
    }
    if (Depth >= 1) ObjectWriter->Key(text, length, copy);
    return true;
  }
  virtual bool EndObject(SizeType memberCount) {
    if (Depth == 1) {
      if (Manager == nullptr) return false;
      ObjectWriter->EndObject(memberCount);
      // A refused element does not stop the parse: the count test of the
      // reader catches it.
      static_cast<void>(Manager->AddObjectFromJSON(
          TypeName, std::string(ObjectText.GetString(), ObjectText.GetSize())));
    }
    --Depth;
    if (Depth >= 1) ObjectWriter->EndObject(memberCount);
    return true;
  }
  virtual bool StartArray() {
    if (Depth >= 1) ObjectWriter->StartArray();
    return true;
  }
  virtual bool EndArray(SizeType elementCount) {
    if (Depth >= 1) ObjectWriter->EndArray(elementCount);
    return true;
  }

  virtual M* SetManager(M* manager) {
    Manager = manager;
    return Manager;
  }
  [[nodiscard]] M* GetManager() const { return Manager; }

  // True when the current member's name equals `name` in the natural comparison.
  [[nodiscard]] bool MemberIs(const char* name) const {
    return StringNaturalCompare(MemberName.c_str(), name) == 0;
  }

 protected:
  std::string MemberName;
  bool TypePending = false;
  std::int32_t Depth = -1;
  M* Manager = nullptr;
  std::string TypeName;
  rapidjson::StringBuffer ObjectText;
  std::unique_ptr<ObjectWriterType> ObjectWriter;
};

// ---- The manager ---------------------------------------------------------------

// Owns objects of class T (a ModelObject subclass) through StrongPtrs in a map
// ordered by SortCriterion and keyed by ModelObjectKey<KeyType>. It reports
// no messages: every failure is a false result, and derived managers add
// their own messages.
template <class KeyType, class T, class AllocationFunction, class SortCriterion>
class ModelObjectManager {
 public:
  using KeyT = KeyType;
  using ObjectType = T;
  using MapType = std::map<KeyType, StrongPtr<T>, SortCriterion>;

  ModelObjectManager() = default;
  // A copied manager shares the source's objects (as AddObjects does).
  ModelObjectManager(const ModelObjectManager&) = default;
  ModelObjectManager(ModelObjectManager&&) = default;
  ModelObjectManager& operator=(const ModelObjectManager&) = default;
  ModelObjectManager& operator=(ModelObjectManager&&) = default;
  // Releases every entry: objects without other strong pointers die.
  virtual ~ModelObjectManager() = default;

  // A weak pointer to the object under `key`; empty when absent.
  [[nodiscard]] virtual WeakPtr<T> GetObject(const KeyType& key) const {
    const auto found = Objects.find(key);
    return found == Objects.end() ? WeakPtr<T>() : WeakPtr<T>(found->second);
  }

  // Always takes ownership of `object`: files it under its key, or destroys
  // it when the key is already present (the present object stays). True when
  // the map grew by one; false for a null pointer. The caller must not use
  // `object` after a false result.
  virtual bool AddObject(T* object) {
    if (object == nullptr) return false;
    std::unique_ptr<T> owned(object);
    const auto [entry, inserted] =
        Objects.try_emplace(ModelObjectKey<KeyType>::Of(static_cast<const ModelObject&>(*owned)));
    if (!inserted) return false;
    entry->second = StrongPtr<T>(owned.release());
    return true;
  }

  // Shares each of the other's objects under its object's present key (an
  // object's identity may have changed since the other manager filed it);
  // keys already present are left out. True when the map grew by the
  // other's size.
  virtual bool AddObjects(const ModelObjectManager& other) {
    const std::size_t before = Objects.size();
    const std::size_t offered = other.Objects.size();
    for (const auto& entry : other.Objects) {
      const StrongPtr<T>& object = entry.second;
      if (!object) continue;
      Objects.try_emplace(ModelObjectKey<KeyType>::Of(static_cast<const ModelObject&>(*object)),
                          object);
    }
    return Objects.size() == before + offered;
  }

  // Clear, then a full copy (ModelObjectFullCopy<T>) of each of the other's
  // objects in key order into a new object that the allocation function
  // makes from the source's type name. True when every object was copied.
  virtual bool CopyObjects(const ModelObjectManager& other) {
    if (&other == this) return true;  // Clearing first would lose the source.
    Clear();
    bool all = true;
    for (const auto& entry : other.Objects) {
      const T& source = *entry.second;
      std::unique_ptr<T> made =
          manager_detail::TakeAllocated<T>(AllocationFunction{}(source.GetTypeName()));
      if (!made) {
        all = false;
        continue;
      }
      ModelObjectFullCopy<T>::Apply(*made, source);
      if (!AddObject(made.release())) all = false;
    }
    return all && Objects.size() == other.Objects.size();
  }

  // Clear, then AddObjects. True when this manager then holds as many objects
  // as the other.
  virtual bool MergeObjects(const ModelObjectManager& other) {
    if (&other == this) return true;  // Clearing first would lose the source.
    Clear();
    AddObjects(other);
    return Objects.size() == other.Objects.size();
  }

  // Releases every entry; ObjectCount keeps its value.
  virtual void Clear() { Objects.clear(); }

  // True when the key was present.
  virtual bool RemoveObject(const KeyType& key) { return Objects.erase(key) > 0; }

  [[nodiscard]] virtual WeakPtr<T> FindObject(const KeyType& key) const { return GetObject(key); }

  // The literal name of the most-derived class; derived managers answer theirs.
  [[nodiscard]] virtual std::string GetTypeName() const { return "ModelObjectManager"; }

  // Replaces the content by the objects of a manager file. True when the file
  // parsed completely (a truncated file fails), its "Object_Count" is not 0
  // and every declared object was added. On failure the objects read so far
  // stay.
  [[nodiscard]] virtual bool ReadFromFile(const std::string& fileName) {
    Clear();
    ObjectCount = 0;
    ManagerBaseReaderHandler<ModelObjectManager> handler(this);
    if (ParseJSONFile(fileName, handler) != JSONParseStatus::Success) return false;
    return HasDeclaredCount();
  }

  // Builds an object of class `typeName` from the JSON text of one object.
  // False for an empty type name, an unknown type, a text that the object
  // refuses (the object is destroyed) or a key already present.
  virtual bool AddObjectFromJSON(const std::string& typeName, const std::string& text) {
    if (typeName.empty()) return false;
    std::unique_ptr<T> made = manager_detail::TakeAllocated<T>(AllocationFunction{}(typeName));
    if (!made) return false;
    if (!made->ReadFromJSON(text)) return false;
    return AddObject(made.release());
  }

  // Writes the object under `key` alone, at level 1, to a new or truncated
  // file. False when the key is absent, the name empty, or the file could
  // not be written completely.
  [[nodiscard]] virtual bool WriteObjectToFile(const KeyType& key, const std::string& fileName) {
    const auto found = Objects.find(key);
    if (found == Objects.end() || fileName.empty()) return false;
    return WriteFileAtomically(fileName, [&found](std::ostream& stream) {
      return manager_detail::WriteElement(*found->second, stream, 1);
    });
  }

  // Writes the manager form (level 1, braces) to a new or truncated file.
  // False for an empty name or when the file could not be written completely.
  [[nodiscard]] virtual bool WriteToFile(const std::string& fileName) {
    if (fileName.empty()) return false;
    return WriteFileAtomically(
        fileName, [this](std::ostream& stream) { return WriteToJSON(stream, 1, true); });
  }

  // The manager form at level L (S = 2L blanks):
  //   [braces: "{"] LF S "Object_Count": n
  //   [n > 0: "," LF S "Objects": [ LF, the elements at level L + 1 joined by
  //    "," LF, then LF S "]"]
  //   LF [braces: "}"]
  // The braces carry no indentation of their own: a manager nested in another
  // object opens on its member's line ("Nodes": {) and closes at the start of
  // a line.
  // Nothing is written when the stream has already failed. False then, when
  // an element's writer fails (the elements after it are left out) or when
  // the stream fails.
  virtual bool WriteToJSON(std::ostream& stream, std::uint32_t level, bool braces) const {
    if (!stream) return false;
    if (level == 0) level = 1;
    const std::string inner(2 * static_cast<std::size_t>(level), ' ');
    if (braces) stream << '{';
    stream << '\n' << inner << "\"Object_Count\": " << Objects.size();
    bool elementsWritten = true;
    if (!Objects.empty()) {
      stream << ",\n" << inner << "\"Objects\": [\n";
      bool first = true;
      for (const auto& entry : Objects) {
        if (!first) stream << ",\n";
        first = false;
        if (!manager_detail::WriteElement(*entry.second, stream, level + 1)) {
          elementsWritten = false;
          break;
        }
      }
      stream << '\n' << inner << ']';
    }
    stream << '\n';
    if (braces) stream << '}';
    return elementsWritten && !stream.fail();
  }

  // Empties `keys` and appends every key in map order; answers their number. A member template,
  // so that an explicit instantiation of a manager of other keys leaves it out.
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class Key = KeyType>
    requires std::is_same_v<Key, std::string>
  std::size_t GetKeys(std::vector<std::string>& keys) const {
    // clang-format on
    keys.clear();
    keys.reserve(Objects.size());
    for (const auto& entry : Objects) keys.push_back(entry.first);
    return keys.size();
  }

  // Print(1) on every object in key order.
  void PrintObjects() const {
    for (const auto& entry : Objects) entry.second->Print(1);
  }

  // The "Object_Count" of the last file read (0 before any read and at the
  // start of every read).
  std::uint32_t ObjectCount = 0;
  MapType Objects;

 protected:
  // The final test of a file read: a declared count that is not 0 and that
  // every object reached.
  [[nodiscard]] bool HasDeclaredCount() const {
    return ObjectCount != 0 && ObjectCount == Objects.size();
  }
};
