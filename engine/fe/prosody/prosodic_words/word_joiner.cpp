#include "fe/prosody/prosodic_words/word_joiner.h"

#include "common/sentence/nlu_string.h"
#include "common/text/utf8.h"
#include "fe/prosody/common/phrasing.h"

namespace kx::prosody {
namespace {

constexpr std::string_view kPosKey = "POS";

// For the two parts together.
constexpr size_t kMaxHexaBytes = 62;
constexpr size_t kMaxTagBytes = 61;
constexpr size_t kMaxPhonemeBytes = 1021;

std::string_view TagOf(Word word) { return NluValue(word.Text(LD_W_NLU), kPosKey); }

// A split mark behind the last "." stands in place of one.
size_t CountSyllables(std::string_view phonemes) {
  size_t count = 1 + size_t(std::count(phonemes.begin(), phonemes.end(), '.'));
  for (size_t at = phonemes.rfind('.') + 1; (at = phonemes.find(kSplitMark, at)) != kNoOffset;
       ++at) {
    ++count;
  }
  return count;
}

}  // namespace

ErrorCode WordJoiner::Start(const Sentence& sentence, Word first) {
  sentence_ = sentence;
  first_ = first;
  all_have_hexa_ = first.Has(LD_W_HEXA);
  syllables_ = CountSyllables(first.Text(LD_W_PHON));
  KX_TRY(phonemes_.Assign(first.Text(LD_W_PHON)));
  KX_TRY(tags_.Assign(TagOf(first)));
  return hexa_.Assign(first.Text(LD_W_HEXA));
}

bool WordJoiner::HasRoomFor(Word word) const {
  return hexa_.size() + word.Text(LD_W_HEXA).size() <= kMaxHexaBytes &&
         tags_.size() + TagOf(word).size() <= kMaxTagBytes &&
         phonemes_.size() + word.Text(LD_W_PHON).size() <= kMaxPhonemeBytes;
}

ErrorCode WordJoiner::Add(Word word) {
  const std::string_view phonemes = word.Text(LD_W_PHON);
  last_offset_ = phonemes_.size();
  syllables_before_last_ = syllables_;
  syllables_ += CountSyllables(phonemes);
  KX_TRY(phonemes_.AppendAll({".", phonemes}));
  KX_TRY(tags_.AppendAll({"-", TagOf(word)}));
  all_have_hexa_ &= word.Has(LD_W_HEXA);
  KX_TRY(all_have_hexa_ ? hexa_.Append(word.Text(LD_W_HEXA)) : hexa_.Assign(""));

  end_ = word.To();
  const std::span<char> text = sentence_.Array(LD_SE_TEXT);
  if (word.From() > 0 && word.From() < text.size()) text[word.From() - 1] = '-';
  return word.Delete();
}

void WordJoiner::RebaseSplitMarks() {
  for (size_t at = last_offset_; (at = phonemes_.view().find(kSplitMark, at)) != kNoOffset;) {
    at += kSplitMark.size();
    if (at < phonemes_.size()) phonemes_[at] = char(phonemes_[at] + syllables_before_last_);
  }
}

ErrorCode WordJoiner::SplitBehindSecondSyllable() {
  const std::string_view phonemes = phonemes_;
  const size_t second_dot = phonemes.find('.', phonemes.find('.') + 1);
  return second_dot != kNoOffset ? phonemes_.Replace(second_dot, 1, "{SEP2}") : kOk;
}

ErrorCode WordJoiner::Store(std::string_view nlu) {
  KX_TRY(nlu_.Assign(nlu));
  KX_TRY(tts_kx_hlp_NLUStrSet(nlu_, kPosKey, tags_));
  KX_TRY(first_.Set(LD_W_TOPOS, end_));
  KX_TRY(first_.Set(LD_W_PHON, phonemes_));
  KX_TRY(first_.Set(LD_W_NLU, nlu_));
  return hexa_.empty() ? kOk : first_.Set(LD_W_HEXA, hexa_);
}

}  // namespace kx::prosody
