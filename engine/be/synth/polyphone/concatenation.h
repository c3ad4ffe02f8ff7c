// Joins the units of a polyphone voice. A unit is decoded once, in three pieces: its head, which is
// joined to the tail that the unit before kept back, its middle, and its own tail.
#pragma once

#include "be/synth/polyphone/phrase_output.h"
#include "be/synth/polyphone/polyphone_decoder.h"

namespace kx::synth {

// The lag, up to one overlap, at which `head` continues `tail` best.
size_t FindBestMatch(const Piece& tail, const Piece& head);

class Concatenation {
 public:
  explicit Concatenation(const ResourceBundle& rsrc)
      : rsrc_(rsrc), font_(rsrc), list_(rsrc), output_(rsrc) {}

  // Every failure but want of memory is kFailure.
  ErrorCode Open(std::string_view broker_string);
  const PolyphoneFont& font() const { return font_; }

  // Forgets what one phrase leaves for the next.
  void Reset();
  // Writes a block with phonemes, and behind a sentence the wait period.
  ErrorCode Process(PhonemeBlock& block, ClientBuffer& out);

 private:
  const PolyUnitRecord& unit() const { return list_.units()[index_]; }
  PhraseOutput::Subunits subunits() { return list_.SubunitsOf(unit()); }

  ErrorCode ProcessUnits(const PhonemeBlock& block, const ClientBuffer& out);
  ErrorCode Concatenate(bool is_last);
  ErrorCode StartSegment();
  ErrorCode Match(bool is_last);
  ErrorCode Plosive();
  ErrorCode Silence();
  ErrorCode Middle();

  ErrorCode Decode(Piece& piece, size_t wanted);
  ErrorCode EndPreviousUnit(size_t samples);
  void UpdateSubunits(i64 shift, bool is_last);

  const ResourceBundle& rsrc_;
  PolyphoneFont font_;
  PolyphoneDecoder decoder_{font_};
  UnitList list_;
  PhraseOutput output_;
  Piece tail_;  // of the previous unit, also across phrases
  Piece head_;

  size_t index_ = 0;
  // These count samples from where the unit's decoding starts.
  i64 pre_roll_ = 0;
  i64 available_ = 0;
  i64 read_position_ = 0;
  std::span<const i16> staged_;  // of head_: decoded, but not read
};

}  // namespace kx::synth
