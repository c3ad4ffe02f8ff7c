// What the transcoder and the position mapper share: their module, events and stream handling.
#pragma once

#include "common/runtime/component.h"
#include "core/streams/stream_opener.h"
#include "fe/input/xcoder/xcoder.h"

namespace kx {

// Both stages open, reserve and close through these helpers, so that the same failure is logged
// under the same event in either.
class XcoderStage : public Component {
 public:
  // The numbers are set one by one, so a new event must not shift the existing ones.
  enum class Event {
    kOutOfMemory = 15000,
    kUnsupportedCharset = 15004,
    kOutputFull = 15015,
    kConversionFailed = 15016,
    kNoStreamService = 15024,
    kNoCharset = 15025,
    kCannotRead = 15026,
    kCannotWrite = 15027,
    kCannotReserve = 15031,
  };

  static constexpr ModuleInfo kModule{"XCODER", "5.0", 129};
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  // Must succeed before a stage starts, since Site and both forms of Open rely on the opener.
  ErrorCode ObjOpen() { return log().Report(opener_.ObjOpen(rsrc()), Event::kNoStreamService); }

 protected:
  explicit XcoderStage(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  // For opening a stream without a report: the position mapper looks for its sync stream this way,
  // because its absence is normal there.
  StreamSite Site(SafeHandle streams) const { return opener_.Site(streams); }

  template <class T>
  ErrorCode Open(StreamReader<T>& reader, SafeHandle streams, std::string_view type) const {
    return log().Report(reader.Open(Site(streams), type), Event::kCannotRead,
                        {"contentType", type});
  }
  template <class T>
  ErrorCode Open(StreamWriter<T>& writer, SafeHandle streams, std::string_view type) const {
    return log().Report(writer.Open(Site(streams), type), Event::kCannotWrite,
                        {"contentType", type});
  }

  template <class T>
  ErrorCode Reserve(StreamWriter<T>& writer, const char* name, size_t count,
                    std::span<T>& room) const {
    const ErrorCode code = writer.Reserve(count, room);
    return log().Report(code, Event::kCannotReserve, {"stream", name, "qzError", code});
  }

  // Closes all of them, and returns the first failure.
  template <class... Streams>
  static ErrorCode Close(Streams&... streams) {
    // The streams are closed in argument order, and a failure does not keep the later ones from
    // being closed.
    ErrorCode code;
    (code.KeepFirstFailure(streams.Close()), ...);
    return code;
  }

 private:
  // Takes the log of the Component base, which is constructed before this member.
  StreamOpener opener_{log()};
};

}  // namespace kx
