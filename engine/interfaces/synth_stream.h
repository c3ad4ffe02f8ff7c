// The stream service, which carries all data between the stages of a pipeline. Stages use it
// through the typed readers and writers of core/streams/stream.h.
//
// A stream is named by a content type and a version. Each writer of a type makes a new version, and
// a reader gets the newest one that was opened at or before its own position in the pipeline. A
// stage that rewrites a type therefore opens its reader before its writer.
#pragma once

#include "common/base/heap.h"
#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kSynthStreamObjectName = "SYNTHSTREAM";
inline constexpr std::string_view kSynthStreamComponentName = "synthstream";

inline constexpr char kUtf8TextContentType[] = "text/plain;charset=utf-8";
inline constexpr char kUtf16TextContentType[] = "text/plain;charset=utf-16";
inline constexpr char kSsmlContentType[] = "application/synthesis+ssml";
inline constexpr char kDepesTextContentType[] = "text/plain;charset=depes";
inline constexpr char kPhonemeContentType[] = "text/x-brevatone-phonemes;charset=tts";
inline constexpr char kMarkerContentType[] = "application/x-brevatone-markers-pp;version=4.0";
inline constexpr char kIntMarkerContentType[] =
    "application/x-brevatone-int-markers-pp;version=4.0";
inline constexpr char kAudioContentTypePrefix[] = "audio/L16;rate=";

enum class SynthStreamOpenMode : u32 {
  kRead = 0,
  kWrite = 1,         // what is written while the stream has no reader may be dropped
  kWriteKeepAll = 2,  // nothing is ever dropped
};

// Describes the records of a stream whose records own memory.
struct IElem {
  u16 size = 0;
  // Gives `copy`, which holds the bytes of `source` and may be the same record, its own duplicates
  // of what they point to. False when memory is refused; `copy` then owns nothing.
  bool (*CopyParts)(const void* source, Heap heap, void* copy) = nullptr;
  void (*FreeParts)(void* record, Heap heap) = nullptr;
};

// `service` is a handle from ObjOpen, `stream` one from StreamOpen. Sizes and positions are bytes.
struct ISynthStream : ObjectInterface {
  static constexpr std::string_view kType = "ISynthStream";

  // The position at which streams are opened from now on: 0 for the input, i + 1 for stage i.
  ErrorCode (*SetPipelinePos)(SafeHandle service, u16 position) = nullptr;
  // Without an element interface the two marker types get their own. A reader that finds no version
  // gets kNotFound, a writer whose version exists kAlreadyPresent.
  ErrorCode (*StreamOpen)(SafeHandle service, u16 module_id, std::string_view content_type,
                          const IElem* element, SynthStreamOpenMode mode,
                          SafeHandle& stream) = nullptr;
  // Closing the writer ends the stream.
  ErrorCode (*StreamClose)(SafeHandle stream) = nullptr;

  ErrorCode (*Read)(SafeHandle stream, std::span<u8> buffer, u32& read) = nullptr;
  // All unread bytes, in place. They last until the stream is next written or read from.
  ErrorCode (*ReadDirectStart)(SafeHandle stream, ByteSpan& unread) = nullptr;
  ErrorCode (*ReadDirectEnd)(SafeHandle stream, u32 consumed) = nullptr;

  // These two refuse a size of 0.
  ErrorCode (*Write)(SafeHandle stream, ByteSpan data) = nullptr;
  ErrorCode (*WriteDirectStart)(SafeHandle stream, u32 size, std::span<u8>& room) = nullptr;
  ErrorCode (*WriteDirectEnd)(SafeHandle stream, u32 written) = nullptr;
  ErrorCode (*WriteCopy)(SafeHandle writer, SafeHandle reader, u32 maximum, u32& copied) = nullptr;

  ErrorCode (*GetPosition)(SafeHandle stream, u32& position) = nullptr;
  ErrorCode (*GetRemaining)(SafeHandle reader, u32& unread, bool& ended) = nullptr;
  const IElem* (*GetMarkerTIElem)() = nullptr;
  // Removes the streams from `position` on that no handle holds. In a cross-language pipeline it
  // rewinds all streams instead.
  ErrorCode (*Reset)(SafeHandle service, u16 position) = nullptr;
  const IElem* (*GetIntMarkerTIElem)() = nullptr;
  // Notes what the rewriting rules made of the stream's text, for the log of the input.
  ErrorCode (*SetRulRes)(SafeHandle stream, std::string_view text) = nullptr;

  // ObjClose frees the handles that are still open. It then clears the variable named here, so
  // that the handle's owner does not close it a second time.
  ErrorCode (*SetHandleOwner)(SafeHandle stream, SafeHandle* owner) = nullptr;
};

}  // namespace kx
