/*
 * Turns a phrase into audio by decoding its units one after another and splicing them together.
 * Process builds the unit list, and ProcessUnits sets index_, which unit() and subunits() read,
 * before Concatenate starts the decoder, joins, and writes middle and tail. The Splicer base calls
 * back into the functions here for weighting, matching, decoding and output. The tail left at the
 * end of a phrase serves the next one, unless Reset drops it.
 */
#include "be/synth/polyphone/concatenation.h"

#include "be/synth/support/settings.h"
#include "common/dsp/fxd.h"

namespace kx::synth {
namespace {

constexpr size_t kOverlap = kMaxOverlap;
constexpr size_t kHalfOverlap = kOverlap / 2;
constexpr size_t kCorrelationLength = 2 * kOverlap;
// A correlation over two overlaps, at a lag of up to one more, reads this far into the head.
constexpr size_t kMatchLength = 3 * kOverlap;
static_assert(kPolyphoneLeadOut == 2 * kOverlap, "a matched tail decodes two overlaps ahead");
constexpr size_t kBurstLength = 44;
constexpr size_t kCoarseStep = 4;

constexpr int kWindowBits = 30;
constexpr auto kWindow = [] {
  std::array<i32, kOverlap + 1> window{};
  for (size_t i = 0; i < window.size(); ++i) {
    window[i] = i32(const_math::Round((1 << kWindowBits) * FallingHann(i, window.size())));
  }
  return window;
}();

// The right shift that keeps the energy of the head within bounds.
int ScaleOf(const Piece& head) {
  constexpr i64 kEnergyLimit = 0x1ffffff;
  int shift = 0;
  i64 energy = 0;
  for (size_t i = 0; i < kCorrelationLength; i += kCoarseStep) {
    const i32 sample = head.samples[i] >> shift;
    // One more bit of shift quarters a square, hence the shift by 2: a first sample of 8192 has
    // the square 67108864, which is over the limit, and leaves shift 1 and energy 16777216, the
    // square of 4096.
    for (energy += sample * sample; energy >= kEnergyLimit; energy >>= 2) ++shift;
  }
  return shift;
}

template <size_t kStep>
i64 Correlate(std::span<const i16> a, std::span<const i16> b, int shift) {
  i64 sum = 0;
  for (size_t i = 0; i < kCorrelationLength; i += kStep) sum += (a[i] >> shift) * (b[i] >> shift);
  return sum;
}

// By the correlation relative to the head's loudness at each lag.
size_t CoarseLag(std::span<const i16> tail, std::span<const i16> head, int shift) {
  // The floor keeps the divisor above zero and stops near-silent stretches from winning through a
  // tiny root.
  const i64 least_energy = i64{125} << 2 * shift;
  const auto square = [&](size_t i) { return (head[i] >> shift) * (head[i] >> shift); };
  i64 energy = Correlate<kCoarseStep>(head, head, shift);
  i64 best_score = std::numeric_limits<i64>::min();
  size_t best = 0;
  for (size_t lag = 0; lag <= kOverlap; lag += kCoarseStep) {
    if (lag > 0)
      energy += square(lag - kCoarseStep + kCorrelationLength) - square(lag - kCoarseStep);
    const i64 root = tts_kx_fxd_U16SqrtU32(u32(Saturate32(std::max(energy, least_energy))));
    // The tail's own energy is left out, as it is the same at each lag and cannot change which one
    // wins.
    const i64 score = Correlate<kCoarseStep>(tail, head.subspan(lag), shift) / root;
    if (score > best_score) {
      best_score = score;
      best = lag;
    }
  }
  return best;
}

ErrorCode AsLoadFailure(ErrorCode code) {
  return code.ok() || code.Is(Reason::kOutOfMemory) ? code : kSynthModule.Error(Reason::kFailure);
}

}  // namespace

size_t FindBestMatch(const Piece& tail, const Piece& head) {
  constexpr size_t kSpread = kCoarseStep - 1;
  const int shift = ScaleOf(head);
  const size_t coarse = CoarseLag(tail.samples, head.samples, shift);
  const size_t last = std::min(coarse + kSpread, kOverlap - 1);
  size_t best = coarse;
  i64 best_sum = 0;
  // Where the overlap allows, a coarse lag of 8 is refined over 5 to 11, and one of 0 over 0 to 3.
  // This pass compares plain sums, and if none is above zero the coarse lag stands.
  for (size_t lag = std::max(coarse, kSpread) - kSpread; lag <= last; ++lag) {
    const i64 sum = Correlate<1>(tail.samples, std::span(head.samples).subspan(lag), shift);
    if (sum > best_sum) {
      best_sum = sum;
      best = lag;
    }
  }
  return best;
}

Concatenation::Concatenation(const ResourceBundle& rsrc)
    : Splicer(
          {.overlap = kOverlap, .burst = kBurstLength, .saturates = true, .mutes_silence = true}),
      rsrc_(rsrc),
      font_(rsrc),
      list_(rsrc),
      output_(rsrc) {}

ErrorCode Concatenation::Open(std::string_view broker_string) {
  const auto step = [&](ErrorCode code, const char* name) {
    if (code.failed()) KX_LOG(Log(rsrc_, kSynthModule), kLogNotice, "error in %s", name);
    return code;
  };
  KX_TRY(AsLoadFailure(font_.Load(broker_string)));
  KX_TRY(step(decoder_.Create(), "chi_DecodePolyphone__Create"));
  return step(output_.Create(), "rho_Concat__Create");
}

void Concatenation::Reset() {
  tail_ = {};
  output_.Reset();
}

// ---- A phrase ----

ErrorCode Concatenation::Process(PhonemeBlock& block, ClientBuffer& out) {
  ErrorCode result = list_.Build(block, font_);
  output_.Begin(block, out);
  if (result.ok()) result = ProcessUnits(block, out);
  // DeinitPoly runs after success and failure alike, and its own failure counts only when nothing
  // failed earlier.
  result.KeepFirstFailure(decoder_.DeinitPoly());
  return result;
}

// Where a phrase is cut in mid-speech, its neighbour plays the outer half of the phoneme.
ErrorCode Concatenation::ProcessUnits(const PhonemeBlock& block, const ClientBuffer& out) {
  const bool ends_in_silence = block.phonemes.back().is_silence();
  const size_t end = list_.units().size() - (ends_in_silence ? 0 : 1);
  // Ten units with speech at both ends give units 1 to 8, and the first of these joins onto the
  // tail that the phrase before left.
  for (size_t u = block.phonemes.front().is_silence() ? 0 : 1; u < end; ++u) {
    if (out.IsEndState()) return kOk;
    index_ = u;
    KX_TRY(Concatenate(u + 1 == end));
  }
  if (!ends_in_silence || !block.ends_sentence()) return output_.Flush();
  const u32 wait_period = GetWaitPeriod(*rsrc_.paramc, kPolyphoneSampleRate);
  return output_.InsertSilence(std::max(wait_period, 1u), subunits());
}

// ---- A unit ----

ErrorCode Concatenation::Concatenate(bool is_last) {
  is_last_ = is_last;
  KX_TRY(StartSegment());
  if (index_ == 0) {
    // Without a join nothing has moved the phoneme starts yet, so unit 0 has it done here.
    MoveSubunits(0, false);
  } else {
    KX_TRY(Join(unit().join, unit().silence));
  }
  if (unit().tail == TailKind::kPause) return kOk;
  KX_TRY(Middle(unit().tail, unit().length));
  return Tail();
}

ErrorCode Concatenation::StartSegment() {
  // StartUnit comes first, because the decoder's range is taken from lead_in_ and decodable_end_,
  // which have to fit this unit.
  StartUnit(unit().join, unit().tail, kPolyphoneLeadIn + unit().start, unit().length);
  return decoder_.InitPoly(unit().coded, u32(kPolyphoneLeadIn + unit().start - lead_in_),
                           u32(decodable_end_));
}

i16 Concatenation::Weigh(i16 sample, size_t window_index) const {
  // A weight of 1 << 29 is one half in Q30, so a sample of 1000 becomes 500.
  return Wrap16(tts_kx_fxd_S32ShMultRndS32S32(sample, kWindow[window_index], kWindowBits));
}

ErrorCode Concatenation::WriteMiddle(i64 count) {
  for (Piece piece; count > 0; count -= i64(piece.count)) {
    KX_TRY(Decode(piece.Prepare(size_t(std::min<i64>(count, kMatchLength)), count)));
    KX_TRY(output_.Write(piece.first(piece.count), subunits()));
  }
  return kOk;
}

// ---- Markers ----

// Its markers are all due, wherever its phonemes start.
ErrorCode Concatenation::EndPreviousUnit(size_t samples, size_t) {
  return output_.Write(tail_.first(samples), list_.SubunitsOf(list_.units()[index_ - 1]),
                       PhraseOutput::Due::kAll);
}

// Only a match can end a phrase early.
void Concatenation::UpdateSubunits(i64 shift) {
  MoveSubunits(shift, is_last_ && unit().join == JoinKind::kMatch);
}

// Moves the starts of the unit's phonemes into the phrase. The join has moved all but the first.
void Concatenation::MoveSubunits(i64 shift, bool ends_phrase) {
  const PhraseOutput::Subunits phonemes = subunits();
  if (phonemes.empty()) return;
  const bool ends_early = ends_phrase && unit().length - phonemes.back().start < i64{kOverlap};
  for (PolySubUnitRecord& phoneme : phonemes.subspan(1)) {
    phoneme.start = std::max(phoneme.start + shift, phonemes.front().start);
  }
  for (PolySubUnitRecord& phoneme : phonemes) {
    phoneme.start = std::min(phoneme.start, unit().length);
    // The phrase's last samples are kept back, and its last phoneme is to start before them.
    if (ends_early && &phoneme == &phonemes.back()) {
      phoneme.start = std::max<i64>(phoneme.start - i64{kHalfOverlap}, 0);
    }
    // Added last, since the limits above work in samples of the unit: with 10000 samples written,
    // a later phoneme's start of 300 and a shift of -20 become 10280. A second call for the same
    // unit would add the offset twice.
    phoneme.start += output_.written();
  }
}

}  // namespace kx::synth
