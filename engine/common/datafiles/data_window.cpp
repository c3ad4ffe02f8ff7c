#include "common/datafiles/data_window.h"

#include "common/broker/broker.h"

namespace kx {
namespace {

// Enough for a chunk header and a small chunk's data in one read.
constexpr u32 kMinWindowSize = 32;

}  // namespace

ErrorCode DataWindow::OpenBrokerData(bool quiet) {
  if (rsrc_->broker == nullptr) return log_.module().Error(Reason::kBadArgument);
  source_ = Source::kBroker;
  quiet_ = quiet;
  return OpenSource();
}

ErrorCode DataWindow::OpenFile() {
  source_ = Source::kFile;
  return OpenSource();
}

void DataWindow::OpenMemory(ByteSpan memory) {
  source_ = Source::kMemory;
  start_ = 0;
  window_ = memory;
}

ErrorCode DataWindow::Close() {
  ErrorCode result = Unmap();
  result.KeepFirstFailure(data_.DataClose());
  result.KeepFirstFailure(file_.DataClose());
  source_ = Source::kNone;
  source_is_open_ = false;
  window_ = {};
  return result;
}

ErrorCode DataWindow::Get(u64 offset, u32 size, ByteSpan& bytes) {
  bytes = {};
  if (size == 0) return kOk;
  if (!Holds(offset, size)) KX_TRY(Map(offset, size));
  bytes = window_.subspan(offset - start_, size);
  return kOk;
}

ErrorCode DataWindow::Detach(u64 offset, u32 size, DetachedData& detached) {
  ByteSpan bytes;
  if (source_ == Source::kMemory || size == 0) {
    KX_TRY(Get(offset, size, bytes));
    detached = DetachedData(bytes);
    return kOk;
  }
  // A larger window is not given away: the rest of it would stay in memory for nothing.
  if (!Holds(offset, size) || window_.size() > std::max(size, kMinWindowSize)) {
    KX_TRY(Map(offset, size));
  }
  KX_TRY(Get(offset, size, bytes));
  const ErrorCode frozen = source_ == Source::kBroker ? data_.DataFreeze() : file_.DataFreeze();
  detached = DetachedData(bytes, std::move(data_), std::move(file_));
  window_ = {};
  source_is_open_ = false;
  return frozen.Is(Reason::kNotSupported) ? kOk : frozen;
}

bool DataWindow::Holds(u64 offset, u32 size) const {
  return offset >= start_ && offset + size <= start_ + window_.size();
}

ErrorCode DataWindow::OpenSource() {
  KX_TRY(source_ == Source::kBroker
             ? rsrc_->broker->DataOpen(name_, data_, quiet_ ? Report::kQuietly : Report::kPublicly)
             : file_.DataOpen(rsrc_->osspi, rsrc_->heap, name_.CStr()));
  source_is_open_ = true;
  return kOk;
}

ErrorCode DataWindow::Map(u64 offset, u32 size) {
  const ErrorCode too_short = log_.module().Error(Reason::kBadData);
  if (source_ == Source::kMemory || !std::in_range<u32>(offset + size)) return too_short;
  KX_TRY(Unmap());
  if (!source_is_open_) KX_TRY(OpenSource());

  start_ = u32(offset);
  const u32 wanted = std::max(size, kMinWindowSize);
  KX_LOG(log_, kLogNotice, "Map offset %u, %u bytes", start_, wanted);
  KX_TRY(source_ == Source::kBroker ? data_.DataMapEx(start_, wanted, window_)
                                    : file_.DataMap(start_, wanted, window_));
  if (window_.size() >= size) return kOk;
  KX_TRY(Unmap());
  return too_short;
}

ErrorCode DataWindow::Unmap() {
  if (!data_.is_mapped() && !file_.is_mapped()) return kOk;
  KX_LOG(log_, kLogNotice, "Unmap %p (%u - %u)", static_cast<const void*>(window_.data()), start_,
         start_ + u32(window_.size()));
  window_ = {};
  return source_ == Source::kBroker ? data_.DataUnmap() : file_.DataUnmap();
}

}  // namespace kx
