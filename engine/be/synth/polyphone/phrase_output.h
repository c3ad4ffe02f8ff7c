// Gives the joined samples of a phrase their volume and rate, and its markers their places.
#pragma once

#include "be/synth/output/client_buffer.h"
#include "be/synth/polyphone/unit_list.h"
#include "common/dsp/wsola.h"
#include "common/runtime/param_container.h"

namespace kx::synth {

class PhraseOutput {
 public:
  using Subunits = std::span<PolySubUnitRecord>;
  // The first part of a join ends the unit before it, and with that all of its markers are due.
  enum class Due { kByPosition, kAll };

  explicit PhraseOutput(const ResourceBundle& rsrc)
      : params_(*rsrc.paramc), log_(rsrc, kSynthModule), scaler_(rsrc.heap) {}

  ErrorCode Create() { return scaler_.Create(kPolyphoneSampleRate); }
  void Reset() { is_in_marked_pause_ = false; }
  void Begin(const PhonemeBlock& block, ClientBuffer& out);

  // Samples of the phrase so far, before time-scaling.
  i64 written() const { return written_; }

  // Changes `samples`. The markers of the subunits that start in them take effect.
  ErrorCode Write(std::span<i16> samples, Subunits subunits, Due due = Due::kByPosition);
  ErrorCode InsertSilence(i64 count, Subunits subunits);
  // Writes out what the time-scaler holds.
  ErrorCode Flush() { return Push({}, Rate(), true); }

 private:
  i32 Rate() const;
  ErrorCode PlaceMarkers(PolySubUnitRecord& subunit);
  ErrorCode Push(std::span<const i16> samples, i32 rate, bool is_last);

  ParamContainer& params_;
  Log log_;
  WSOLA scaler_;
  std::array<i16, 1024> scaled_{};

  std::span<const MarkerT> markers_;
  ClientBuffer* out_ = nullptr;
  i64 written_ = 0;
  // Where the last phoneme with markers starts, before and after time-scaling.
  i64 anchor_ = 0;
  i64 scaled_anchor_ = 0;
  bool is_in_marked_pause_ = false;  // also across phrases
  bool passes_unscaled_ = false;
};

}  // namespace kx::synth
