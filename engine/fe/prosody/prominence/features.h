// The features from which a word's prominence is predicted: those of the word, of its neighbours
// and of its phrase.
#pragma once

#include <array>

#include "common/runtime/param_container.h"
#include "common/sentence/sentence.h"

namespace kx::prosody {

// Models name their features as g_FeatureNames does.
enum class PrmFeature {
  kPrm,
  kPosPreviousWord,
  kPosCurrentWord,
  kPosNextWord,
  kPhrPreviousWord,
  kPhrCurrentWord,
  kPhrNextWord,
  kPhraseType,
  kLanguageTag,
  kWordLength,
  kPhraseLength,
  kPosition,
  kDomain,
  kTn,
  kPrmPreviousWord,
  kAccentable,
  kCompound,
  kDocClass,
  kDocPunc,
  kCount,
};

inline constexpr std::array<std::string_view, size_t(PrmFeature::kCount)> g_FeatureNames = {
    "prm",
    "pos_previous_word",
    "pos_current_word",
    "pos_next_word",
    "phr_previous_word",
    "phr_current_word",
    "phr_next_word",
    "phrase_type",
    "language_tag",
    "word_length",
    "phrase_length",
    "position",
    "domain",
    "tn",
    "prm_previous_word",
    "accentable",
    "compound",
    "doc_class",
    "doc_punc"};

std::optional<PrmFeature> FindPrmFeature(std::string_view name);

// The value of a feature that has none.
inline constexpr std::string_view kNullFeature = "null";

// Which annotations tell a word's part in a compound: S_COMP, I_COMP and E_COMP, or COMP.
enum class CompoundScope { kWide, kNarrow };

// A spoken word and its features. Their texts are views of the database or of this object.
class PrmfxWord {
 public:
  explicit PrmfxWord(Heap heap) : word_length_(heap), compound_(heap), punctuation_(heap) {}

  Word record() const { return record_; }

  std::string_view Get(PrmFeature feature) const {
    const std::string_view value = values_[size_t(feature)];
    return value.empty() ? kNullFeature : value;
  }
  void Set(PrmFeature feature, std::string_view value) { values_[size_t(feature)] = value; }

  // Starts anew with the features that the record alone gives.
  ErrorCode Read(Word record, CompoundScope scope);

 private:
  ErrorCode ReadWideCompound(std::string_view nlu);
  ErrorCode ReadPunctuation(std::string_view nlu);

  Word record_;
  std::array<std::string_view, g_FeatureNames.size()> values_{};
  mrblstring word_length_;
  mrblstring compound_;
  mrblstring punctuation_;
};

// The words of one sentence.
class PrmfxResults {
 public:
  explicit PrmfxResults(Heap heap) : words_(heap) {}

  // Finds all features but the prominences. Each part of speech in `accentable` stands between two
  // blanks.
  ErrorCode CommonProcess(const Sentence& sentence, std::string_view accentable,
                          CompoundScope scope);
  // For training data: with the prominences that the words have.
  ErrorCode OfflineProcess(const Sentence& sentence, std::string_view accentable,
                           const ParamContainer& params);

  std::span<PrmfxWord> words() { return words_.span().first(count_); }

 private:
  void AddNeighbours();
  ErrorCode AddRegions(const Sentence& sentence, WordType type, PrmFeature feature);
  void AddPhrases(const Sentence& sentence, std::string_view accentable);

  Vector<PrmfxWord> words_;  // those beyond the count keep their memory for the next sentence
  size_t count_ = 0;
};

}  // namespace kx::prosody
