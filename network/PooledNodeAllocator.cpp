/*
 * Hands out fixed-size slots: a freed slot is reused first, else the bump pointer moves on, taking
 * a new block when the current one is spent; blocks go back to the heap only with the pool.
 */
#include "network/PooledNodeAllocator.h"

#include <new>

namespace traffic_state_detail {

NodePool::NodePool(std::size_t slotSize) : m_slotSize(slotSize) {}

NodePool::~NodePool() {
  for (void* block : m_blocks) ::operator delete(block);
}

void NodePool::AddBlock() {
  const std::size_t bytes = m_nextBlockSlots * m_slotSize;
  // Reserving first keeps push_back from throwing once the block is allocated, so the block is
  // never lost.
  m_blocks.reserve(m_blocks.size() + 1);
  void* block = ::operator new(bytes);
  m_blocks.push_back(block);
  m_bump = static_cast<char*>(block);
  m_bumpEnd = m_bump + bytes;
  // Blocks grow up to a size the heap serves without a mapping of its own.
  if (m_nextBlockSlots < 1024) m_nextBlockSlots *= 2;
}

void* NodePool::Allocate() {
  if (m_free != nullptr) {
    FreeSlot* slot = m_free;
    m_free = slot->next;
    return slot;
  }
  if (m_bump == m_bumpEnd) AddBlock();
  void* slot = m_bump;
  m_bump += m_slotSize;
  return slot;
}

void NodePool::Deallocate(void* slot) noexcept {
  auto* freed = static_cast<FreeSlot*>(slot);
  freed->next = m_free;
  m_free = freed;
}

}  // namespace traffic_state_detail
