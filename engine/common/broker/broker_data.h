// Data that the broker has opened. The object owns the open data and the one range that is mapped
// at a time. It can be moved without moving the mapped bytes, and closes when it is destroyed.
#pragma once

#include "common/broker/archive_cache.h"

namespace kx {

class Broker;

class BrokerData {
 public:
  BrokerData() = default;
  BrokerData(BrokerData&& other) { Swap(other); }
  BrokerData& operator=(BrokerData&& other) {
    BrokerData(std::move(other)).Swap(*this);
    return *this;
  }
  ~BrokerData() { DataClose().Ignore(); }

  bool is_open() const { return broker_ != nullptr; }
  bool is_mapped() const { return file_.is_mapped() || member_.is_mapped(); }
  ByteSpan mapped() const { return member_.is_open() ? member_.mapped() : file_.mapped(); }
  // Whether a range is mapped where the data already lie, rather than read into a buffer for it.
  bool maps_in_place() const {
    return member_.is_open() ? member_.maps_in_place() : file_.maps_in_place();
  }

  // Maps exactly `size` bytes, or with kToEnd the rest; kBadData when there are not that many.
  // A second range before DataUnmap gives kWrongState. The bytes may be unaligned.
  ErrorCode DataMap(u32 offset, u32 size, ByteSpan& bytes);
  // The same, but `bytes` may be shorter than asked when the data end earlier.
  ErrorCode DataMapEx(u32 offset, u32 size, ByteSpan& bytes);
  ErrorCode DataUnmap();

  // Maps a range as DataMap does, only for the call `ErrorCode use(ByteSpan)`.
  template <class Use>
  ErrorCode WithRange(u32 offset, u32 size, Use use) {
    ByteSpan bytes;
    KX_TRY(DataMap(offset, size, bytes));
    ErrorCode result = use(bytes);
    result.KeepFirstFailure(DataUnmap());
    return result;
  }

  // Says that no other range will be mapped, which lets go of the file. The mapped range stays.
  ErrorCode DataFreeze();
  // Unmaps too. Does nothing when nothing is open.
  ErrorCode DataClose();

 private:
  friend Broker;

  void Swap(BrokerData& other) {
    std::swap(broker_, other.broker_);
    std::swap(file_, other.file_);
    member_.Swap(other.member_);
  }

  const Broker* broker_ = nullptr;
  // One of these two is open.
  OsData file_;
  ArchiveMember member_;
};

}  // namespace kx
