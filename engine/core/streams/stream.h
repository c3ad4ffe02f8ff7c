// The typed view of the data streams that stages use. Counts and positions are in elements.
//
//   const std::string_view text = text_in_.Peek();
//   KX_TRY(text_out_.Write(Rewrite(text)));
//   KX_TRY(text_in_.Consume(text.size()));
//   KX_TRY(markers_out_.CopyFrom(markers_in_));
//   if (text_in_.ended()) return streams_.CloseOutStreamsOnly();
//
// A reader or writer closes its handle when it is destroyed or opened again. Most stages open all
// of theirs at once, with a StreamOpener.
#pragma once

#include <algorithm>
#include <limits>
#include <type_traits>

#include "interfaces/markers.h"
#include "interfaces/synth_stream.h"

namespace kx {

// Where streams are opened, and in whose name.
struct StreamSite {
  const ISynthStream* table = nullptr;
  SafeHandle service;  // as given to ProcessStart
  u16 module_id = 0;
};

// Owns one stream handle, or none.
class Stream {
 public:
  Stream() = default;
  Stream(Stream&& other) { *this = std::move(other); }
  Stream& operator=(Stream&& other);
  ~Stream() { Close().Ignore(); }

  bool is_open() const { return !handle_.is_null(); }
  // Closing a writer tells its readers that the stream has ended. Without a handle it does nothing.
  ErrorCode Close();

  ErrorCode OpenAs(const StreamSite& site, std::string_view content_type, SynthStreamOpenMode mode,
                   const IElem* element = nullptr);
  ErrorCode SetRulRes(std::string_view text) const { return Call(&ISynthStream::SetRulRes, text); }

 protected:
  ByteSpan UnreadBytes() const;
  bool WriterHasClosed() const;
  u32 BytePosition() const;
  ErrorCode CopyBytesFrom(const Stream& reader, size_t maximum);

  template <class Slot, class... Args>
  ErrorCode Call(Slot slot, Args&&... args) const {
    if (!is_open()) return kSafeHandleModule.Error(Reason::kBadHandle);
    return (table_->*slot)(handle_, std::forward<Args>(args)...);
  }

  // A size that no stream can hold stays one.
  template <class T>
  static u32 BytesOf(size_t count) {
    constexpr size_t kLimit = std::numeric_limits<u32>::max();
    return u32((count < kLimit / sizeof(T) ? count : kLimit / sizeof(T)) * sizeof(T));
  }

 private:
  const ISynthStream* table_ = nullptr;
  SafeHandle handle_;
};

// The content type that streams of T usually have, if there is one.
template <class T>
inline constexpr std::string_view kUsualContentType = "";
template <>
inline constexpr std::string_view kUsualContentType<char> = kUtf8TextContentType;
template <>
inline constexpr std::string_view kUsualContentType<MarkerT> = kMarkerContentType;
template <>
inline constexpr std::string_view kUsualContentType<IntMarkerT> = kIntMarkerContentType;

template <class T>
using StreamView =
    std::conditional_t<std::is_same_v<T, char>, std::string_view, std::span<const T>>;

// A reader that is not open, such as that of a missing optional input, is empty and has ended.
template <class T>
class StreamReader : public Stream {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ErrorCode Open(const StreamSite& site, std::string_view content_type = kUsualContentType<T>) {
    return OpenAs(site, content_type, SynthStreamOpenMode::kRead);
  }

  // All that is unread, in place. The view, and the strings of markers in it, last until anybody
  // writes to or consumes from this stream: not beyond Consume, and not to the next Process.
  StreamView<T> Peek() const {
    const ByteSpan bytes = UnreadBytes();
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(T) != 0) return {};
    return {reinterpret_cast<const T*>(bytes.data()), bytes.size() / sizeof(T)};
  }
  ErrorCode Consume(size_t count) {
    return count == 0 ? kOk : Call(&ISynthStream::ReadDirectEnd, BytesOf<T>(count));
  }
  ErrorCode ConsumeAll() { return Consume(remaining()); }

  size_t remaining() const { return Peek().size(); }
  bool empty() const { return remaining() == 0; }
  // Whether the writer has closed; there may still be something to read.
  bool ended() const { return WriterHasClosed(); }
  bool exhausted() const { return empty() && ended(); }
  u32 position() const { return BytePosition() / sizeof(T); }
};

// Writing, reserving or committing no elements does nothing. The stream makes its own copies of the
// strings of markers.
template <class T>
class StreamWriter : public Stream {
  static_assert(std::is_trivially_copyable_v<T>);

 public:
  ErrorCode Open(const StreamSite& site, std::string_view content_type = kUsualContentType<T>,
                 SynthStreamOpenMode mode = SynthStreamOpenMode::kWrite);

  ErrorCode Write(StreamView<T> elements) {
    if (elements.empty()) return kOk;
    const auto* bytes = reinterpret_cast<const u8*>(elements.data());
    return Call(&ISynthStream::Write, ByteSpan(bytes, elements.size() * sizeof(T)));
  }
  ErrorCode WriteOne(const T& element) { return Write({&element, 1}); }

  // Zeroed room at the end of the stream. It stays in place until this writer's next call.
  ErrorCode Reserve(size_t count, std::span<T>& room) {
    room = {};
    if (count == 0) return kOk;
    std::span<u8> bytes;
    KX_TRY(Call(&ISynthStream::WriteDirectStart, BytesOf<T>(count), bytes));
    room = {reinterpret_cast<T*>(bytes.data()), bytes.size() / sizeof(T)};
    return kOk;
  }
  // Publishes the first `count` elements of the room and gives up the rest.
  ErrorCode Commit(size_t count) {
    return count == 0 && !is_open() ? kOk : Call(&ISynthStream::WriteDirectEnd, BytesOf<T>(count));
  }

  // Passes on, and consumes, what `reader` holds, up to `maximum` elements.
  ErrorCode CopyFrom(StreamReader<T>& reader, size_t maximum = SIZE_MAX) {
    return CopyBytesFrom(reader, BytesOf<T>(std::min(maximum, reader.remaining())));
  }

  u32 position() const { return BytePosition() / sizeof(T); }
};

bool IsMarkerContentType(std::string_view content_type);

template <class T>
ErrorCode StreamWriter<T>::Open(const StreamSite& site, std::string_view content_type,
                                SynthStreamOpenMode mode) {
  // The type of a text comes from outside. Were it that of markers, text would pass for pointers.
  if (std::is_same_v<T, char> && IsMarkerContentType(content_type)) {
    return ErrorCode(site.module_id, ErrorClass::kOrdinary, Reason::kBadArgument);
  }
  return OpenAs(site, content_type, mode);
}

using TextReader = StreamReader<char>;
using TextWriter = StreamWriter<char>;
using MarkerReader = StreamReader<MarkerT>;
using MarkerWriter = StreamWriter<MarkerT>;
using IntMarkerReader = StreamReader<IntMarkerT>;
using IntMarkerWriter = StreamWriter<IntMarkerT>;
using SampleReader = StreamReader<i16>;
using SampleWriter = StreamWriter<i16>;

}  // namespace kx
