#include "fe/prosody/weak_phrasing/punctuation_phrasing.h"

namespace kx::prosody {
namespace {

using enum BoundaryType;

// The search tries every combination, so a stretch is cut at the weak boundary behind this many.
constexpr size_t kMaxSearchedBoundaries = 8;

size_t LengthOf(const WeakWord& word) { return tts_kx_Utf8_LengthInUtf8chars(word.orthography); }
bool IsPauseToken(const WeakWord& word) { return Contains(word.orthography, "comma"); }

}  // namespace

bool tts_kx_doesWordEndInCommaCrf(std::string_view orthography) {
  return !orthography.empty() && Contains(",:;.", orthography.back());
}

ErrorCode PunctuationPhrasing::PuncPhrasing(std::span<WeakWord> words, const PhraseLimits& limits) {
  words_ = words;
  limits_ = limits;
  MarkPunctuation();
  KX_TRY(PromoteWeakPhrases());
  KX_TRY(BreakLongStretches());
  DemoteBeforeShortPhrases();
  return kOk;
}

size_t PunctuationPhrasing::PhraseLength(size_t first, size_t last) const {
  size_t length = 0;
  for (size_t i = first; i <= last; ++i)
    length += IsPauseToken(words_[i]) ? 0 : LengthOf(words_[i]);
  return length;
}

void PunctuationPhrasing::LogWeakPhrase(size_t first, size_t last, size_t length) const {
  if (!log_.IsOn(kLogDetail)) return;
  mrblstring text(parts_.heap());
  for (size_t i = first; i <= last; ++i) {
    if (!IsPauseToken(words_[i])) text.Append(words_[i].orthography).Ignore();
  }
  log_.OutText(kLogDetail, "WEAK PHRASE:%s %d\n", text.CStr(), int(length));
}

void PunctuationPhrasing::MarkPunctuation() {
  for (size_t i = 0; i + 1 < words_.size(); ++i) {
    if (tts_kx_doesWordEndInCommaCrf(words_[i].orthography)) words_[i].boundary = kStrong;
  }
}

ErrorCode PunctuationPhrasing::PromoteWeakPhrases() {
  size_t start = 0;
  size_t joined_length = 0;  // of the phrases that the rules have joined to what follows
  size_t last_joined = 0;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (Is(i, kStrong)) start = i + 1;
    if (!Is(i, kWeak)) continue;
    const size_t length = PhraseLength(start, i);
    LogWeakPhrase(start, i, length);
    if (length > 0 && RulesHold(i)) {
      joined_length += length;
      last_joined = i;
      continue;
    }
    if (length >= limits_.min_promoted) {
      const size_t joined = std::exchange(joined_length, 0);
      if (joined > 0 && length > joined + limits_.max_after_joined) {
        // Too long to stay together: what follows the joined phrase is looked at on its own. The
        // loop goes on behind its first word, whose boundary is not looked at again.
        start = i = last_joined + 1;
        continue;
      }
      if (joined > 0 || length < limits_.min_split) {
        words_[i].boundary = kStrong;
      } else {
        KX_TRY(SplitPhrase(start, i, length));
      }
    }
    start = i + 1;
  }
  return kOk;
}

ErrorCode PunctuationPhrasing::SplitPhrase(size_t first, size_t last, size_t length) {
  parts_.Clear();
  for (size_t i = first; i <= last; ++i) {
    if (!IsPauseToken(words_[i])) KX_TRY(parts_.Add({LengthOf(words_[i])}));
  }
  RecursiveFindSplit(parts_, length);
  for (size_t i = first, index = 0; i <= last; ++i) {
    if (i > first && !IsPauseToken(words_[i])) ++index;
    const Part* part = parts_.GetElemAt(index);
    if (part != nullptr && part->ends_phrase && !RulesHold(i)) words_[i].boundary = kStrong;
  }
  return kOk;
}

void PunctuationPhrasing::RecursiveFindSplit(std::span<Part> parts, size_t total) const {
  size_t count = 0;
  size_t half = 0;
  while (count < parts.size() && (count == 0 || half < total / 2)) half += parts[count++].length;
  const size_t shortest = std::min(half, total - half);
  if (shortest == 0 || shortest < limits_.min_part) return;
  parts[count - 1].ends_phrase = true;
  RecursiveFindSplit(parts.first(count), half);
  RecursiveFindSplit(parts.subspan(count), total - half);
}

ErrorCode PunctuationPhrasing::BreakLongStretches() {
  size_t start = 0;
  size_t weak_count = 0;
  for (size_t i = 0; i < words_.size(); ++i) {
    if (Is(i, kWeak) && ++weak_count > kMaxSearchedBoundaries) words_[i].boundary = kStrong;
    if (!Is(i, kStrong) && i + 1 < words_.size()) continue;
    if (weak_count > 1) KX_TRY(SearchStretch(start, i));
    start = i + 1;
    weak_count = 0;
  }
  return kOk;
}

ErrorCode PunctuationPhrasing::SearchStretch(size_t first, size_t last) {
  const u16 total = u16(PhraseLength(first, last));
  if (total == 0 || total < limits_.min_searched) return kOk;

  std::array<BoundaryCandidate, kMaxSearchedBoundaries + 1> candidates{};
  std::array<size_t, candidates.size()> last_words{};
  size_t count = 0;
  for (size_t i = first; i <= last; ++i) {
    candidates[count].length += LengthOf(words_[i]);
    if (!Is(i, kWeak) && i < last) continue;
    candidates[count].rules_hold = RulesHold(i);
    last_words[count++] = i;
  }
  KX_TRY(search_.Search({candidates.data(), count}, total));
  for (size_t i = 0; i < count; ++i) {
    if (candidates[i].strong) words_[last_words[i]].boundary = kStrong;
  }
  return kOk;
}

void PunctuationPhrasing::DemoteBeforeShortPhrases() {
  for (size_t i = 0; i < words_.size(); ++i) {
    if (!Is(i, kStrong) || tts_kx_doesWordEndInCommaCrf(words_[i].orthography)) continue;
    size_t length = 0;
    for (size_t next = i + 1; next < words_.size(); ++next) {
      length += LengthOf(words_[next]);
      if (Is(next, kStrong)) break;
    }
    if (length < limits_.min_after_strong) words_[i].boundary = kWeak;
  }
}

}  // namespace kx::prosody
