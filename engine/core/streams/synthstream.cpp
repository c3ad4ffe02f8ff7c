/*
 * Implements the stream service as a map from content type and version to stream, and publishes it
 * as a table of functions. A stage first sets its pipeline position and then opens streams: a
 * writer creates the version after the newest one from upstream, and a reader joins the newest
 * version written at or before its position. Calls through the table check the handle before they
 * reach the object, and log their begin and end. The service owns the streams, which stay after
 * their handles are closed until Reset clears them or the service goes.
 */
#include "core/streams/synthstream.h"

#include "common/runtime/component.h"
#include "core/streams/input_log.h"
#include "core/streams/marker_elements.h"
#include "core/streams/stream_impl.h"

namespace kx {
namespace {

constexpr size_t kContentTypeSize = 128;
constexpr LogScope::Lines kOperationLines{"SYNTHSTREAM %s : Begin", "SYNTHSTREAM %s : End (%x)"};

IElem ElementFor(std::string_view content_type, const IElem* given) {
  // A given element wins over the content type, and one of size 0 asks for plain bytes even for
  // markers. Replacing it with an empty element also keeps the buffer from stepping through
  // records by 0.
  if (given != nullptr) return given->size != 0 ? *given : IElem{};
  if (content_type == kMarkerContentType) return IElemMarkerT;
  return content_type == kIntMarkerContentType ? IElemIntMarkerT : IElem{};
}

class SynthStreamObject : public Component {
 public:
  static constexpr const ModuleInfo& kModule = kSynthStreamModule;
  static constexpr u32 kTag = 18397;
  static constexpr StreamEvent kOutOfMemoryEvent = StreamEvent::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines{"SYNTHSTREAM %s: Begin", "SYNTHSTREAM %s: End (%x)"};

  explicit SynthStreamObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {
    ReadThreshold("synthstreamminmemalloc", thresholds_.min_alloc);
    ReadThreshold("synthstreamminmemmove", thresholds_.min_move);
    ReadThreshold("synthstreamminmemfree", thresholds_.min_free);
    log_next_input_ = params().IntOr("loginputtext", 0) != 0;
  }

  ~SynthStreamObject() {
    // The streams are still whole here, so open handles can be reported and their owners'
    // variables cleared before the map destroys them.
    for (auto& [key, stream] : streams_) stream->Abandon();
  }

  ErrorCode SetPipelinePos(u16 position) {
    position_ = position;
    return kOk;
  }

  ErrorCode StreamOpen(u16 module_id, std::string_view content_type, const IElem* element,
                       SynthStreamOpenMode mode, SafeHandle& handle) {
    KX_LOG(log(), kLogCalls, "SYNTHSTREAM StreamOpen : Begin (%u, %.*s, %p, %d, %u)", module_id,
           KX_SV(content_type), static_cast<const void*>(element), int(mode), position_);
    // Cleared first, so that the caller holds no stale handle after a failure.
    handle = kNullHandle;
    // The longest type accepted has 127 characters, which leaves a closing zero in the buffer
    // below.
    if (content_type.empty() || content_type.size() >= kContentTypeSize) {
      return log().Fail(StreamEvent::kBadArgument, Reason::kBadArgument,
                        {"function", "StreamOpen", "module", module_id, "contentType", content_type,
                         "phStream", Hex{reinterpret_cast<std::uintptr_t>(&handle)}});
    }
    char lower[kContentTypeSize]{};
    const std::string_view type = CopyCut(content_type, lower);
    MakeLower(lower);
    if (mode > SynthStreamOpenMode::kWriteKeepAll) {
      return log().Fail(StreamEvent::kBadOpenMode, Reason::kBadArgument,
                        {"openMode", u32(mode), "module", module_id, "contentType", type});
    }
    const ErrorCode result = mode == SynthStreamOpenMode::kRead
                                 ? OpenReader(module_id, type, handle)
                                 : OpenWriter(module_id, type, element, mode, handle);
    if (!result.Is(Reason::kOutOfMemory)) return result;
    return log().Fail(kOutOfMemoryEvent, Reason::kOutOfMemory);
  }

