// A range of a data file that has left its reader and stays mapped for as long as this object
// holds it. Moving the object does not move the bytes, so views into them stay valid.
#pragma once

#include "common/base/byte_reader.h"
#include "common/broker/broker_data.h"

namespace kx {

class DetachedData {
 public:
  DetachedData() = default;
  // `bytes` lie in the mapping of `data` or `file`, or with neither in the caller's own memory.
  explicit DetachedData(ByteSpan bytes, BrokerData data = {}, OsData file = {})
      : data_(std::move(data)), file_(std::move(file)), bytes_(bytes) {}
  DetachedData(DetachedData&& other) { *this = std::move(other); }
  DetachedData& operator=(DetachedData&& other) {
    data_ = std::move(other.data_);
    file_ = std::move(other.file_);
    bytes_ = std::exchange(other.bytes_, {});
    return *this;
  }

  // They may be unaligned.
  ByteSpan bytes() const { return bytes_; }
  ByteReader reader() const { return ByteReader(bytes_); }
  size_t size() const { return bytes_.size(); }
  bool empty() const { return bytes_.empty(); }

  // What the destructor does, for a caller that wants the result.
  ErrorCode Release() {
    bytes_ = {};
    ErrorCode result = data_.DataClose();
    result.KeepFirstFailure(file_.DataClose());
    return result;
  }

 private:
  BrokerData data_;
  OsData file_;
  ByteSpan bytes_;
};

}  // namespace kx
