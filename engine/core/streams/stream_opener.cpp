/*
 * Keeps a table of streams that a stage registers once, and opens or closes them in one pass in
 * the order of registration. Opening stops at the first required stream that fails and closes the
 * rest again, while closing goes on past failures.
 */
#include "core/streams/stream_opener.h"

#include "common/base/numbers.h"

namespace kx {
namespace {

enum class Event { kInputNotOpened = 65000, kOutputNotOpened = 65001 };

}  // namespace

size_t StreamOpener::RegisterStream(Stream& stream, std::string_view content_type,
                                    SynthStreamOpenMode mode, StreamNeed need,
                                    const IElem* element) {
  // The count rises past the limit, so a result above kMaxStreams tells the caller that the entry
  // was not stored: the eleventh registration returns 11.
  if (count_ < kMaxStreams) entries_[count_] = {&stream, content_type, mode, need, element};
  return ++count_;
}

ErrorCode StreamOpener::OpenStreams(SafeHandle streams) {
  for (const Entry& entry : entries()) {
    const ErrorCode opened =
        entry.stream->OpenAs(Site(streams), entry.content_type, entry.mode, entry.element);
    if (opened.ok()) continue;
    // Going on without a stream that is there would lose its data.
    if (entry.need == StreamNeed::kOptional && !opened.Is(Reason::kOutOfMemory)) {
      KX_LOG(log_, kLogNotice, "Cannot open %s stream of type %.*s", entry.direction(),
             KX_SV(entry.content_type));
      continue;
    }
    log_.OutPublic(entry.is_input() ? Event::kInputNotOpened : Event::kOutputNotOpened,
                   {"contentType", entry.content_type});
    // This also runs over entries that were not reached yet. Its own failures are dropped so that
    // the caller sees why opening failed.
    CloseStreams().Ignore();
    return opened;
  }
  return kOk;
}

ErrorCode StreamOpener::Close(bool inputs_too) {
  ErrorCode result;
  for (const Entry& entry : entries()) {
    if (entry.is_input() && !inputs_too) continue;
    const ErrorCode closed = entry.stream->Close();
    if (closed.failed()) {
      KX_LOG(log_, kLogNotice, "Cannot close %s stream of type %.*s", entry.direction(),
             KX_SV(entry.content_type));
    }
    result.KeepFirstFailure(closed);
  }
  return result;
}

TextStreams::TextStreams(const Log& log) : StreamOpener(log) {
  RegisterInStream(text_in);
  RegisterInStream(markers_in);
  RegisterOutStream(text_out);
  RegisterOutStream(markers_out);
}

ErrorCode TextStreams::ProcessWithoutText(ProcessResult& result) {
  const bool ended = markers_in.ended();
  // With markers waiting or the input ended the result is RESULTS_FULL, and it is set even if the
  // copy then fails. The inputs stay open at the end; only the outputs are closed.
  result = ended || !markers_in.empty() ? RESULTS_FULL : RESULTS_NONE_NEED_MORE_INPUT;
  KX_TRY(markers_out.CopyFrom(markers_in));
  return ended ? CloseOutStreamsOnly() : kOk;
}

size_t tts_kx_synstrmaux_BuildAudioContentType(std::string_view prefix, u32 rate,
                                               std::span<char> buffer) {
  const NumberText digits = tts_kx_QZ_utoa(rate);
  const size_t written = CopyCut(prefix, buffer).size();
  CopyCut(digits, buffer.subspan(written));
  // The length is that of the uncut text, so a caller can detect a cut by comparing it with the
  // buffer: "audio/L16;rate=" and 22050 give 15 + 5 = 20.
  return prefix.size() + digits.size();
}

}  // namespace kx
