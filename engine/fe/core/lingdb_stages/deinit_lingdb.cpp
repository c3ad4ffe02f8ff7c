// The stage "fe/fe_deinitlingdb": each call writes the sentence of the linguistic database to three
// streams, as text, markers and phonemes, and clears the database.
#include <cstring>

#include "common/runtime/component.h"
#include "common/sentence/text_edit.h"
#include "core/streams/stream_opener.h"
#include "fe/core/depes_client/rule_engine.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/core/lingdb_stages/phoneme_string.h"

namespace kx {
namespace {

enum class Event { kOutOfMemory = 31000 };

constexpr char kNoText[] = "##";

// The NUL is written too and marks where a sentence ends in the stream, so "##" takes three bytes.
ErrorCode WriteWithTerminator(TextWriter& stream, const char* text) {
  return stream.Write({text, std::strlen(text) + 1});
}

// Process wraps the database handle in a Sentence, and Write chooses what goes to each stream.
// phonemes_ is a buffer used again for each sentence; the builders clear it before they fill it.
class Deinitlingdb : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_DEINITLINGDB", "5.0", 154};
  static constexpr u32 kTag = 62337;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Deinitlingdb(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen();
  ErrorCode ObjReopen() { return kOk; }
  ErrorCode ProcessStart(SafeHandle streams) { return streams_.OpenStreams(streams); }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return streams_.CloseStreams(); }

 private:
  ErrorCode Write(const Sentence& sentence);
  ErrorCode WriteSentence(const Sentence& sentence);
  ErrorCode WriteMarkersOnly(std::span<const MarkerT> markers);
  ErrorCode CarryOverGrowth(i64 growth) const;

  SharedObject<iLingDB> lingdb_;
  RuleEngine rules_;
  StreamOpener streams_{log()};
  TextWriter text_out_;
  MarkerWriter markers_out_;
  TextWriter phonemes_out_;
  bool use_word_orthography_ = false;
  mrblstring phonemes_{heap()};
};

ErrorCode Deinitlingdb::ObjOpen() {
  KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
  KX_TRY(streams_.ObjOpen(rsrc()));
  KX_TRY(rules_.Open(rsrc()));
  streams_.RegisterOutStream(text_out_, kDepesTextContentType);
  streams_.RegisterOutStream(markers_out_);
  streams_.RegisterOutStream(phonemes_out_, kPhonemeContentType);
  // Only the value 1 turns this on; a missing parameter counts as 0.
  use_word_orthography_ = params().UIntOr("usewordorthography", 0) == 1;
  return kOk;
}

ErrorCode Deinitlingdb::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  // Without an open text stream nothing is written, and the database is not cleared either.
  if (!text_out_.is_open()) return kOk;
  const Sentence sentence(*lingdb_.table(), lingdb);
  ErrorCode code = Write(sentence);
  // The end of the stream must be asked for before Clear. Closing and clearing happen even after a
  // failed write, and the first failure is the one returned.
  if (sentence.IsEndOfStream()) code.KeepFirstFailure(streams_.CloseOutStreamsOnly());
  code.KeepFirstFailure(sentence.Clear());
  return code;
}

// There are three cases after the repair. A sentence without the text field gives its markers and
// pauses, one with an empty text gives only "##", and any other gives all three outputs.
ErrorCode Deinitlingdb::Write(const Sentence& sentence) {
  KX_TRY(sentence.CheckConsistency(
      kCheckProminenceByStress | kCheckSpuriousStress | kCheckMissingStress, kRepairAll));
  KX_TRY(sentence.Require(LD_SE_EOS));
  if (!sentence.Has(LD_SE_TEXT)) return WriteMarkersOnly(sentence.Markers());
  return sentence.Text().empty() ? WriteWithTerminator(text_out_, kNoText)
                                 : WriteSentence(sentence);
}

ErrorCode Deinitlingdb::WriteSentence(const Sentence& sentence) {
  KX_TRY(WriteWithTerminator(text_out_, sentence.CStr(LD_SE_TEXT)));
  KX_TRY(BuildPhonemeString(sentence, use_word_orthography_, phonemes_));
  KX_TRY(WriteWithTerminator(phonemes_out_, phonemes_.CStr()));

  const std::span<MarkerT> markers = sentence.Markers();
  // The difference is signed because the phonemes may be shorter than the text: 12 bytes of text
  // and 7 of phonemes give -5, where unsigned sizes would wrap.
  const i64 growth = i64(phonemes_.size()) - i64(sentence.Text().size());
  // BuildPhonemeString has already moved the markers to phoneme positions in place, so they can be
  // written only after it.
  GrowFirstMarker(markers, growth);
  KX_TRY(CarryOverGrowth(growth));
  return markers_out_.Write(markers);
}

// The markers of later sentences lie behind all that this one has grown by.
ErrorCode Deinitlingdb::CarryOverGrowth(i64 growth) const {
  u32 running = 0;
  // The running count must be read before it is set back to 0 for the next sentence. With 3
  // running and a growth of 4, the finished count rises by 7.
  KX_TRY(rules_.GetInsertedBytes(InsertedBytes::kRunning, running));
  KX_TRY(rules_.AddInsertedBytes(InsertedBytes::kFinished, running + growth));
  return rules_.SetInsertedBytes(InsertedBytes::kRunning, 0);
}

ErrorCode Deinitlingdb::WriteMarkersOnly(std::span<const MarkerT> markers) {
  KX_TRY(markers_out_.Write(markers));
  KX_TRY(WriteWithTerminator(text_out_, kNoText));
  KX_TRY(BuildPauseString(markers, phonemes_));
  // Markers without a pause leave the string empty, and then the phoneme stream gets nothing,
  // though the text stream has had its "##".
  return phonemes_.empty() ? kOk : WriteWithTerminator(phonemes_out_, phonemes_.CStr());
}

constexpr ComponentInterface IFeDeinitlingdb = MakeStageInterface<Deinitlingdb>();

}  // namespace

ErrorCode tts_kx_fe_deinitlingdb_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Deinitlingdb>(IFeDeinitlingdb, version, table);
}

}  // namespace kx
