// What the stages call to analyse one word: its readings, each told as a ConsFeatString, a phone
// string and a cost; and the mapping of analyser phone strings to Q&Z+.
#pragma once

#include "fe/mosynt/words/word_analysis.h"
#include "fe/mosynt/words/word_phonology.h"

namespace kx::mosynt {

// A workspace of the word-pronunciation stage, which alone knows what its fields mean.
struct MosyntWS {
  std::array<char, 5000> text1{};
  std::array<char, 10000> text2{};
  std::array<char, 5000> text3{};
  std::array<char, 5000> text4{};
  u64 count1 = 0;
  u64 count2 = 0;
};

// Empties the texts and zeroes the counters; a null workspace is passed over.
void tts_kx_mosynt_ResetMosyntWS(MosyntWS* workspace);

// One caller's word analysis: per word Start, WordAnalysis, GetReading until there is none, and
// Finish. The knowledge bases are the caller's and outlive the state.
class MosyntWordAnaState {
 public:
  static constexpr size_t kMaxLexicons = 10;

  explicit MosyntWordAnaState(Heap heap) : items_(heap), cache_input_(heap), cache_output_(heap) {}

  // Takes the knowledge bases, and transducer sequences 0 and 1 (kMissingArgument when one is
  // missing).
  ErrorCode StartWordAnalysis(const KbSymTab& symtab, const KbLex* full_forms,
                              const KbLex* morphemes, const KbLex* sub_morphemes,
                              const KbWGram& grammar, const KbFst& fsts);
  // Analyses the word in lower case, as far as it fits into 5000 bytes, and goes to its first
  // reading. The lowest cost is that of the first item's readings, 0 when nothing was found.
  ErrorCode WordAnalysis(MosyntEnv& env, std::string_view word, WordAnalyses analyses, bool& found,
                         i32& lowest_cost);
  // Gives the current reading, and moves to the next. Not found, with empty outputs and cost 0,
  // when there is none. With `wrap` the phones stand between two "◄".
  ErrorCode GetReading(MosyntEnv& env, bool wrap, bool& found, BoundedText& cons_feat,
                       BoundedText& phones, i32& cost);
  // To the earliest of the cheapest readings from the current one on.
  void SkipToFirstOptimalReading();
  // Frees the readings.
  void FinishWordAnalysis() { ClearResults(); }

  std::span<const MosyntOutItem> items() const { return items_.span(); }

 private:
  // The readings of the first item, from the current one on.
  std::span<MosyntReading> remaining();
  void ClearResults();

  const KbSymTab* symtab_ = nullptr;
  u16 full_form_count_ = 0;
  std::array<const KbLex*, kMaxLexicons> full_forms_{};
  u16 morpheme_count_ = 0;
  std::array<const KbLex*, kMaxLexicons> morphemes_{};
  const KbLex* sub_morphemes_ = nullptr;
  const KbWGram* grammar_ = nullptr;
  FstSeq two_level_;
  FstSeq phonology_;
  Vector<MosyntOutItem> items_;
  size_t current_ = 0;  // in the readings of the first item
  // The last lexical phone string given to the rules, the capacity that it was given with, and
  // what came back: a whole string, whatever its length.
  bool cache_valid_ = false;
  mrblstring cache_input_;
  size_t cache_capacity_ = 0;
  mrblstring cache_output_;
};

// "12\7" to "NOUN(SG)\VERB()".
void tts_kx_mosynt_NumPOSListToPOSList(const KbSymTab& symtab, std::string_view ids,
                                       BoundedText& out);

// An analyser phone string in Q&Z+, by the last transducer of sequence 1; one that begins with
// "[ZELM]" is Q&Z+ already. Replaces `out`.
ErrorCode tts_kx_mosynt_QZPlusMapping(MosyntEnv& env, const KbSymTab& symtab, const KbFst& fsts,
                                      std::string_view phones, BoundedText& out);

}  // namespace kx::mosynt
