#pragma once

// The allocator of the traffic states' link maps: nodes from a pool that the
// map owns, so that building a map of a hundred thousand links costs pointer
// bumps instead of heap allocations.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <vector>

namespace traffic_state_detail {

// Fixed-size slots carved from blocks that one map owns: a node costs a
// pointer bump (or a pop from the list of freed slots) instead of a heap
// allocation, and the blocks go back to the heap whole when the map goes.
// Not synchronised: a pool serves one map, used by one thread at a time.
class NodePool {
 public:
  explicit NodePool(std::size_t slotSize);
  ~NodePool();
  NodePool(const NodePool&) = delete;
  NodePool& operator=(const NodePool&) = delete;

  [[nodiscard]] std::size_t SlotSize() const { return m_slotSize; }
  void* Allocate();
  void Deallocate(void* slot) noexcept;

 private:
  void AddBlock();

  struct FreeSlot {
    FreeSlot* next;
  };
  std::size_t m_slotSize;
  std::size_t m_nextBlockSlots = 32;
  FreeSlot* m_free = nullptr;
  char* m_bump = nullptr;
  char* m_bumpEnd = nullptr;
  std::vector<void*> m_blocks;
};

// The allocator of the link map: single nodes from the map's own NodePool,
// anything else from the heap. A copied map gets a pool of its own; moved or
// swapped maps take theirs along.
template <class T>
class PooledNodeAllocator {
 public:
  using value_type = T;
  using propagate_on_container_copy_assignment = std::false_type;
  using propagate_on_container_move_assignment = std::true_type;
  using propagate_on_container_swap = std::true_type;
  using is_always_equal = std::false_type;

  PooledNodeAllocator() : m_pool(std::make_shared<NodePool>(SlotSizeOf<T>())) {}
  template <class U>
  PooledNodeAllocator(const PooledNodeAllocator<U>& other) noexcept  // implicit: rebinding
      : m_pool(other.m_pool) {}

  [[nodiscard]] T* allocate(std::size_t n) {
    if (n == 1 && Pooled()) return static_cast<T*>(m_pool->Allocate());
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, std::size_t n) noexcept {
    if (n == 1 && Pooled()) {
      m_pool->Deallocate(p);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }

  [[nodiscard]] PooledNodeAllocator select_on_container_copy_construction() const {
    return PooledNodeAllocator();
  }

  template <class U>
  bool operator==(const PooledNodeAllocator<U>& other) const noexcept {
    return m_pool == other.m_pool;
  }

 private:
  template <class U>
  friend class PooledNodeAllocator;

  template <class U>
  static constexpr std::size_t SlotSizeOf() {
    constexpr std::size_t align = alignof(U) > alignof(void*) ? alignof(U) : alignof(void*);
    constexpr std::size_t size = sizeof(U) > sizeof(void*) ? sizeof(U) : sizeof(void*);
    return (size + align - 1) / align * align;
  }
  // Whether a T fits a slot: no larger, and with an alignment that divides
  // the slot size (slots lie at multiples of it in blocks aligned for any type).
  [[nodiscard]] bool Pooled() const noexcept {
    return alignof(T) <= alignof(std::max_align_t) && SlotSizeOf<T>() <= m_pool->SlotSize() &&
           m_pool->SlotSize() % alignof(T) == 0;
  }

  std::shared_ptr<NodePool> m_pool;
};

}  // namespace traffic_state_detail