  ErrorCode Reset(u16 position) {
    // In this mode the streams and their open handles survive and are merely emptied, whatever
    // `position` is.
    if (params().Has("clcpppipelinemode")) {
      for (auto& [key, stream] : streams_) stream->Rewind();
      return kOk;
    }
    for (auto at = streams_.begin(); at != streams_.end();) {
      const StreamImpl& stream = *at->value;
      // With streams written at positions 1, 2 and 3, a reset to 2 clears the last two and keeps
      // the first. A stream with an open handle stays regardless of its position.
      const bool clear = !stream.is_held() && stream.identity().writer_position >= position;
      KX_LOG(log(), kLogNotice, "%s stream %s %u", clear ? "Clear" : "Keep",
             stream.content_type().CStr(), stream.identity().version);
      // Removal destroys the stream, so the log line above has to come first. The iterator
      // continues from what the removal returns, as the old one is no longer usable.
      at = clear ? streams_.IteratorRemove(at) : ++at;
    }
    return kOk;
  }

 private:
  // The content type, which the stream owns, and the version.
  using StreamMapKey = std::pair<std::string_view, u16>;

  void ReadThreshold(std::string_view name, u32& threshold) const {
    // A parameter that is absent or 0 leaves the default in place.
    if (const u32 value = params().UIntOr(name, 0); value != 0) threshold = value;
  }

  // The newest version of those that were written before the position `limit`.
  StreamImpl* FindVersion(std::string_view type, u32 limit) {
    // Versions count from 0, so a type without version 0 is taken as absent.
    if (streams_.Find({type, 0}) == nullptr) return nullptr;
    StreamImpl* found = nullptr;
    for (auto at = streams_.LowerBound({type, 0}); at != streams_.end(); ++at) {
      // The versions of a type are neighbours in the map, and OpenWriter places each above the
      // version it follows, so the search can stop at the first one that is too late. With
      // versions 0, 1 and 2 written at 1, 3 and 5, a limit of 4 finds version 1.
      if (at->key.first != type || at->value->identity().writer_position >= limit) break;
      found = at->value.get();
    }
    return found;
  }

  ErrorCode OpenReader(u16 module_id, std::string_view type, SafeHandle& handle) {
    // The added 1 lets a reader find what was written at its own position, while OpenWriter passes
    // the bare position and so looks strictly upstream. The sum is wider than u16, so 65535 does
    // not wrap to 0.
    if (StreamImpl* stream = FindVersion(type, position_ + 1u)) {
      return stream->AddHandle(true, module_id, handle);
    }
    KX_LOG(log(), kLogNotice, "SYNTHSTREAM ObjOpen for read failed for %.*s %u, not found",
           KX_SV(type), position_);
    return kModule.Error(Reason::kNotFound);
  }

  ErrorCode OpenWriter(u16 module_id, std::string_view type, const IElem* element,
                       SynthStreamOpenMode mode, SafeHandle& handle) {
    const StreamImpl* upstream = FindVersion(type, position_);
    const u16 version = upstream != nullptr ? upstream->identity().version + 1 : 0;
    // Versions cannot be inserted between others. If version 0 was written at 1 and version 1 at
    // 3, a writer at 2 follows version 0, arrives at version 1 and is refused; so is a second
    // writer at 3.
    if (streams_.Find({type, version}) != nullptr) {
      log().OutPublic(StreamEvent::kVersionExists,
                      {"module", module_id, "contentType", type, "version", version});
      return kMapModule.Error(Reason::kAlreadyPresent);
    }

    // Until the map takes it over, the new stream belongs to this variable, so that an early
    // return destroys it together with its writer handle. The caller's handle is set at the very
    // end for the same reason.
    Owned<StreamImpl> created;
    KX_TRY(created.Create(heap(), rsrc(), StreamImpl::Identity{version, position_, module_id},
                          thresholds_, ElementFor(type, element)));
    StreamImpl& stream = *created;
    SafeHandle writer;
    KX_TRY(stream.Init(type));
    KX_TRY(stream.AddHandle(false, module_id, writer));
    // The key is a view of the stream's own copy of the type, so Init must have run. The caller's
    // text may be gone once this call returns.
    KX_TRY(streams_.Insert({stream.content_type(), version}, std::move(created)));

    if (mode == SynthStreamOpenMode::kWriteKeepAll) stream.KeepAll();
    // The order of the two tests matters: the flag is used up only by an input type, so the first
    // input stream opened for writing is logged and later ones are not.
    if (IsInputContentType(type) && std::exchange(log_next_input_, false)) stream.LogAsInput();
    handle = writer;
    return kOk;
  }

