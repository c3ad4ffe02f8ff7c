/*
 * Decides which language each stretch of a text is in, by adding up costs and ranking the
 * candidates. Identify cuts the text by script, then takes each segment through Score,
 * FavourMemory and Rank; IdentifyMonolingual skips the cutting and the bias. Costs are matched to
 * candidates by position, so a segment must be fully scored before Rank reorders it. The segments
 * point to scripts inside the model, which must stay unchanged as long as they are in use.
 */
#include "fe/multilingual/lid/identifier.h"

#include "common/base/sort.h"
#include "common/text/utf8.h"

namespace kx::lid {
namespace {

constexpr u32 kUnseenTrigramCost = 69077;  // a probability of 1 in 1000
// A flat word leans a little toward the language that is expected.
constexpr u32 kFlatCost = 100;
// The gap of 90 a word is a factor of about 1.009 in probability, enough to settle a tie and
// little else.
constexpr u32 kExpectedFlatCost = 10;

// Accented Latin-1 letters do not count: like digits and punctuation they go with what is around.
bool DecidesScript(char16_t character) {
  return character > 0xfe || (character < 0x80 && tts_kx_cstdlib_isalpha(character));
}

// ~sum is the room left below the largest u32. With a sum of 0xfffffff0 it is 15, so a cost of 100
// adds 15 and the sum stays at the top instead of wrapping round to a cheap value.
void AddSaturating(u32& sum, u32 cost) { sum += std::min(cost, ~sum); }

// Calls `take(candidate, cost)` for each candidate; a missing cost is 0.
template <class Take>
void ForEachCost(const DctEntries& entries, size_t candidates, Take take) {
  // The fields stand in the order of the script's languages, which is also the order that
  // AddSegment gives the scores.
  std::string_view fields = entries[0].text;
  for (size_t i = 0; i < candidates; ++i)
    take(i, tts_kx_QZ_atou(TakeField(fields, entries.separator())));
}

void FavourMemory(LidSegment& segment, const Bias& bias) {
  const LidWordStats& statistics = segment.statistics;
  for (LidScore& score : segment.scores) {
    if (score.language.family() != bias.memory_language.family()) continue;
    const u64 spared = u64{statistics.alphabetic_words} * bias.per_word;
    const bool has_evidence =
        statistics.alphabetic_words > 0 && statistics.found_words > 0 && !bias.memory_wins;
    // With 3 alphabetic words and 10000 a word, 30000 is spared: a cost of 50000 falls to 20000,
    // one of 25000 to 1. Without evidence, or when memory is to win, the cost becomes 0, which no
    // other candidate can undercut.
    score.cost = !has_evidence ? 0 : spared < score.cost ? u32(score.cost - spared) : 1;
    return;
  }
}

}  // namespace

ErrorCode Identifier::Identify(std::string_view text, const LidLanguageModel& model,
                               const Bias& bias) {
  model_ = &model;
  segments_.Clear();
  KX_TRY(model.has_scripts() ? CutIntoSegments(text)
                             : AddSegment(0, text.size(), model.any_script()));
  for (LidSegment& segment : segments_) {
    // A lone candidate needs no scoring. It keeps cost 0, and its segment gets no statistics.
    if (segment.scores.size() < 2) continue;
    KX_TRY(Score(text, segment, &bias));
    Trace("doLidString ALL WORDS COMBINED NOT BIASED, NOT SORTED", "Result", segment);
    if (bias.uses_memory) FavourMemory(segment, bias);
    Rank(segment);
    Trace("doLidString ALL WORDS COMBINED BIASED AND/OR FUZZY CORRECTED, SORTED", "Result",
          segment);
  }
  return kOk;
}

ErrorCode Identifier::IdentifyMonolingual(std::string_view text, const LidLanguageModel& model) {
  model_ = &model;
  segments_.Clear();
  KX_TRY(AddSegment(0, text.size(), model.any_script()));
  KX_TRY(Score(text, segments_.back(), nullptr));
  Rank(segments_.back());
  Trace("lid_IdentifyOldMonolingual COMBINED", "Result", segments_.back());
  return kOk;
}

ErrorCode Identifier::AddSegment(size_t start, size_t end, const LidScript& script) {
  KX_TRY(segments_.Add({start, end, &script, Vector<LidScore>(heap_)}));
  for (const LanguageCode& language : script.languages)
    KX_TRY(segments_.back().scores.Add({language}));
  return kOk;
}

// A segment ends behind its last letter. The next starts behind the last blank before its first
// letter, or at that letter.
ErrorCode Identifier::CutIntoSegments(std::string_view text) {
  size_t behind_blank = 0;
  for (size_t at = 0, next = 0; at < text.size(); at = next) {
    next = tts_kx_utf8_GetNextUtf8Offset(text, at);
    const char16_t character = tts_kx_utf8_GetWCharFromUtf8(text, at);
    if (character == ' ' || character == '\t') behind_blank = next;
    const LidScript* script = DecidesScript(character) ? model_->ScriptOf(character) : nullptr;
    // Digits, punctuation and letters of scripts that the model lacks neither open a segment nor
    // move its end.
    if (script == nullptr) continue;
    if (segments_.empty() || segments_.back().script != script) {
      // In "abc (где)" the second segment starts at 4, behind the blank, and so takes the bracket
      // along. In "abcгде" no blank lies behind the end of the first, so the second starts at its
      // letter, 3.
      KX_TRY(AddSegment(segments_.empty()                     ? 0
                        : behind_blank > segments_.back().end ? behind_blank
                                                              : at,
                        next, *script));
    }
    segments_.back().end = next;
  }
  // The last segment also takes what follows its last letter. A text in which no character decides
  // a script has no segment at all.
  if (!segments_.empty()) segments_.back().end = text.size();
  return kOk;
}

// Without a bias no word is flat.
ErrorCode Identifier::Score(std::string_view text, LidSegment& segment, const Bias* bias) {
  KX_TRY(words_.Assign(UpToNul(text.substr(segment.start, segment.end - segment.start)),
                       segment.statistics));
  // Must come before the loop below, since it changes words_.text in place and so alters what
  // counts as a word.
  KX_TRY(SplitUnknownWords(*segment.script, bias != nullptr));
  KX_TRY(word_costs_.Resize(segment.scores.size()));
  for (const std::string_view word : Tokens(words_.text, kWordSeparators))
    KX_TRY(ScoreWord(word, segment, bias));
  return kOk;
}

ErrorCode Identifier::SplitUnknownWords(const LidScript& script, bool keeps_flat_words) {
  for (const std::string_view word : Tokens(words_.text, kWordSeparators)) {
    if (word.find_first_of(kPunctuation) == word.npos) continue;
    DctEntries entries;
    KX_TRY(dictionaries_.PartLookup(script.word_table, word, model_->word_table_parts, entries,
                                    model_->source));
    // A word that the table knows stays whole. So does a flat one when there is a bias, because
    // ScoreWord must see it entire to recognise it.
    if (!entries.empty() || (keeps_flat_words && IsFlat(word))) continue;
    // The word is a view into words_.text, so the pointer difference is its offset. Putting one
    // character for one keeps the length and the offsets of the other words.
    for (char& ch : words_.text.span().subspan(word.data() - words_.text.CStr(), word.size())) {
      if (Contains(kPunctuation, ch)) ch = ' ';
    }
  }
  return kOk;
}

bool Identifier::IsFlat(std::string_view word) const {
  if (!words_.IsFlat(word)) return false;
  KX_LOG(log_, kLogDetail,
         "Acronym or digit or punctuation or url or e-mail address: %.*s => flat distribution with "
         "very small bias toward main language or memory",
         KX_SV(word));
  return true;
}

ErrorCode Identifier::ScoreWord(std::string_view word, LidSegment& segment, const Bias* bias) {
  const size_t candidates = segment.scores.size();
  DctEntries entries;
  KX_TRY(dictionaries_.PartLookup(segment.script->word_table, word, model_->word_table_parts,
                                  entries, model_->source));
  if (!entries.empty()) ++segment.statistics.found_words;
  ForEachCost(entries, candidates, [&](size_t i, u32 cost) { word_costs_[i] = cost; });
  Trace(bias ? "doLidString WSCORE THIS WORD" : "lid_IdentifyOldMonolingual WSCORE", word, segment,
        word_costs_);

  // Sized and zeroed for every word, because ScoreTrigrams only adds to it and takes the number of
  // candidates from its size.
  KX_TRY(other_costs_.Fill(candidates, 0));
  if (const size_t missing = std::count(word_costs_.begin(), word_costs_.end(), 0u); missing > 0) {
    // A word that the table knows for even one candidate is not treated as flat.
    if (missing == candidates && bias != nullptr && IsFlat(word)) {
      const LanguageCode& expected =
          bias->uses_memory ? bias->memory_language : bias->main_language;
      for (size_t i = 0; i < candidates; ++i) {
        other_costs_[i] = segment.scores[i].language.family() == expected.family()
                              ? kExpectedFlatCost
                              : kFlatCost;
      }
    } else {
      KX_TRY(ScoreTrigrams(word, segment));
    }
    Trace(bias ? "doLidString TSCORE THIS WORD" : "lid_IdentifyOldMonolingual TSCORE", word,
          segment, other_costs_);
  }
  // Word costs of 52000 and 0 with trigram costs of 300000 and 410000 add 52000 to the first
  // candidate and 410000 to the second.
  for (size_t i = 0; i < candidates; ++i)
    AddSaturating(segment.scores[i].cost, word_costs_[i] != 0 ? word_costs_[i] : other_costs_[i]);
  if (bias) Trace("doLidString COMBINED ALL WORDS UNTIL THIS WORD NOT BIASED", word, segment);
  return kOk;
}

ErrorCode Identifier::ScoreTrigrams(std::string_view word, const LidSegment& segment) {
  // The padding gives the word's start and end trigrams of their own: "ab" yields __a, _ab, ab_
  // and b__. If all four are unseen, a candidate pays 4 x 69077 = 276308.
  KX_TRY(padded_word_.AssignAll({"__", word, "__"}));
  // Steps on by one UTF-8 character. The size is in bytes, yet 2 means just the closing padding,
  // because its underscores take one byte each.
  for (std::string_view rest = padded_word_; rest.size() > 2;
       rest.remove_prefix(tts_kx_utf8_GetNextUtf8Offset(rest, 0))) {
    const std::string_view trigram = rest.substr(0, tts_kx_Utf8_LengthInBytes(rest, 3));
    DctEntries entries;
    KX_TRY(dictionaries_.Lookup(segment.script->trigram_table, trigram, entries, model_->source));
    ForEachCost(entries, other_costs_.size(), [&](size_t i, u32 cost) {
      AddSaturating(other_costs_[i], cost != 0 ? cost : kUnseenTrigramCost);
    });
    Trace("calcTScore TSCORES ACCUMULATED", trigram, segment, other_costs_);
  }
  return kOk;
}

void Identifier::Rank(LidSegment& segment) const {
  Vector<LidScore>& scores = segment.scores;
  // Stable, so candidates of equal cost keep the order of the script's languages.
  StableSort(scores, [](const LidScore& a, const LidScore& b) { return a.cost < b.cost; });
  const LidLanguageModel::FuzzyFallback& fuzzy = model_->fuzzy;
  if (!fuzzy.enabled || scores.size() < 2 || scores[1].language != fuzzy.language) return;
  // The sort keeps this difference from wrapping. At a threshold of 1000, costs of 50000 and 50800
  // are swapped, 50000 and 51000 are not.
  if (scores[1].cost - scores[0].cost >= fuzzy.threshold) return;
  KX_LOG(log_, kLogDetail, "fuzzy fallback from %s to %s: %7u -> %7u", scores[0].language.CStr(),
         scores[1].language.CStr(), scores[0].cost, scores[1].cost);
  // The costs move with their languages, so the first score may now be dearer than the second.
  std::swap(scores[0], scores[1]);
}

// Without `costs`, those of the segment so far.
void Identifier::Trace(const char* label, std::string_view name, const LidSegment& segment,
                       std::span<const u32> costs) const {
  if (!log_.IsOn(kLogDetail)) return;
  log_.OutText(kLogDetail, "%s %.*s", label, KX_SV(name));
  for (size_t i = 0; i < segment.scores.size(); ++i) {
    log_.OutText(kLogDetail, "%s: %7u", segment.scores[i].language.CStr(),
                 costs.empty() ? segment.scores[i].cost : costs[i]);
  }
}

}  // namespace kx::lid
