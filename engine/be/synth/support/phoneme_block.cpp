#include "be/synth/support/phoneme_block.h"

namespace kx::synth {
namespace {

bool StartsPause(const MarkerT& marker) {
  return (marker.type == MARKER_INSERT_PAUSE && marker.value() != 0) ||
         (marker.type == MARKER_PHONEME && marker.value() == Phoneme::kSilence);
}

}  // namespace

u32 MarkerRange::EndWithin(size_t total, const Log& log) const {
  if (count > 0 && end() > total) {
    log.OutPublic(SynthEvent::kMarkersMissing,
                  {"index", first, "count", count, "total", u32(total)});
  }
  return std::min(end(), u32(total));
}

ErrorCode PhonemeBlock::MergeMarkers(std::span<const MarkerT> input, size_t& taken) {
  markers.Clear();
  taken = 0;
  bool follows_pause = false;
  for (Phoneme& phoneme : phonemes) {
    u32& count = phoneme.markers.count;
    const auto own = input.subspan(taken, std::min<size_t>(count, input.size() - taken));
    taken += own.size();
    if (std::exchange(follows_pause, std::ranges::any_of(own, StartsPause))) {
      KX_TRY(markers.Add({.type = MARKER_INSERT_PAUSE}));
      ++count;
    }
    KX_TRY(markers.Append(own));
    // The first phoneme of a later block has been announced as the last of the block before.
    if (&phoneme != phonemes.begin() || starts_sentence()) {
      KX_TRY(markers.Add({.type = MARKER_PHONEME, .arg = u32{u8(phoneme.symbol)}}));
      ++count;
    }
  }
  MoveOpeningMarkers();
  u32 first = 0;
  for (Phoneme& phoneme : phonemes) {
    phoneme.markers.first = first;
    first = phoneme.markers.end();
  }
  return kOk;
}

// An opening silence without markers takes the sync marker of the phoneme behind it, or all of its
// markers when that ends the block.
void PhonemeBlock::MoveOpeningMarkers() {
  if (phonemes.size() < 2 || !phonemes[0].is_silence() || phonemes[0].markers.count != 0) return;
  u32& opening = phonemes[0].markers.count;
  u32& second = phonemes[1].markers.count;
  if (phonemes.size() == 2) return std::swap(opening, second);

  const auto candidates = markers.span().first(std::min<size_t>(second, markers.size()));
  const auto sync = std::ranges::find(candidates, MARKER_SYNC, &MarkerT::type);
  if (sync == candidates.end()) return;
  std::swap(candidates.front(), *sync);
  ++opening;
  --second;
}

}  // namespace kx::synth
