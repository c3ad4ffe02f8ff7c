#include "core/api/live_record.h"

namespace kx {

// A tag holds the index of its slot and the generation of the slot's record, which is never 0, so
// that no tag is 0 and a record that takes a slot does not take the tags of those before it.
struct LiveRecord::Slot {
  std::atomic<const void*> record{nullptr};
  std::atomic<u64> key{0};  // the kind and the tag of the record's handles, 0 while it is empty
  u32 generation = 0;       // changed only by the one that has just taken the slot
};

namespace {

constexpr u32 kIndexBits = 12;
static_assert(LiveRecord::kCapacity == 1u << kIndexBits);
constexpr u32 kGenerations = (1u << (32 - kIndexBits)) - 1;

constexpr u64 KeyOf(u32 kind, u32 tag) { return u64{kind} << 32 | tag; }

// Shared by every engine of the process.
constinit LiveRecord::Slot g_slots[LiveRecord::kCapacity];
// Where the next search for an empty slot begins, so that the slots are taken in turn.
constinit std::atomic<u32> g_next_slot{0};

}  // namespace

ErrorCode LiveRecord::Enter(const void* record, u32 kind) {
  Leave();
  const u32 start = g_next_slot.fetch_add(1, std::memory_order_relaxed);
  for (u32 i = 0; i < kCapacity; ++i) {
    const u32 index = (start + i) % kCapacity;
    Slot& slot = g_slots[index];
    const void* empty = nullptr;
    if (!slot.record.compare_exchange_strong(empty, record, std::memory_order_acquire)) continue;
    slot.generation = slot.generation % kGenerations + 1;
    tag_ = slot.generation << kIndexBits | index;
    slot.key.store(KeyOf(kind, tag_), std::memory_order_release);
    slot_ = &slot;
    return kOk;
  }
  return ApiError(Reason::kOutOfMemory);
}

void LiveRecord::Leave() {
  if (slot_ == nullptr) return;
  // The key goes first, so that nobody takes the record for live while the slot is given up.
  slot_->key.store(0, std::memory_order_release);
  slot_->record.store(nullptr, std::memory_order_release);
  slot_ = nullptr;
}

bool LiveRecord::Holds(const void* record, u32 tag, u32 kind) {
  if (record == nullptr || tag == 0) return false;
  const Slot& slot = g_slots[tag % kCapacity];
  const u64 key = KeyOf(kind, tag);
  // Read twice, so that a slot given up and taken again in between is not mistaken for the same.
  return slot.key.load(std::memory_order_acquire) == key &&
         slot.record.load(std::memory_order_acquire) == record &&
         slot.key.load(std::memory_order_acquire) == key;
}

}  // namespace kx
