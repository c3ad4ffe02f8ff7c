// The stage that identifies languages. With the scope "none" it opens no streams, and later stages
// read past it.
#include "common/runtime/component.h"
#include "fe/multilingual/lid/chunk_marker.h"
#include "fe/multilingual/lid/stages.h"

namespace kx {
namespace {

using namespace lid;

class LidObject : public Component {
 public:
  static constexpr ModuleInfo kModule = lid::kModule;
  static constexpr u32 kTag = 62400;
  static constexpr Event kOutOfMemoryEvent = Event::kSetUpFailed;

  explicit LidObject(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(streams_.ObjOpen(rsrc()));
    KX_TRY(dictionaries_.Open(rsrc()));
    voices_.Open(rsrc());
    // Reading the settings comes last, since they refer to the dictionaries and voices opened
    // before.
    return ObjReopen();
  }

  ErrorCode ObjReopen() { return settings_.Read(); }

  ErrorCode ProcessStart(SafeHandle streams) {
    // This runs even with the scope `none`, where the streams then stay closed and Process returns
    // at once.
    KX_TRY(marker_.StartRequest());
    if (settings_.scope == Scope::kNone) return kOk;
    if (!settings_.has_languages()) return log().Fail(Event::kNoLanguages, Reason::kOpenFailed);
    return streams_.OpenStreams(streams);
  }

  ErrorCode Process(SafeHandle, ProcessResult& result) {
    result = RESULTS_FULL;
    if (!streams_.text_in.is_open()) return kOk;
    const Chunk chunk(streams_);
    const bool ended = streams_.markers_in.ended();
    if (chunk.text.empty() && chunk.markers.empty()) return streams_.ProcessWithoutText(result);

    // MarkBlank reads the first marker without a check; the test above has made sure that there is
    // one.
    KX_TRY(chunk.text.empty() ? marker_.MarkBlank(chunk.markers, !ended) : marker_.MarkText(chunk));
    // The markers are written before the input is consumed, because they may point to its text.
    KX_TRY(streams_.markers_out.Write(marker_.markers()));
    KX_TRY(streams_.text_out.CopyFrom(streams_.text_in));
    KX_TRY(streams_.markers_in.Consume(chunk.markers.size()));
    // Markers without text at the end of the input close the output here; a chunk with text leaves
    // it open.
    return chunk.text.empty() && ended ? streams_.CloseOutStreamsOnly() : kOk;
  }

  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

 private:
  TextStreams streams_{log()};
  Dictionaries dictionaries_;
  VoiceFinder voices_;
  Settings settings_{rsrc(), log(), dictionaries_, voices_};
  // The marker keeps a reference to the settings, so what ObjReopen reads reaches it without
  // further steps.
  ChunkMarker marker_{rsrc(), log(), settings_, dictionaries_, voices_};
};

constexpr ComponentInterface IFeLid = MakeStageInterface<LidObject>();

}  // namespace

ErrorCode tts_kx_fe_lid_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<LidObject>(IFeLid, version, table);
}

}  // namespace kx
