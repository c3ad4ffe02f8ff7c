/*
 * Gathers the parallel input layers into one block of phonemes and connects the output to its
 * sink. Read only peeks, and FinishBlock consumes, so the input stays in place while the block is
 * spoken. The two must therefore alternate, after ObjOpen and then Open for the request.
 */
#include "be/synth/support/unit_streams.h"

#include "common/dsp/synth_module.h"

namespace kx::synth {

ErrorCode UnitStreams::ObjOpen(const ResourceBundle& rsrc) {
  KX_TRY(opener_.ObjOpen(rsrc));
  return sink_.Open(rsrc, kSynthOutputSinkObjectName);
}

ErrorCode UnitStreams::Open(SafeHandle streams, u32 sample_rate, Pitch pitch) {
  audio_type_ = AudioContentType(sample_rate);
  opener_.InitStreamOpener();
  opener_.RegisterInStream(symbols_, kUsPhonemesContentType);
  opener_.RegisterInStream(unit_ids_, kUsIdsContentType);
  if (pitch == Pitch::kRead) opener_.RegisterInStream(pitch_, kTargF0ContentType);
  opener_.RegisterInStream(marker_counts_, kUsMarkersContentType);
  opener_.RegisterInStream(plosive_classes_, kUsPlosivesContentType);
  opener_.RegisterInStream(pauses_, kUsDursContentType);
  opener_.RegisterInStream(markers_in_);
  opener_.RegisterOutStream(markers_out);
  opener_.RegisterOutStream(audio_out, audio_type_);
  return opener_.OpenStreams(streams);
}

ErrorCode UnitStreams::Read(PhonemeBlock& block) {
  block.phonemes.Clear();
  if (!symbols_.empty()) {
    KX_TRY(ReadPhonemes(block));
    // Markers beyond those that the phonemes count are not taken and wait for the next block.
    return block.MergeMarkers(markers_in_.Peek(), markers_taken_);
  }
  block.markers.Clear();
  markers_taken_ = markers_in_.remaining();
  return block.markers.Append(markers_in_.Peek());
}

ErrorCode UnitStreams::ReadPhonemes(PhonemeBlock& block) const {
  constexpr ErrorCode kMismatch = kSynthModule.Error(Reason::kBadArgument);
  const std::string_view framed = symbols_.Peek();
  // The first byte is the state of the block and the last a zero, with one symbol per phoneme
  // between them. Five bytes thus mean three phonemes, which need six unit ids and three entries
  // in each single layer.
  if (framed.size() < 2 || framed.back() != '\0') return kMismatch;
  const std::string_view symbols = framed.substr(1, framed.size() - 2);
  const size_t count = symbols.size();
  const auto ids = unit_ids_.Peek();
  const auto pitch = pitch_.Peek();
  const auto marker_counts = marker_counts_.Peek();
  const auto classes = plosive_classes_.Peek();
  const auto pauses = pauses_.Peek();
  const auto one_each = [count](auto layer) { return layer.size() == count; };
  // The pitch layer is checked only when it was registered and opened; otherwise its length says
  // nothing.
  if (ids.size() != 2 * count || (pitch_.is_open() && pitch.size() != 2 * count) ||
      !one_each(marker_counts) || !one_each(classes) || !one_each(pauses)) {
    return kMismatch;
  }

  block.state = u8(framed.front());
  KX_TRY(block.phonemes.Resize(count));
  for (size_t i = 0; i < count; ++i) {
    Phoneme& phoneme = block.phonemes[i];
    phoneme.symbol = symbols[i];
    phoneme.plosive_class = classes[i];
    phoneme.pause_ms = pauses[i];
    // Ids lie in pairs, first half before second: phoneme 1 takes entries 2 and 3.
    phoneme.unit_ids = {ids[2 * i], ids[2 * i + 1]};
    if (!pitch.empty()) phoneme.pitch = {pitch[2 * i], pitch[2 * i + 1]};
    // Only the count is known here; MergeMarkers works out where the range starts and raises the
    // count for markers it adds.
    phoneme.markers.count = marker_counts[i];
  }
  return kOk;
}

ErrorCode UnitStreams::FinishBlock() {
  // The count is reset as it is used, so another call without a Read consumes no further markers.
  KX_TRY(markers_in_.Consume(std::exchange(markers_taken_, 0)));
  // No symbols waiting need not mean the end: the output closes only once the symbol stream has
  // ended.
  if (symbols_.empty()) return symbols_.ended() ? opener_.CloseOutStreamsOnly() : kOk;
  // All layers are consumed together, or the next block would pair symbols with entries of this
  // one.
  KX_TRY(symbols_.ConsumeAll());
  KX_TRY(unit_ids_.ConsumeAll());
  KX_TRY(pitch_.ConsumeAll());
  KX_TRY(marker_counts_.ConsumeAll());
  KX_TRY(plosive_classes_.ConsumeAll());
  return pauses_.ConsumeAll();
}

ErrorCode UnitStreams::ProcessResults(SinkMode mode, u32& next_size) {
  BlockSizes sizes;
  const ErrorCode result = sink_.Call(&ISynthOutputSink::ProcessResults, mode, sizes);
  next_size = result.ok() ? sizes.samples : 0;
  return result;
}

}  // namespace kx::synth
