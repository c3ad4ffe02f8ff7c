/*
 * Copies the unit ids stored with a prompt into the layers while the spoken phonemes agree with
 * the carrier stored beside those ids. AddWord loads carrier and ids, AddPhoneme uses them up in
 * step with the slots, and usextract_finishPrompt keeps or wipes what was written since the prompt
 * began. The open prompt_ carries the state between these calls, so a word has to be added before
 * its phonemes.
 */
#include "be/layers/prompt_matcher.h"

#include "be/layers/phonetics.h"

namespace kx {
namespace {

enum class TracePoint { kPromptMatch = 302 };

constexpr size_t kIdsPerPhoneme = 2;

}  // namespace

bool PromptMatcher::Transcript::Append(std::string_view text) {
  if (cut_) return true;
  // With 490 characters held, 10 more would exceed 495, so "..." goes in at 490 and the size ends
  // at 493. The array has room for the dots even when 495 are held. Later calls return true, which
  // keeps the log to one notice.
  cut_ = size_ + text.size() > kMaxLength;
  size_ += (cut_ ? kEllipsis : text).copy(text_.data() + size_, text_.size() - size_);
  return !cut_;
}

void PromptMatcher::AddWord(Word word, size_t slot) {
  const UsextractVoiceConfig& voice = layers_.voice();
  const std::string_view carrier = word.Text(LD_W_SPTCHK), phonetics = word.Text(LD_W_PHON);
  if (!prompt_) prompt_ = Prompt();
  prompt_->carrier = SkipToPhoneme(voice, carrier);
  prompt_->ids = word.Array(LD_W_SGT);

  const size_t phonemes = usextract_nrOfValidPhonemes(voice, carrier);
  if (prompt_->ids.size() != kIdsPerPhoneme * phonemes) {
    KX_LOG(log_, kLogNotice, "Warning (incoherent prompt): %d segment ids for %d valid phones",
           int(prompt_->ids.size()), int(phonemes));
    // Stays false for the rest of the prompt, so that usextract_finishPrompt wipes its slots.
    prompt_->matching = false;
  }
  if (word.Is(WORD_BEG_PROMPT)) {
    start_ = slot;
    // When set, TakeIds writes kNone for the first half of the prompt's first phoneme, because
    // speech comes directly before it.
    prompt_->keep_first_half = !layers_.IsSilence(slot - 1) && !KeepsEdges();
    Align(phonetics);
  }
  if (!prompt_->all_carriers.Append(carrier)) {
    KX_LOG(log_, kLogNotice, "prompt too long for logging");
  }
  if (!prompt_->all_phonetics.Append(phonetics)) {
    KX_LOG(log_, kLogNotice, "phon too long for prompt logging");
  }
}

// Either side may begin with a phoneme that the other lacks.
void PromptMatcher::Align(std::string_view phonetics) {
  // Tries no skip first, then one in the word, then one in the carrier, then both, so the smallest
  // shift that matches wins.
  for (const size_t carrier_skip : {0, 1}) {
    for (const size_t word_skip : {0, 1}) {
      if (usextract_matchPhon(layers_.voice(), phonetics, word_skip, prompt_->carrier,
                              carrier_skip)) {
        prompt_->phonemes_to_skip = word_skip;
        if (carrier_skip != 0) AdvanceCarrier();
        return;
      }
    }
  }
  prompt_->matching = false;
}

void PromptMatcher::AdvanceCarrier() {
  prompt_->carrier = SkipToPhoneme(layers_.voice(), prompt_->carrier, 1);
  // Ids can run out before the carrier does; the minimum keeps the subspan within range.
  prompt_->ids = prompt_->ids.subspan(std::min(kIdsPerPhoneme, prompt_->ids.size()));
}

void PromptMatcher::AddPhoneme(size_t slot) {
  if (!prompt_) return;
  if (prompt_->phonemes_to_skip > 0) {
    --prompt_->phonemes_to_skip;
    return;
  }
  const bool silent = layers_.IsSilence(slot);
  while (!silent && prompt_->carrier.starts_with(kSilenceSymbol)) AdvanceCarrier();
  if (!prompt_->carrier.starts_with(char(layers_[Layer::kPhoneme][slot]))) {
    prompt_->mismatch = true;
    // A difference at the very end of the carrier keeps the ids already taken; an earlier one
    // rejects the whole prompt.
    if (prompt_->carrier.size() > 1) prompt_->matching = false;
  }
  if (!prompt_->mismatch) {
    TakeIds(slot);
  } else if (!silent) {
    FreeSecondHalf(slot - 1);
  }
}

void PromptMatcher::TakeIds(size_t slot) {
  if (prompt_->ids.size() >= kIdsPerPhoneme) {
    const bool keep_first = std::exchange(prompt_->keep_first_half, false);
    layers_.PromptIds().Set(
        slot, {keep_first ? PromptSegmentIds::kNone : prompt_->ids[0], prompt_->ids[1]});
  }
  AdvanceCarrier();
}

// Leaves the search a half phoneme in which to join the prompt to what follows.
void PromptMatcher::FreeSecondHalf(size_t slot) {
  if (KeepsEdges()) return;
  layers_.PromptIds().Set(slot, {layers_.PromptIds()[slot].first, PromptSegmentIds::kNone});
}

void PromptMatcher::usextract_finishPrompt(size_t slot, Word next) {
  if (!prompt_) return;
  Report();
  if (!prompt_->matching) layers_.PromptIds().Fill(start_, slot, {});
  // A prompt that follows directly frees its own first half instead, so one side of the join stays
  // fixed.
  if (next && !next.Is(WORD_BEG_PROMPT)) FreeSecondHalf(slot - 1);
  prompt_.reset();
}

void PromptMatcher::Report() const {
  const std::string_view carrier = prompt_->all_carriers.view();
  const std::string_view phonemes = prompt_->all_phonetics.view();
  if (!carrier.empty() && !phonemes.empty() && log_.HasTraceTuningDataSubscriber()) {
    log_.OutTraceTuningData(TracePoint::kPromptMatch,
                            {"BEG", "", "TAPSCURSTPTAP", phonemes, "TAPSREFSTPTAP", carrier});
    log_.OutTraceTuningData(TracePoint::kPromptMatch,
                            {"END", "", "RES", prompt_->matching ? "MATCH" : "NOMATCH"});
  }
  if (prompt_->matching) return;
  KX_LOG(log_, kLogNotice, "    Warning: no match, conflicting phonetics");
  KX_LOG(log_, kLogNotice, "    Carrier:  %.*s", KX_SV(carrier));
  KX_LOG(log_, kLogNotice, "    Phonemes: %.*s", KX_SV(phonemes));
}

}  // namespace kx
