#pragma once

// Reference-counted pointers of the model: a StrongPtr owns a share of an
// object, a WeakPtr refers to it without keeping it alive. The object dies
// with its last StrongPtr; a WeakPtr to it then locks to an empty StrongPtr.
// The count block is std::shared_ptr's; the pointers are single-threaded by
// use, not by construction.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

template <class T>
class StrongPtr;
template <class T>
class WeakPtr;

namespace pointers_detail {
template <class T, int S>
struct Storage;
template <class T>
struct Storage<T, 1> {
  std::shared_ptr<T> Share;
};
template <class T>
struct Storage<T, 0> {
  std::weak_ptr<T> Share;
  T* Object = nullptr;
};
}  // namespace pointers_detail

// Common part of both kinds: S = 1 owns a share of the object, S = 0 does not.
// Never deleted through a BasePtr (its destructor is protected).
template <class T, int S>
class BasePtr {
  static_assert(S == 0 || S == 1, "BasePtr is owning (1) or non-owning (0)");

 public:
  using element_type = T;

  // The object, or null for an empty pointer. A weak pointer whose object is
  // gone answers null as well.
  [[nodiscard]] T* Get() const noexcept {
    if constexpr (S == 1) {
      return m_storage.Share.get();
    } else {
      return m_storage.Share.expired() ? nullptr : m_storage.Object;
    }
  }
  T* operator->() const noexcept { return Get(); }
  T& operator*() const noexcept { return *Get(); }
  explicit operator bool() const noexcept { return Get() != nullptr; }
  [[nodiscard]] bool IsEmpty() const noexcept { return Get() == nullptr; }

  // Number of strong pointers sharing the object (0 for an empty pointer or
  // a weak pointer whose object is gone).
  [[nodiscard]] std::int64_t UseCount() const noexcept {
    return static_cast<std::int64_t>(m_storage.Share.use_count());
  }

  // Drops this pointer's share; the pointer is empty afterwards and can be
  // used again. For a strong pointer this destroys the object when it held
  // the last share.
  void Release() noexcept { m_storage = pointers_detail::Storage<T, S>{}; }

 protected:
  BasePtr() noexcept = default;
  BasePtr(const BasePtr&) = default;
  BasePtr(BasePtr&&) noexcept = default;
  BasePtr& operator=(const BasePtr&) = default;
  BasePtr& operator=(BasePtr&&) noexcept = default;
  ~BasePtr() = default;

  pointers_detail::Storage<T, S> m_storage;

  template <class U, int R>
  friend class BasePtr;
};

template <class T, int S, class U, int R>
bool operator==(const BasePtr<T, S>& a, const BasePtr<U, R>& b) noexcept {
  return a.Get() == b.Get();
}
template <class T, int S>
bool operator==(const BasePtr<T, S>& a, std::nullptr_t) noexcept {
  return a.Get() == nullptr;
}

template <class T>
class StrongPtr : public BasePtr<T, 1> {
 public:
  StrongPtr() noexcept = default;
  StrongPtr(std::nullptr_t) noexcept {}  // NOLINT: implicit on purpose

  // Takes ownership of a new object (a null pointer gives an empty pointer).
  // The object is later destroyed as a U, so a class without a virtual
  // destructor is still destroyed whole.
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class U>
    requires std::is_convertible_v<U*, T*>
  explicit StrongPtr(U* object) {
    // clang-format on
    if (object != nullptr) this->m_storage.Share = std::shared_ptr<T>(object);
  }

  StrongPtr(const StrongPtr&) = default;
  StrongPtr(StrongPtr&&) noexcept = default;
  StrongPtr& operator=(const StrongPtr&) = default;
  StrongPtr& operator=(StrongPtr&&) noexcept = default;
  ~StrongPtr() = default;

  // Converting copy from a pointer to a derived class.
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  StrongPtr(const StrongPtr<U>& other) noexcept {  // NOLINT: implicit on purpose
    // clang-format on
    this->m_storage.Share = other.m_storage.Share;
  }

  // Locking: shares the object while it lives, else empty.
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class U>
    requires std::is_convertible_v<U*, T*>
  explicit StrongPtr(const WeakPtr<U>& weak) noexcept {
    // clang-format on
    this->m_storage.Share = weak.m_storage.Share.lock();
  }

  // Shares ownership with a std::shared_ptr (interoperation with code that
  // holds one).
  explicit StrongPtr(std::shared_ptr<T> share) noexcept {
    this->m_storage.Share = std::move(share);
  }
  [[nodiscard]] const std::shared_ptr<T>& Shared() const noexcept { return this->m_storage.Share; }

 private:
  template <class U>
  friend class StrongPtr;
  template <class U>
  friend class WeakPtr;
};

template <class T>
class WeakPtr : public BasePtr<T, 0> {
 public:
  WeakPtr() noexcept = default;
  WeakPtr(std::nullptr_t) noexcept {}  // NOLINT: implicit on purpose

  // From a strong pointer: a weak share of its object (empty from an empty one).
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class U>
    requires std::is_convertible_v<U*, T*>
  WeakPtr(const StrongPtr<U>& strong) noexcept {  // NOLINT: implicit on purpose
    // clang-format on
    Assign(strong.m_storage.Share);
  }

  // Copies take a share only while the object lives: a copy of a weak
  // pointer whose object is gone is empty.
  WeakPtr(const WeakPtr& other) noexcept : BasePtr<T, 0>() { Assign(other.m_storage.Share.lock()); }
  WeakPtr(WeakPtr&& other) noexcept : BasePtr<T, 0>() {
    Assign(other.m_storage.Share.lock());
    other.Release();
  }
  // The formatter of Debian 12 misplaces requires clauses.
  // clang-format off
  template <class U>
    requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
  WeakPtr(const WeakPtr<U>& other) noexcept {  // NOLINT: implicit on purpose
    // clang-format on
    Assign(std::shared_ptr<T>(other.m_storage.Share.lock()));
  }
  WeakPtr& operator=(const WeakPtr& other) noexcept {
    if (this != &other) Assign(other.m_storage.Share.lock());
    return *this;
  }
  WeakPtr& operator=(WeakPtr&& other) noexcept {
    if (this != &other) {
      Assign(other.m_storage.Share.lock());
      other.Release();
    }
    return *this;
  }
  ~WeakPtr() = default;

  // A strong pointer to the object while it lives, else an empty one.
  [[nodiscard]] StrongPtr<T> Lock() const noexcept { return StrongPtr<T>(*this); }
  // True when the pointer is empty or its object is gone.
  [[nodiscard]] bool Expired() const noexcept { return this->m_storage.Share.expired(); }

 private:
  void Assign(const std::shared_ptr<T>& share) noexcept {
    if (share) {
      this->m_storage.Share = share;
      this->m_storage.Object = share.get();
    } else {
      this->Release();
    }
  }

  template <class U>
  friend class StrongPtr;
  template <class U>
  friend class WeakPtr;
};

// Casts between strong pointers of related classes; the result shares the
// source's object (empty when the cast fails or the source is empty).
template <class U, class T>
StrongPtr<U> StaticPtrCast(const StrongPtr<T>& source) noexcept {
  return StrongPtr<U>(std::static_pointer_cast<U>(source.Shared()));
}
template <class U, class T>
StrongPtr<U> DynamicPtrCast(const StrongPtr<T>& source) noexcept {
  return StrongPtr<U>(std::dynamic_pointer_cast<U>(source.Shared()));
}
