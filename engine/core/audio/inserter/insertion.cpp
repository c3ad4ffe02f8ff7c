/*
 * Reads fetched audio through the fetcher's stream, applies volume and writes it to the output,
 * time-scaled or directly. Begin must come first, then InsertAudio is called until is_running() is
 * false. The stream handle alone decides whether an insertion runs, while remaining_ counts the
 * samples still to read; when it reaches zero, InsertAudio closes the stream.
 */
#include "core/audio/inserter/insertion.h"

#include "common/dsp/volume.h"

namespace kx {

ErrorCode Insertion::ObjOpen(u32 sample_rate) {
  constexpr size_t kBufferSamples = 1024;
  KX_TRY(scaler_.Create(sample_rate));
  KX_TRY(scaled_.Resize(kBufferSamples));
  return samples_.Reserve(kBufferSamples);
}

ErrorCode Insertion::Begin(ObjectRef<ITFAudioUri> fetcher, std::string_view name,
                           bool time_scaled) {
  fetcher_ = fetcher;
  time_scaled_ = time_scaled;
  scaler_.Initialise();
  ErrorCode result = OpenStream(name);
  // Only a name unknown as a key is fetched as a URI; the second open then uses the key that Fetch
  // gave.
  if (result.Is(Reason::kNotFound)) {
    std::string_view key;
    result = fetcher_.Call(&ITFAudioUri::Fetch, name, "", kNullHandle, key);
    if (result.ok()) result = OpenStream(key);
  }
  if (result.ok()) return kOk;
  log_.OutPublic(InserterEvent::kCannotFetch);
  // Audio that cannot be had is left out, and the speech goes on without it. Only a want of
  // memory fails the request.
  return result.Is(Reason::kOutOfMemory) ? result : kOk;
}

ErrorCode Insertion::OpenStream(std::string_view key) {
  return fetcher_.Call(&ITFAudioUri::FetchStreamOpen, key, uri_, remaining_, stream_);
}

ErrorCode Insertion::InsertAudio(const Block& block) {
  if (remaining_ > 0) KX_TRY(time_scaled_ ? InsertTimeScaled(block) : InsertDirectly(block));
  return remaining_ == 0 ? InsertAudioEnd() : kOk;
}

ErrorCode Insertion::InsertAudioEnd() {
  // May be called again at any time: the handle is null before the close is attempted, so even a
  // failed close leaves nothing running.
  if (!is_running()) return kOk;
  uri_ = {};
  remaining_ = 0;
  return fetcher_.table()->FetchStreamClose(std::exchange(stream_, kNullHandle), true);
}

// Cuts `samples` to what was read. Audio that runs dry before its announced length has ended.
ErrorCode Insertion::Read(std::span<i16>& samples, u32 volume) {
  u32 count = 0;
  KX_TRY(fetcher_.table()->FetchStreamRead(stream_, samples, count));
  samples = samples.first(std::min<size_t>(count, samples.size()));
  // Callers ask for at most remaining_ samples, so the subtraction cannot wrap.
  remaining_ = samples.empty() ? 0 : remaining_ - u32(samples.size());
  tts_kx_vol_ScaleToLevel(samples, volume);
  return kOk;
}

ErrorCode Insertion::InsertTimeScaled(const Block& block) {
  const auto write = [&](std::span<const i16> scaled) { return ReportWrite(out_.Write(scaled)); };
  KX_TRY(samples_.Resize(std::min(block.size, remaining_)));
  for (size_t wanted = samples_.size(); wanted > 0 && remaining_ > 0;) {
    std::span<i16> piece = samples_.span().first(wanted);
    KX_TRY(Read(piece, block.volume));
    wanted -= piece.size();
    u32 written = 0;
    // Reading comes first because it may set remaining_ to zero; even an empty last piece then
    // reaches the scaler with is_last, so that it can give up the samples it holds back.
    KX_TRY(scaler_.rateChange_bet4_approach(
        {.samples = piece, .rate = i32(block.rate), .is_last = remaining_ == 0}, scaled_.span(),
        written, write));
  }
  return kOk;
}

ErrorCode Insertion::InsertDirectly(const Block& block) {
  std::span<i16> room;
  KX_TRY(ReportWrite(out_.Reserve(std::min(block.size, remaining_), room)));
  if (const ErrorCode read = Read(room, block.volume); read.failed()) {
    // Gives the reserved room back unused; the read's failure is the one to return.
    out_.Commit(0).Ignore();
    return read;
  }
  KX_LOG(log_, kLogNotice, "Insert %u audio samples for %.*s", u32(room.size()), KX_SV(uri_));
  return ReportWrite(out_.Commit(room.size()));
}

ErrorCode Insertion::ReportWrite(ErrorCode code) const {
  return log_.Report(code, InserterEvent::kCannotWriteAudio, {"uri", uri_, "qzError", code});
}

}  // namespace kx
