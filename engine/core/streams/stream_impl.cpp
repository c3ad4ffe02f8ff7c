/*
 * Carries out the operations of the open handles on one stream. The writer appends to the shared
 * buffer, while each reader has its own position in it; a read moves that position and then lets
 * the buffer drop what the slowest reader has passed. The direct calls come in pairs: Start hands
 * out memory inside the buffer, and End says how much of it was used. Closing the writer marks the
 * stream as ended, but what is unread stays readable.
 */
#include "core/streams/stream_impl.h"

#include "common/base/numbers.h"
#include "core/streams/input_log.h"

namespace kx {
namespace {

constexpr u32 kTextDumpLevel = 99;
constexpr bool kReader = true;
constexpr bool kWriter = false;

// The comparison is case-sensitive, which suffices because the stream holds its content type in
// lower case. Text in wchar_t units is kept out of the byte-wise dump.
bool IsPrintableText(std::string_view content_type) {
  return content_type.starts_with("text/") && !Contains(content_type, "charset=wchar_t");
}

}  // namespace

// The log belongs to the stream and not to the handle, so a reference taken before StreamClose is
// still good after it.
const Log& SynthStreamHandle::log() const { return stream_.log_; }

ErrorCode SynthStreamHandle::StreamClose() {
  StreamImpl& stream = stream_;
  const bool was_writer = !is_reader_;
  // Removal destroys this handle, so the stream and the direction are fetched beforehand and no
  // member may be touched from here on.
  stream.handles_.RemoveIf([this](const auto& handle) { return handle.get() == this; });
  if (was_writer) {
    stream.ended_ = true;
    stream.Trace({});
  }
  return kOk;
}

ErrorCode SynthStreamHandle::Read(std::span<u8> buffer, u32& read) {
  read = 0;
  if (buffer.empty()) return RefuseSizeZero("Read", "cBuf");
  KX_TRY(Require(kReader, "Read"));
  const ByteSpan unread = stream_.buffer_.From(position_);
  read = u32(std::min(unread.size(), buffer.size()));
  std::copy_n(unread.begin(), read, buffer.begin());
  if (stream_.buffer_.records_own_memory()) {
    // The caller's copies point at the stream's strings.
    stream_.KeepAll();
    log().OutPublic(StreamEvent::kRecordsReadByCopy, {"function", "Read", "module", module_id_,
                                                      "contentType", stream_.content_type_});
  }
  // This must follow KeepAll: advancing compacts the buffer, which would free the strings that the
  // caller's copies have just come to share.
  Advance(read);
  return kOk;
}

ErrorCode SynthStreamHandle::ReadDirectStart(ByteSpan& unread) {
  unread = {};
  KX_TRY(Require(kReader, "ReadDirectStart"));
  // The view points into the buffer itself. A write to this stream or an advance by one of its
  // readers can move or free that memory, so it is to be used before either.
  unread = stream_.buffer_.From(position_);
  return kOk;
}

ErrorCode SynthStreamHandle::ReadDirectEnd(u32 consumed) {
  KX_TRY(Require(kReader, "ReadDirectEnd"));
  const size_t available = stream_.buffer_.end() - position_;
  // Too large a count still consumes what there is: with 100 bytes available and 120 reported, the
  // position moves by 100 and the call then fails.
  Advance(std::min<size_t>(consumed, available));
  if (consumed <= available) return kOk;
  return RefuseExcess(StreamEvent::kReadTooFar, available, "bytesRead", consumed);
}

ErrorCode SynthStreamHandle::Write(ByteSpan data) {
  StreamBuffer& buffer = stream_.buffer_;
  // Data that lies in this stream's own buffer is refused because making room may move or free it
  // before it is copied. This also stops WriteCopy from a reader of the same stream.
  if (data.empty() || !buffer.IsWholeRecords(data.size()) || buffer.Holds(data.data())) {
    KX_LOG(log(), kLogCalls, "function=Write|module=%u|contentType=%s|pBuf=%p|cWrite=%zu",
           module_id_, stream_.content_type_.CStr(), static_cast<const void*>(data.data()),
           data.size());
    return kSynthStreamModule.Error(Reason::kBadArgument);
  }
  KX_TRY(Require(kWriter, "Write"));
  KX_TRY(stream_.OwnCode(buffer.Append(data, stream_.FindSlowestReader())));
  stream_.Trace(data);
  return kOk;
}

ErrorCode SynthStreamHandle::WriteDirectStart(u32 size, std::span<u8>& room) {
  room = {};
  if (size == 0) return RefuseSizeZero("WriteDirectStart", "cWrite");
  KX_TRY(Require(kWriter, "WriteDirectStart"));
  return stream_.OwnCode(stream_.buffer_.Reserve(size, stream_.FindSlowestReader(), room));
}

ErrorCode SynthStreamHandle::WriteDirectEnd(u32 written) {
  KX_TRY(Require(kWriter, "WriteDirectEnd"));
  StreamBuffer& buffer = stream_.buffer_;
  // A refused count leaves the reservation in place, so the writer can call again with a smaller
  // one. Bytes reserved but not reported here do not become part of the stream.
  if (written > buffer.reserved() || !buffer.IsWholeRecords(written)) {
    return RefuseExcess(StreamEvent::kWrittenTooFar, buffer.reserved(), "bytesWritten", written);
  }
  KX_TRY(stream_.OwnCode(buffer.Commit(written)));
  // The view is taken after Commit, which may have moved the block, and used before Compact, which
  // may move it again.
  stream_.Trace(buffer.From(buffer.end() - written));
  buffer.Compact(stream_.FindSlowestReader());
  return kOk;
}

ErrorCode SynthStreamHandle::WriteCopy(SafeHandle reader, u32 maximum, u32& copied) {
  copied = 0;
  KX_TRY(tts_kx_safeh_HandleCheck(reader, kTag, sizeof(*this)));
  if (maximum == 0) return RefuseSizeZero("WriteCopy", "cWrite");
  KX_TRY(Require(kWriter, "WriteCopy"));
  SynthStreamHandle& source = *FromHandle<SynthStreamHandle>(reader);
  ByteSpan unread;
  KX_TRY(source.ReadDirectStart(unread));
  if (unread.empty()) return kOk;
  const u32 size = u32(std::min<size_t>(unread.size(), maximum));
  // The source advances only after the write has succeeded, so a failure loses nothing. With 500
  // bytes unread and a maximum of 200, 200 are copied and 300 stay unread. For records the maximum
  // must cut at a record boundary, or Write refuses the piece.
  KX_TRY(Write(unread.first(size)));
  copied = size;
  return source.ReadDirectEnd(size);
}

ErrorCode SynthStreamHandle::GetPosition(u32& position) {
  // Positions are kept in 64 bits but reported by their low 32, so a stream that has passed 4 GiB
  // starts again from 0 here.
  position = u32(is_reader_ ? position_ : stream_.buffer_.end());
  return kOk;
}

ErrorCode SynthStreamHandle::GetRemaining(u32& unread, bool& ended) {
  // Both results are set even when a writer asks, who gets 0 and true along with the failure. For
  // a reader, `ended` can be true while bytes are still unread, so both must be looked at before
  // stopping.
  unread = is_reader_ ? u32(stream_.buffer_.end() - position_) : 0;
  ended = !is_reader_ || stream_.ended_;
  return Require(kReader, "GetRemaining");
}

ErrorCode SynthStreamHandle::SetRulRes(std::string_view text) {
  return kSynthStreamModule.Relabel(MakePrintable(text, stream_.rule_result_));
}

ErrorCode SynthStreamHandle::SetHandleOwner(SafeHandle* owner) {
  // Abandon writes through this pointer, so the variable must live until the handle is closed or
  // another owner is set.
  owner_ = owner;
  return kOk;
}

ErrorCode SynthStreamHandle::Require(bool reader, const char* function) const {
  if (is_reader_ == reader) return kOk;
  return log().Fail(
      reader ? StreamEvent::kNotAReader : StreamEvent::kNotAWriter, Reason::kBadArgument,
      {"function", function, "module", module_id_, "contentType", stream_.content_type_});
}

ErrorCode SynthStreamHandle::RefuseSizeZero(const char* function, const char* argument) const {
  return log().Fail(StreamEvent::kBadArgument, Reason::kBadArgument,
                    {"function", function, "module", module_id_, "contentType",
                     stream_.content_type_, argument, 0});
}

ErrorCode SynthStreamHandle::RefuseExcess(StreamEvent event, size_t available, const char* key,
                                          u32 size) const {
  return log().Fail(event, Reason::kBadArgument,
                    {"module", module_id_, "contentType", stream_.content_type_, "bytesAvailable",
                     available, key, size});
}

void SynthStreamHandle::Advance(size_t size) {
  // The new position has to be in place before the slowest reader is looked up, or the bytes just
  // read would not count as passed.
  position_ += size;
  stream_.highest_read_ = std::max(stream_.highest_read_, position_);
  stream_.buffer_.Compact(stream_.FindSlowestReader());
}

StreamImpl::StreamImpl(const ResourceBundle& rsrc, const Identity& identity,
                       const BufferThresholds& thresholds, const IElem& element)
    : rsrc_(rsrc),
      log_(rsrc, kSynthStreamModule),
      content_type_(rsrc.heap),
      identity_(identity),
      buffer_(rsrc.heap, thresholds, element),
      handles_(rsrc.heap),
      rule_result_(rsrc.heap) {}

StreamImpl::~StreamImpl() {
  if (log_input_) {
    // The members still exist while this body runs. The buffer holds the text from its start
    // because LogAsInput turned dropping off before the first write.
    LogInputText(rsrc_, log_, content_type_, buffer_.From(buffer_.begin()), rule_result_);
  }
}

void StreamImpl::LogAsInput() {
  log_input_ = true;
  KeepAll();
}

ErrorCode StreamImpl::AddHandle(bool is_reader, u16 module_id, SafeHandle& handle) {
  Owned<SynthStreamHandle> added;
  // A reader that comes late joins the furthest one, or starts with what is still held and whole.
  const u64 position = std::max({highest_read_, buffer_.begin(), buffer_.parts_freed()});
  // Take 300 as the highest read position, begin() at 0 and parts freed up to 480: the reader
  // starts at 480, since the records before that are still in the block but their memory is gone.
  KX_TRY(added.Create(rsrc_.heap, *this, is_reader, module_id, position));
  KX_TRY(handles_.Add(std::move(added)));
  handle = HandleOf(*handles_.back());
  return kOk;
}

void StreamImpl::Rewind() {
  buffer_.Rewind();
  highest_read_ = 0;
  // The handles stay open, so their positions must go back together with the buffer: an old
  // position would lie beyond its new end.
  for (const auto& handle : handles_) handle->position_ = 0;
}

void StreamImpl::Abandon() {
  const auto report = [&](const char* key, u16 id) {
    log_.OutPublic(StreamEvent::kLeftOpen,
                   {key, id, "contentType", content_type_, "version", identity_.version});
  };
  // The writer's handle is also in the list below, so a writer that is still open is reported
  // under both keys.
  if (!ended_) report("writer", identity_.writer_id);
  for (const auto& handle : handles_) {
    report("module", handle->module_id_);
    // Owners get the null handle before Clear destroys the objects, so that they do not keep a
    // handle to freed memory.
    if (handle->owner_ != nullptr) *handle->owner_ = kNullHandle;
  }
  handles_.Clear();
}

SlowestReader StreamImpl::FindSlowestReader() const {
  SlowestReader slowest;
  for (const auto& handle : handles_) {
    // Readers at 300 and 120 give 120. The largest value stands in until a first reader is found;
    // without one the result stays empty, which the buffer treats differently from position 0.
    if (handle->is_reader_) slowest = std::min(handle->position_, slowest.value_or(UINT64_MAX));
  }
  return slowest;
}

void StreamImpl::Trace(ByteSpan written) const {
  if (!log_.IsOn(kLogDump)) return;
  const bool show_text = !written.empty() && IsPrintableText(content_type_);
  mrblstring detail(rsrc_.heap);
  if (!written.empty()) detail.AppendFormat(", writing %zu bytes", written.size()).Ignore();
  if (show_text) detail.AppendAll({" [", AsText(written), "]"}).Ignore();
  // The service's own hold on the stream counts as a reference.
  log_.OutText(kLogDump,
               "writerID=%u, szContentType=%s, pipelinePos=%u, refCount=%zu, writePos=%u, "
               "bufPos=%u, eos=%d%s",
               identity_.writer_id, content_type_.CStr(), identity_.writer_position,
               handles_.size() + 1, u32(buffer_.end()), u32(buffer_.begin()), ended_,
               detail.CStr());
  if (show_text) {
    log_.OutBinary(kTextDumpLevel, tts_kx_QZ_utoa(identity_.writer_id).CStr(), content_type_.CStr(),
                   written);
  }
}

ErrorCode StreamImpl::OwnCode(ErrorCode code) const {
  return log_.Report(kSynthStreamModule.Relabel(code), StreamEvent::kOutOfMemory);
}

}  // namespace kx
