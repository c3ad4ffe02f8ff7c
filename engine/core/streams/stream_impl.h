// One version of a content type inside the stream service, and the handles that are open on it.
#pragma once

#include "common/runtime/log.h"
#include "core/streams/stream_buffer.h"

namespace kx {

inline constexpr ModuleInfo kSynthStreamModule{"SYNTHSTREAM", "5.0", 0x8f};

enum class StreamEvent {
  kOutOfMemory = 22000,
  kLeftOpen = 22001,
  kVersionExists = 22002,
  kReadTooFar = 22004,
  kWrittenTooFar = 22005,
  kBadArgument = 22006,
  kBadOpenMode = 22007,
  kNotAWriter = 22008,
  kNotAReader = 22009,
  kRecordsReadByCopy = 22014,
};

class StreamImpl;

class SynthStreamHandle {
 public:
  static constexpr u32 kTag = 18398;

  SynthStreamHandle(StreamImpl& stream, bool is_reader, u16 module_id, u64 position)
      : stream_(stream), is_reader_(is_reader), module_id_(module_id), position_(position) {}

  const Log& log() const;

  // The operations of ISynthStream. StreamClose destroys the handle.
  ErrorCode StreamClose();
  ErrorCode Read(std::span<u8> buffer, u32& read);
  ErrorCode ReadDirectStart(ByteSpan& unread);
  ErrorCode ReadDirectEnd(u32 consumed);
  ErrorCode Write(ByteSpan data);
  ErrorCode WriteDirectStart(u32 size, std::span<u8>& room);
  ErrorCode WriteDirectEnd(u32 written);
  ErrorCode WriteCopy(SafeHandle reader, u32 maximum, u32& copied);
  ErrorCode GetPosition(u32& position);
  ErrorCode GetRemaining(u32& unread, bool& ended);
  ErrorCode SetRulRes(std::string_view text);
  ErrorCode SetHandleOwner(SafeHandle* owner);

 private:
  friend StreamImpl;

  ErrorCode Require(bool reader, const char* function) const;
  ErrorCode RefuseSizeZero(const char* function, const char* argument) const;
  ErrorCode RefuseExcess(StreamEvent event, size_t available, const char* key, u32 size) const;
  void Advance(size_t size);

  StreamImpl& stream_;
  bool is_reader_;
  u16 module_id_;
  u64 position_;  // of a reader
  SafeHandle* owner_ = nullptr;
};

class StreamImpl {
 public:
  struct Identity {
    u16 version;
    u16 writer_position;
    u16 writer_id;
  };

  StreamImpl(const ResourceBundle& rsrc, const Identity& identity,
             const BufferThresholds& thresholds, const IElem& element);
  ~StreamImpl();

  // `content_type` is in lower case.
  ErrorCode Init(std::string_view content_type) { return content_type_.Assign(content_type); }
  void KeepAll() { buffer_.KeepAll(); }
  // Has the whole text written to the log when the stream goes.
  void LogAsInput();

  const mrblstring& content_type() const { return content_type_; }
  const Identity& identity() const { return identity_; }
  bool is_held() const { return !handles_.empty(); }

  ErrorCode AddHandle(bool is_reader, u16 module_id, SafeHandle& handle);
  void Rewind();
  // Reports what is still open when the service closes, and takes the handles from their owners.
  void Abandon();

 private:
  friend SynthStreamHandle;

  SlowestReader FindSlowestReader() const;
  void Trace(ByteSpan written) const;
  ErrorCode OwnCode(ErrorCode code) const;

  const ResourceBundle& rsrc_;
  Log log_;
  mrblstring content_type_;
  Identity identity_;
  StreamBuffer buffer_;
  Vector<Owned<SynthStreamHandle>> handles_;
  u64 highest_read_ = 0;
  bool ended_ = false;
  bool log_input_ = false;
  mrblstring rule_result_;
};

}  // namespace kx
