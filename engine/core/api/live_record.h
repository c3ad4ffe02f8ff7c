// The records behind the public handles that are open in this process. A handle is looked up here
// before its record is read, so that one whose record has been released, and its memory freed or
// taken by a record opened since, is refused without touching that memory. The table is the one
// state of the engine that lies outside its records: a handle outlives the heap that held its
// record, and only the handle's tag tells a stale one from a live one at the same address.
#pragma once

#include <atomic>

#include "core/api/api_common.h"

namespace kx {

// A record's place in the table. Its tag goes into the record's handles; once the record has left
// the table, handles with that tag are refused.
class LiveRecord {
 public:
  // How many records may be open at once: engines and instances together.
  static constexpr u32 kCapacity = 4096;

  LiveRecord() = default;
  LiveRecord(const LiveRecord&) = delete;
  LiveRecord& operator=(const LiveRecord&) = delete;
  ~LiveRecord() { Leave(); }

  // `kind` tells the kinds of record apart. kOutOfMemory when the table is full.
  ErrorCode Enter(const void* record, u32 kind);
  void Leave();
  u32 tag() const { return tag_; }

  // Whether the handle {record, tag} names a record of that kind that is in the table.
  static bool Holds(const void* record, u32 tag, u32 kind);

  // An entry of the table.
  struct Slot;

 private:
  Slot* slot_ = nullptr;
  u32 tag_ = 0;
};

// The record behind a public handle, or null for any other handle and for a released record.
template <class Record, class Handle>
Record* RecordOf(Handle handle) {
  if (!LiveRecord::Holds(handle.record, handle.tag, Record::kTag)) return nullptr;
  Record* record = static_cast<Record*>(handle.record);
  return record->is_live() ? record : nullptr;
}

}  // namespace kx
