// One sentence as the diacritiser works on it: cut into words, and stripped of the vowel marks and
// letter variants that the input had, which are kept aside because they bind every later choice.
#pragma once

#include "common/sentence/text_edit.h"
#include "fe/wordparsers/arabic/settings.h"

namespace kx::arabic {

struct AraPosCandidate {
  explicit AraPosCandidate(Heap heap) : tag(heap), form(heap) {}

  mrblstring tag;
  mrblstring form;
};

struct AraWordRecord {
  explicit AraWordRecord(Heap heap) : form(heap), candidates(heap) {}

  // Whether it is a word of the language, which dictionaries and grammars may know.
  bool IsOrdinary() const { return !phonetic && !digits && !punctuation && !latin && !spelled; }

  u32 ref_pos = 0;
  u32 ref_len = 0;
  size_t start = 0;  // in the stripped text
  size_t end = 0;
  size_t written_start = 0;  // in the text before it was stripped
  size_t written_end = 0;

  bool phonetic = false;
  bool digits = false;
  bool punctuation = false;
  bool latin = false;
  bool spelled = false;
  bool prediacritised = false;

  // The last word of the group that starts here and that a dictionary or a grammar knows.
  std::optional<size_t> span_end;
  bool has_ngram_form = false;
  mrblstring form;  // with vowels: of the group, or from the n-grams
  Vector<AraPosCandidate> candidates;
};

// What stripping took out of the text.
class AraDiacriticStore {
 public:
  explicit AraDiacriticStore(Heap heap) : positions_(heap), characters_(heap), are_letters_(heap) {}

  // In ascending order. A letter variant lies at its own position, a vowel mark at that of the
  // character that followed it.
  ErrorCode Add(size_t position, char character, bool is_letter);
  void Clear();

  // Everything at the positions from `first` to `last`, in the order of the input.
  std::string_view Between(size_t first, size_t last) const;
  // The variant that the input had for the letter at `position`.
  std::optional<char> VariantAt(size_t position) const;
  // The vowel marks that stood before the character at `position`.
  std::string_view VowelsBefore(size_t position) const;

  void LogEntries(const Log& log) const;

 private:
  size_t IndexOf(size_t position) const;

  Vector<u32> positions_;
  mrblstring characters_;
  Vector<bool> are_letters_;
};

class AraSentence {
 public:
  AraSentence(const Settings& settings, const Log& log, Heap heap)
      : settings_(settings), log_(log), heap_(heap) {}

  // `markers` is not empty; their strings must last until the sentence is written. A sentence that
  // 16-bit offsets cannot hold gives kBadArgument.
  ErrorCode Prepare(std::string_view text, std::span<const MarkerT> markers);
  // Puts each word's form, or else the word as it came, into the text, and renews the word markers.
  ErrorCode Finish();

  const mrblstring& text() const { return text_; }
  std::string_view TextOf(size_t first_word, size_t last_word) const;
  std::span<const MarkerT> markers() const { return markers_; }
  std::span<AraWordRecord> words() { return words_; }
  const AraDiacriticStore& store() const { return store_; }

  const Settings& settings() const { return settings_; }
  const Log& log() const { return log_; }
  Heap heap() const { return heap_; }

 private:
  size_t Offset(const MarkerT& marker) const { return OffsetOf(marker, BasePosition(markers_)); }
  size_t RegionEnd(const MarkerT& opening, MarkerType closing) const;
  ErrorCode FindWords();
  void ClassifyWords();
  ErrorCode Standardize();
  ErrorCode Strip();
  ErrorCode WriteWord(size_t index, size_t& last, i64& growth);
  void ReopenPhoneticRegion(size_t start, size_t length);

  const Settings& settings_;
  Log log_;
  Heap heap_;
  mrblstring text_{heap_};
  mrblstring written_{heap_};
  Vector<MarkerT> markers_{heap_};
  Vector<AraWordRecord> words_{heap_};
  AraDiacriticStore store_{heap_};
};

}  // namespace kx::arabic
