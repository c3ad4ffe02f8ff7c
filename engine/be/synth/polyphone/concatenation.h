// Joins the units of a polyphone voice: with Q30 windows, a match measure that weighs the head's
// loudness, silence on either side of a pause, and output through the phrase's time-scaler.
#pragma once

#include "be/synth/polyphone/phrase_output.h"
#include "be/synth/polyphone/polyphone_decoder.h"
#include "be/synth/support/splicer.h"

namespace kx::synth {

// The lag, up to one overlap, at which `head` continues `tail` best.
size_t FindBestMatch(const Piece& tail, const Piece& head);

class Concatenation : Splicer<Concatenation> {
 public:
  explicit Concatenation(const ResourceBundle& rsrc);

  // Every failure but want of memory is kFailure.
  ErrorCode Open(std::string_view broker_string);
  const PolyphoneFont& font() const { return font_; }

  // Forgets what one phrase leaves for the next.
  void Reset();
  // Writes a block with phonemes, and behind a sentence the wait period.
  ErrorCode Process(PhonemeBlock& block, ClientBuffer& out);

 private:
  friend Splicer;

  const PolyUnitRecord& unit() const { return list_.units()[index_]; }
  PhraseOutput::Subunits subunits() { return list_.SubunitsOf(unit()); }

  ErrorCode ProcessUnits(const PhonemeBlock& block, const ClientBuffer& out);
  ErrorCode Concatenate(bool is_last);
  ErrorCode StartSegment();

  i16 Weigh(i16 sample, size_t window_index) const;
  size_t FindBestLag() const { return FindBestMatch(tail_, head_); }

  ErrorCode DecodeMore(std::span<i16> out) { return decoder_.Read(out); }
  void UpdateSubunits(i64 shift);
  void MoveSubunits(i64 shift, bool ends_phrase);
  ErrorCode EndPreviousUnit(size_t samples, size_t marker_offset);
  ErrorCode Write(std::span<i16> samples) { return output_.Write(samples, subunits()); }
  ErrorCode WriteMiddle(i64 count);
  ErrorCode InsertSilence(i64 count) { return output_.InsertSilence(count, subunits()); }

  const ResourceBundle& rsrc_;
  PolyphoneFont font_;
  PolyphoneDecoder decoder_{font_};
  UnitList list_;
  PhraseOutput output_;

  size_t index_ = 0;
  bool is_last_ = false;  // the unit is the last of the phrase
};

}  // namespace kx::synth