  BufferThresholds thresholds_;
  bool log_next_input_ = false;
  // Applies to the opens that follow; a stream remembers the position at which it was written.
  u16 position_ = 0;
  mrblmap<StreamMapKey, Owned<StreamImpl>> streams_{heap()};
};

// Unlike other components, this one passes the failure of a handle check on as it stands.
template <class C, class... Args>
ErrorCode CallChecked(ErrorCode (C::*member)(Args...), const char* name, LogScope::Lines lines,
                      SafeHandle handle, std::type_identity_t<Args>... args) {
  // The tag and size are checked before the cast, which would otherwise accept a handle of another
  // class. The argument types come from the member alone, so the arguments convert to them.
  KX_TRY(tts_kx_safeh_HandleCheck(handle, C::kTag, sizeof(C)));
  C& object = *FromHandle<C>(handle);
  LogScope scope(object.log(), name, lines);
  return scope.End((object.*member)(args...));
}

template <auto Member, component_detail::OperationName Name, class... Args>
ErrorCode Operation(SafeHandle handle, Args... args) {
  return CallChecked(Member, Name.text, kOperationLines, handle, args...);
}

ErrorCode StreamOpen(SafeHandle service, u16 module_id, std::string_view content_type,
                     const IElem* element, SynthStreamOpenMode mode, SafeHandle& stream) {
  // There is no begin line here because the member writes its own, with the arguments.
  return CallChecked(&SynthStreamObject::StreamOpen, "StreamOpen", {nullptr, kOperationLines.end},
                     service, module_id, content_type, element, mode, stream);
}

ErrorCode Read(SafeHandle stream, std::span<u8> buffer, u32& read) {
  // The end line is left out here and written below instead, where the number of bytes is known.
  const ErrorCode result = CallChecked(&SynthStreamHandle::Read, "Read",
                                       {kOperationLines.begin, nullptr}, stream, buffer, read);
  if (const auto* handle = FromHandle<SynthStreamHandle>(stream)) {
    KX_LOG(handle->log(), kLogCalls, "SYNTHSTREAM Read : End (%x, %u bytes)", result.value(), read);
  }
  return result;
}

constexpr auto kCommonSlots = MakeObjectInterface<SynthStreamObject, ISynthStream>();

constexpr ISynthStream kSynthStreamTable = [] {
  ISynthStream table = kCommonSlots;
  table.ObjOpen = [](SafeHandle class_handle, SafeHandle rsrc, SafeHandle* service) {
    // The pointer is checked before the common slot gets it, so a null one has its own error code.
    if (service == nullptr) return kSynthStreamModule.Error(Reason::kNullArgument);
    return kCommonSlots.ObjOpen(class_handle, rsrc, service);
  };
  table.ObjClose = [](SafeHandle service) {
    KX_TRY(tts_kx_safeh_HandleCheck(service, SynthStreamObject::kTag, sizeof(SynthStreamObject)));
    return kCommonSlots.ObjClose(service);
  };
// A member must have the same name as its slot, and that name also appears in the log. The slot's
// type determines the argument types of Operation.
#define KX_BIND(Class, name) table.name = Operation<&Class::name, #name>
  KX_BIND(SynthStreamObject, SetPipelinePos);
  KX_BIND(SynthStreamObject, Reset);
  KX_BIND(SynthStreamHandle, StreamClose);
  KX_BIND(SynthStreamHandle, ReadDirectStart);
  KX_BIND(SynthStreamHandle, ReadDirectEnd);
  KX_BIND(SynthStreamHandle, Write);
  KX_BIND(SynthStreamHandle, WriteDirectStart);
  KX_BIND(SynthStreamHandle, WriteDirectEnd);
  KX_BIND(SynthStreamHandle, WriteCopy);
  KX_BIND(SynthStreamHandle, GetPosition);
  KX_BIND(SynthStreamHandle, GetRemaining);
  KX_BIND(SynthStreamHandle, SetRulRes);
  KX_BIND(SynthStreamHandle, SetHandleOwner);
#undef KX_BIND
  // These two are set by hand because their log lines differ from the common ones.
  table.StreamOpen = StreamOpen;
  table.Read = Read;
  table.GetMarkerTIElem = [] { return &IElemMarkerT; };
  table.GetIntMarkerTIElem = [] { return &IElemIntMarkerT; };
  return table;
}();

}  // namespace

ErrorCode tts_kx_synthstream_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<SynthStreamObject>(kSynthStreamTable, version, table);
}

}  // namespace kx
