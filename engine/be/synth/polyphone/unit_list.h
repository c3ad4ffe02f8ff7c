// Turns a phrase into what the concatenation plays: units, each a run of half-phones of one
// polyphone, and for each phoneme where it starts in them. Times are samples.
#pragma once

#include "be/synth/polyphone/polyphone_font.h"
#include "be/synth/support/overlap.h"

namespace kx::synth {

// Milliseconds as samples at 22050 Hz. Unlike the clock of unit fonts it rounds 220.5 up.
i64 tts_kx_convertFromMsecToTp(i32 ms);

struct PolyUnitRecord {
  ChunkExtent coded;
  i64 start = 0;  // from the polyphone's head
  i64 length = 0;
  i64 silence = 0;  // before the unit
  u32 first_subunit = 0;
  u32 subunit_count = 0;
  JoinKind join = JoinKind::kMatch;
  TailKind tail = TailKind::kMatch;
};

// A phoneme.
struct PolySubUnitRecord {
  i64 start = 0;        // in its unit; the concatenation moves it into the phrase
  MarkerRange markers;  // none once they are placed
};

class UnitList {
 public:
  explicit UnitList(const ResourceBundle& rsrc)
      : log_(rsrc, kSynthModule), units_(rsrc.heap), subunits_(rsrc.heap) {}

  // For a block with phonemes.
  ErrorCode Build(PhonemeBlock& block, PolyphoneFont& font);

  std::span<const PolyUnitRecord> units() const { return units_; }
  std::span<PolySubUnitRecord> SubunitsOf(const PolyUnitRecord& unit) {
    return subunits_.span().subspan(unit.first_subunit, unit.subunit_count);
  }

 private:
  ErrorCode AddHalf(const PhonemeBlock& block, size_t index, const DemiUnit& recorded);
  void RemoveEmptyUnits();

  Log log_;
  Vector<PolyUnitRecord> units_;
  Vector<PolySubUnitRecord> subunits_;
  bool last_half_was_cut_ = false;
};

}  // namespace kx::synth
