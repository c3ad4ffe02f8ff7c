/*
 * Turns the spoken words of a sentence into rows of text features for predicting prominence.
 * CommonProcess first reads what each record says on its own, then fills in what depends on other
 * records: neighbours, phrases and two kinds of region. These later passes find a word by its
 * index among the spoken words, so each walk over the sentence must meet them in the same order.
 * Values are held as views, so the records must stay unchanged while the rows are in use.
 */
#include "fe/prosody/prominence/features.h"

#include "common/sentence/nlu_string.h"
#include "fe/prosody/common/phrasing.h"
#include "fe/support/normalised_text.h"

namespace kx::prosody {
namespace {

using enum PrmFeature;

constexpr size_t kLanguageTagLength = 2;
constexpr size_t kLongPhrase = 6;  // words

// The order of `keys` is their priority, and a key with an empty value counts as absent.
std::string_view FirstValue(std::string_view nlu, std::initializer_list<std::string_view> keys) {
  for (const std::string_view key : keys) {
    if (const std::string_view value = NluValue(nlu, key); !value.empty()) return value;
  }
  return "";
}

// The search starts at offset 1, as a match at 0 has no blank in front. In " NN VB " the item "NN"
// is found but "N" is not: its matches at 1 and 2 each lack a blank on one side.
bool StandsBetweenBlanks(std::string_view list, std::string_view item) {
  for (size_t at = 0; (at = list.find(item, at + 1)) != std::string_view::npos;) {
    if (list[at - 1] == ' ' && CharAt(list, at + item.size()) == ' ') return true;
  }
  return false;
}

// Two to five words give "1", and so does the length 0 of words without a phrase record.
std::string_view PhraseLengthClass(size_t length) {
  return length == 1 ? "0" : length < kLongPhrase ? "1" : "2";
}

// The end is tested before the start, so a phrase of one word gives "3" and one of two words gives
// "2" and "3". With length 0 no word counts as near the end: the first gives "0", the others "1".
std::string_view PositionClass(size_t position, size_t length) {
  if (position + 1 == length) return "3";
  if (position + 2 == length) return "2";
  return position > 0 ? "1" : "0";
}

// Words in front of the first phrase record count as a phrase without a type or length.
void DescribePhrase(Word phrase, std::span<PrmfxWord> words, std::string_view accentable) {
  const size_t length = phrase ? words.size() : 0;
  PrmfxWord* last_accentable = nullptr;
  for (size_t position = 0; position < words.size(); ++position) {
    PrmfxWord& word = words[position];
    word.Set(kPhraseType, phrase ? phrase.Text(LD_W_TNTAG) : "");
    word.Set(kPhraseLength, PhraseLengthClass(length));
    word.Set(kPosition, PositionClass(position, length));
    const bool takes_accent = StandsBetweenBlanks(accentable, word.Get(kPosCurrentWord));
    word.Set(kAccentable, takes_accent ? "A" : "F");
    if (takes_accent) last_accentable = &word;
  }
  // Which accentable word is the last is known only behind the loop: the marks A, F, A become A,
  // F, L.
  if (last_accentable != nullptr) last_accentable->Set(kAccentable, "L");
}

}  // namespace

std::optional<PrmFeature> FindPrmFeature(std::string_view name) {
  const auto found = std::find(g_FeatureNames.begin(), g_FeatureNames.end(), name);
  if (found == g_FeatureNames.end()) return std::nullopt;
  // The index in g_FeatureNames is the enumerator's value, so both lists must keep the same order:
  // "tn" at index 13 is kTn.
  return PrmFeature(found - g_FeatureNames.begin());
}

ErrorCode PrmfxWord::Read(Word record, CompoundScope scope) {
  record_ = record;
  // The object may still hold a word of an earlier sentence, whose values must not show through.
  values_ = {};
  const std::string_view nlu = record.Text(LD_W_NLU);
  Set(kPosCurrentWord, NluValue(nlu, "POS"));
  Set(kPhrCurrentWord, NluValue(nlu, "PHR"));
  Set(kDocClass, FirstValue(nlu, {"S_CLASS", "I_CLASS", "E_CLASS"}));
  Set(kLanguageTag, record.Text(LD_W_LNG).substr(0, kLanguageTagLength));

  // Not the number of syllables, but what stored models are trained on: half the boundaries,
  // rounded up.
  const std::string_view phonemes = record.Text(LD_W_PHON);
  // Three boundaries give "2", and none give "0".
  const u32 boundaries = u32(std::ranges::count_if(phonemes, IsSyllableBoundary));
  KX_TRY(word_length_.Assign(tts_kx_QZ_utoa((boundaries + 1) / 2)));
  Set(kWordLength, word_length_);

  if (scope == CompoundScope::kWide) {
    KX_TRY(ReadWideCompound(nlu));
  } else {
    Set(kCompound, NluValue(nlu, "COMP"));
  }
  return ReadPunctuation(nlu);
}

ErrorCode PrmfxWord::ReadWideCompound(std::string_view nlu) {
  const std::string_view name = FirstValue(nlu, {"S_COMP", "I_COMP", "E_COMP"});
  if (name.empty()) return kOk;
  // The prefix depends on S_COMP alone, so a name taken from I_COMP or E_COMP gets "I-".
  KX_TRY(compound_.AssignAll({NluValue(nlu, "S_COMP").empty() ? "I-" : "B-", name}));
  Set(kCompound, compound_);
  return kOk;
}

ErrorCode PrmfxWord::ReadPunctuation(std::string_view nlu) {
  punctuation_.Clear();
  // The outer loop fixes the order: S_PUNC entries come first and E_PUNC entries last, wherever
  // they stand in the annotation.
  for (const std::string_view key : {"S_PUNC", "I_PUNC", "E_PUNC"}) {
    for (const NluEntry& entry : NluEntries(nlu)) {
      if (entry.key != key || !entry.value) continue;
      KX_TRY(punctuation_.AppendAll({punctuation_.empty() ? "" : ";", entry.text}));
    }
  }
  Set(kDocPunc, punctuation_);
  return kOk;
}

ErrorCode PrmfxResults::CommonProcess(const Sentence& sentence, std::string_view accentable,
                                      CompoundScope scope) {
  count_ = 0;
  for (const Word record : sentence.SpokenWords()) {
    KX_TRY(record.Require(LD_W_FROMPOS));
    if (count_ == words_.size()) KX_TRY(words_.Emplace(words_.heap()));
    KX_TRY(words_[count_++].Read(record, scope));
  }
  // Both steps read parts of speech, so all words must have been read before.
  AddNeighbours();
  AddPhrases(sentence, accentable);
  KX_TRY(AddRegions(sentence, WORD_USER_TN, kDomain));
  return AddRegions(sentence, WORD_INT_TN, kTn);
}

ErrorCode PrmfxResults::OfflineProcess(const Sentence& sentence, std::string_view accentable,
                                       const ParamContainer& params) {
  const bool wide = params.UIntOr(kCompoundScopeParameter, 0) == 1;
  KX_TRY(CommonProcess(sentence, accentable, wide ? CompoundScope::kWide : CompoundScope::kNarrow));
  std::string_view previous;
  for (PrmfxWord& word : words()) {
    word.Set(kPrmPreviousWord, previous);
    word.Set(kPrm, previous = word.record().Text(LD_W_PRM));
  }
  return kOk;
}

void PrmfxResults::AddNeighbours() {
  for (size_t i = 1; i < count_; ++i) {
    PrmfxWord& left = words_[i - 1];
    PrmfxWord& right = words_[i];
    left.Set(kPosNextWord, right.Get(kPosCurrentWord));
    left.Set(kPhrNextWord, right.Get(kPhrCurrentWord));
    right.Set(kPosPreviousWord, left.Get(kPosCurrentWord));
    right.Set(kPhrPreviousWord, left.Get(kPhrCurrentWord));
  }
}

void PrmfxResults::AddPhrases(const Sentence& sentence, std::string_view accentable) {
  Word phrase;
  size_t first = 0;
  size_t end = 0;
  for (const Word record : sentence.Words()) {
    if (record.IsSpoken()) ++end;
    if (!record.Is(WORD_PHRASE)) continue;
    // A phrase record closes the phrase before it. For word, phrase, word, word the calls get the
    // words [0, 1) without a phrase and, behind the loop, [1, 3) with it.
    DescribePhrase(phrase, words().subspan(first, end - first), accentable);
    phrase = record;
    first = end;
  }
  DescribePhrase(phrase, words().subspan(first), accentable);
}

// A region's record may stand just behind its first word.
ErrorCode PrmfxResults::AddRegions(const Sentence& sentence, WordType type, PrmFeature feature) {
  std::string_view tag;
  u16 region_end = 0;
  size_t seen = 0;
  for (const Word record : sentence.Words()) {
    if (record.IsSpoken()) {
      // The end is exclusive: in a region from 10 to 20, a word at 15 gets the tag and one at 20
      // does not.
      if (record.From() >= region_end) tag = "";
      words_[seen++].Set(feature, tag);
    } else if (record.Is(type)) {
      KX_TRY(record.Require(LD_W_FROMPOS));
      tag = record.Text(LD_W_TNTAG);
      region_end = record.To();
      // This word was handled before the region was known, so its value is replaced here.
      if (seen > 0 && words_[seen - 1].record().From() == record.From()) {
        words_[seen - 1].Set(feature, tag);
      }
    }
  }
  return kOk;
}

}  // namespace kx::prosody
