// Gives the phonemes of a prompt the units that it was made of, as long as they are the phonemes
// that it was made for: those of its "carrier".
#pragma once

#include "be/layers/layers.h"
#include "common/sentence/sentence.h"

namespace kx {

class PromptMatcher {
 public:
  PromptMatcher(const Log& log, UsextractLayers& layers) : log_(log), layers_(layers) {}

  // For a WORD_BEG_PROMPT or WORD_PROMPT whose first phoneme will stand in `slot`.
  void AddWord(Word word, size_t slot);
  // For each phoneme of any word, once its symbol is in the layers.
  void AddPhoneme(size_t slot);
  // Closes the prompt, if one is open, before `slot`. `next` is the word there, or no record.
  void usextract_finishPrompt(size_t slot, Word next);

 private:
  // A prompt's phonetics for the log, cut when they are too long.
  class Transcript {
   public:
    // False when this call had to cut.
    bool Append(std::string_view text);
    std::string_view view() const { return {text_.data(), size_}; }

   private:
    static constexpr size_t kMaxLength = 495;
    static constexpr std::string_view kEllipsis = "...";

    std::array<char, kMaxLength + kEllipsis.size()> text_{};
    size_t size_ = 0;
    bool cut_ = false;
  };

  struct Prompt {
    std::string_view carrier;  // from its current phoneme on
    std::span<const u32> ids;  // likewise
    size_t phonemes_to_skip = 0;
    bool keep_first_half = false;
    bool mismatch = false;
    bool matching = true;
    Transcript all_carriers;
    Transcript all_phonetics;
  };

  void Align(std::string_view phonetics);
  void AdvanceCarrier();
  void TakeIds(size_t slot);
  void FreeSecondHalf(size_t slot);
  void Report() const;
  bool KeepsEdges() const { return layers_.voice().IsOn(VbParam::kKeepPromptEdges); }

  const Log& log_;
  UsextractLayers& layers_;
  std::optional<Prompt> prompt_;
  size_t start_ = 0;  // of the last WORD_BEG_PROMPT
};

}  // namespace kx
