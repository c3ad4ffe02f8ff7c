#include "core/streams/stream.h"

#include "common/base/strings.h"

namespace kx {

Stream& Stream::operator=(Stream&& other) {
  if (this == &other) return *this;
  Close().Ignore();
  table_ = other.table_;
  handle_ = std::exchange(other.handle_, kNullHandle);
  if (is_open()) table_->SetHandleOwner(handle_, &handle_).Ignore();
  return *this;
}

ErrorCode Stream::Close() {
  return is_open() ? table_->StreamClose(std::exchange(handle_, kNullHandle)) : kOk;
}

ErrorCode Stream::OpenAs(const StreamSite& site, std::string_view content_type,
                         SynthStreamOpenMode mode, const IElem* element) {
  KX_TRY(Close());
  if (site.table == nullptr) return kSafeHandleModule.Error(Reason::kBadHandle);
  table_ = site.table;
  KX_TRY(table_->StreamOpen(site.service, site.module_id, content_type, element, mode, handle_));
  return table_->SetHandleOwner(handle_, &handle_);
}

// These three cannot fail on an open handle of the right direction.

ByteSpan Stream::UnreadBytes() const {
  ByteSpan unread;
  Call(&ISynthStream::ReadDirectStart, unread).Ignore();
  return unread;
}

bool Stream::WriterHasClosed() const {
  u32 unread = 0;
  bool ended = true;
  Call(&ISynthStream::GetRemaining, unread, ended).Ignore();
  return ended;
}

u32 Stream::BytePosition() const {
  u32 position = 0;
  Call(&ISynthStream::GetPosition, position).Ignore();
  return position;
}

ErrorCode Stream::CopyBytesFrom(const Stream& reader, size_t maximum) {
  u32 copied = 0;
  return maximum == 0 ? kOk : Call(&ISynthStream::WriteCopy, reader.handle_, u32(maximum), copied);
}

bool IsMarkerContentType(std::string_view content_type) {
  return EqualsNoCase(content_type, kMarkerContentType) ||
         EqualsNoCase(content_type, kIntMarkerContentType);
}

}  // namespace kx
