// Turns a block of phonemes into what the WSOLA joiner plays: units, each a run of half-phones that
// lie back to back in the recording, and how each is joined to the one before.
#pragma once

#include "be/synth/support/overlap.h"
#include "be/synth/support/phoneme_block.h"
#include "be/synth/units/voice_parts.h"

namespace kx::synth {

// A block is spoken from the middle of its first phoneme to the middle of its last.
class HalfPhone {
 public:
  static size_t CountIn(const PhonemeBlock& block) {
    return block.phonemes.size() < 2 ? 0 : 2 * block.phonemes.size() - 2;
  }

  HalfPhone(const PhonemeBlock& block, size_t index)
      : phoneme_(block.phonemes[(index + 1) / 2]), index_(index) {}

  const Phoneme& phoneme() const { return phoneme_; }
  bool is_first_half() const { return index_ % 2 == 1; }
  // Whether it is the first that is heard of its phoneme.
  bool opens_phoneme() const { return is_first_half() || index_ == 0; }
  u32 unit_id() const { return phoneme_.unit_ids[is_first_half() ? 0 : 1]; }
  PitchRatios pitch() const { return phoneme_.pitch[is_first_half() ? 0 : 1]; }
  MarkerRange markers() const { return opens_phoneme() ? phoneme_.markers : MarkerRange{}; }

 private:
  const Phoneme& phoneme_;
  size_t index_;
};

// Times are tenths of a millisecond, and pauses milliseconds, until all become samples.
struct SynthUnit {
  const VoicePart* part = nullptr;
  i64 start = 0;
  i64 length = 0;
  i64 pause = 0;  // before the unit
  u32 first_subunit = 0;
  u32 subunit_count = 0;
  JoinKind join = JoinKind::kMatch;
  TailKind tail = TailKind::kMatch;
};

// A half-phone.
struct SynthSubunit {
  i64 duration = 0;
  i64 position = 0;     // in the output; the joiner sets it
  MarkerRange markers;  // none once they are placed
};

class SynthUnits {
 public:
  explicit SynthUnits(Heap heap) : units_(heap), subunits_(heap) {}

  // Forgets the rest of a pause that was to open the next block.
  void Reset() { carried_pause_ms_ = 0; }
  // The block has at least two phonemes. One that goes on from another gets that one's pause.
  ErrorCode Build(PhonemeBlock& block, const VoiceParts& voice, u32 sample_rate);

  std::span<const SynthUnit> units() const { return units_; }
  std::span<SynthSubunit> SubunitsOf(const SynthUnit& unit) {
    return subunits_.span().subspan(unit.first_subunit, unit.subunit_count);
  }
  // Samples of the pause that ends the sentence.
  i64 trailing_pause() const { return trailing_pause_; }

 private:
  ErrorCode Group(const PhonemeBlock& block, const VoiceParts& voice);
  ErrorCode FillUnit(const HalfPhone& half, const VoicePart* part, u32 start);
  void SplitFinalPause(const PhonemeBlock& block);
  void JoinOuterSilences(const PhonemeBlock& block);
  void ShortenInnerSilences();
  void PrepareBlockBorders(const PhonemeBlock& block);
  void ConvertToSamples(u32 sample_rate);
  void RemoveEmptyUnits();

  Vector<SynthUnit> units_;
  Vector<SynthSubunit> subunits_;
  i64 trailing_pause_ = 0;
  u16 carried_pause_ms_ = 0;
};

}  // namespace kx::synth
