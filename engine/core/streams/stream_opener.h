// Opens and closes all streams of a stage with one call.
//
//   ErrorCode ObjOpen() {
//     streams_.RegisterInStream(markers_in_);
//     streams_.RegisterOutStream(audio_out_, audio_type_);
//     return streams_.ObjOpen(rsrc());
//   }
//   ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
//   ErrorCode ProcessEnd() { return streams_.CloseStreams(); }
//
//   StreamOpener streams_{log()};
//   MarkerReader markers_in_;
//   SampleWriter audio_out_;
#pragma once

#include <array>

#include "common/runtime/log.h"
#include "common/runtime/shared_object.h"
#include "core/streams/stream.h"

namespace kx {

enum class StreamNeed { kRequired, kOptional };

class StreamOpener {
 public:
  static constexpr size_t kMaxStreams = 10;

  // The log's module is the one in whose name the streams are opened.
  explicit StreamOpener(const Log& log) : log_(log) {}
  // Fetches the shared object "SYNTHSTREAM".
  ErrorCode ObjOpen(const ResourceBundle& rsrc) {
    return service_.Open(rsrc, kSynthStreamObjectName);
  }

  // Streams are opened in the order of their registration, so inputs come first. The content type
  // is not copied. The result is the number of registrations; those beyond kMaxStreams are ignored.
  template <class T>
  size_t RegisterInStream(StreamReader<T>& reader,
                          std::string_view content_type = kUsualContentType<T>,
                          StreamNeed need = StreamNeed::kRequired) {
    return RegisterStream(reader, content_type, SynthStreamOpenMode::kRead, need);
  }
  template <class T>
  size_t RegisterOutStream(StreamWriter<T>& writer,
                           std::string_view content_type = kUsualContentType<T>) {
    return RegisterStream(writer, content_type, SynthStreamOpenMode::kWrite);
  }
  size_t RegisterStream(Stream& stream, std::string_view content_type, SynthStreamOpenMode mode,
                        StreamNeed need = StreamNeed::kRequired, const IElem* element = nullptr);
  // Forgets the registrations, for a stage whose streams change from request to request.
  void InitStreamOpener() { count_ = 0; }

  // When a required stream cannot be opened, it is reported and none stays open.
  ErrorCode OpenStreams(SafeHandle streams);
  // These close all that they can and return the first failure.
  ErrorCode CloseStreams() { return Close(true); }
  ErrorCode CloseOutStreamsOnly() { return Close(false); }

  // For a stage that opens a stream by itself: `reader_.Open(streams_.Site(streams), type)`.
  StreamSite Site(SafeHandle streams) const {
    return {service_.table(), streams, log_.module().id};
  }

 private:
  struct Entry {
    Stream* stream;
    std::string_view content_type;
    SynthStreamOpenMode mode;
    StreamNeed need;
    const IElem* element;

    bool is_input() const { return mode == SynthStreamOpenMode::kRead; }
    const char* direction() const { return is_input() ? "input" : "output"; }
  };

  std::span<const Entry> entries() const {
    return {entries_.data(), std::min(count_, kMaxStreams)};
  }
  ErrorCode Close(bool inputs_too);

  Log log_;
  SharedObject<ISynthStream> service_;
  std::array<Entry, kMaxStreams> entries_{};
  size_t count_ = 0;
};

// The four streams of a stage that rewrites UTF-8 text and its markers, registered.
class TextStreams : public StreamOpener {
 public:
  explicit TextStreams(const Log& log);
  TextStreams(const TextStreams&) = delete;
  TextStreams& operator=(const TextStreams&) = delete;

  // The Process call that finds no text: markers pass unchanged, the outputs end when the marker
  // input has, and with nothing to pass before the end the stage needs more input.
  ErrorCode ProcessWithoutText(ProcessResult& result);

  TextReader text_in;
  MarkerReader markers_in;
  TextWriter text_out;
  MarkerWriter markers_out;
};

// Writes the prefix and the rate, cut to the buffer, and returns the length of the whole text.
size_t tts_kx_synstrmaux_BuildAudioContentType(std::string_view prefix, u32 rate,
                                               std::span<char> buffer);

// "audio/L16;rate=22050", held by value. A view of it lasts as long as the object.
class AudioContentType {
 public:
  AudioContentType() = default;
  explicit AudioContentType(u32 rate) {
    tts_kx_synstrmaux_BuildAudioContentType(kAudioContentTypePrefix, rate, text_);
  }

  const char* CStr() const { return text_; }
  operator std::string_view() const { return text_; }

 private:
  char text_[32]{};
};

}  // namespace kx
