// The working copy of a sentence that the rules are matched against: its spoken words, each with a
// string and a span record in every domain.
//
// All texts are views: of the database, of the rules, or of what Store keeps until the next Reset.
#pragma once

#include "common/sentence/sentence.h"
#include "fe/prosody/pandp/rules/rules.h"

namespace kx::prosody::pandp {

// No text differs from an empty one: it matches no pattern, where the empty one is an error.
using Text = std::optional<std::string_view>;

// Chunk tags are kBeginTag or kInsideTag before the chunk's name, or kOutsideTag alone.
inline constexpr std::string_view kBeginTag = "B-";
inline constexpr std::string_view kInsideTag = "I-";
inline constexpr std::string_view kOutsideTag = "O";
// Behind the name of a chunk that commas have cut into parts.
inline constexpr std::string_view kPartSuffix = "-P";

constexpr std::string_view WithoutPartSuffix(std::string_view label) {
  return label.ends_with(kPartSuffix) ? label.substr(0, label.size() - kPartSuffix.size()) : label;
}

constexpr bool tts_kx_doesWordEndInComma(std::string_view text) {
  return !text.empty() && Contains(",:;", text.back());
}

enum class Prominence : u8 { kNone = 0, kAccented = 1, kMainAccent = 2 };

// What a word knows of the span that starts or ends at it.
struct PandPSpan {
  bool starts = false;
  bool ends = false;
  bool extended = false;  // a token, to the edge of its chunk
  u32 first = 0;
  u32 last = 0;  // where it starts
  Text label;    // likewise
};

struct DomainSlot {
  Text text;
  Text phrase;  // on a chunk's first word: the strings and labels of all its words
  PandPSpan span;
};

struct PandPWord {
  u16 from = 0;
  u16 to = 0;
  std::string_view transcription;
  u16 nsyll = 0;
  bool has_comma = false;
  bool phr_ends_in_comma = false;
  bool is_first_in_phr = false;
  bool is_last_in_phr = false;
  bool phonetic = false;
  size_t pause_domain = 0;

  Text tmphr;            // the chunk tag, until chunks are resolved
  size_t phr_range = 0;  // the first of the words that were tagged together
  Text retag;            // the part of speech before the rules refined it for their own use
  Text compound_tag;
  Text token_type;
  Text document_class;
  std::string_view punctuation;                      // the annotations S_PUNC, I_PUNC and E_PUNC
  BoundaryType nlu_boundary = BoundaryType::kUnset;  // kUndecided: a value that means nothing

  BoundaryType boundary = BoundaryType::kUnset;
  Prominence prominence = Prominence::kNone;
};

class PandPSentence {
 public:
  explicit PandPSentence(const PandPRules& rules) : rules_(rules) {}

  void Reset(std::string_view sentence_text);
  // Adds the word with its text in the domain ORT; it is then back().
  ErrorCode AddWord(Word record);
  // Keeps the pieces as one text.
  ErrorCode Store(std::initializer_list<std::string_view> pieces, Text& stored);

  size_t size() const { return words_.size(); }
  bool empty() const { return words_.empty(); }
  PandPWord& operator[](size_t word) { return words_[word]; }
  const PandPWord& operator[](size_t word) const { return words_[word]; }
  PandPWord& back() { return words_.back(); }
  std::span<PandPWord> words() { return words_.span(); }
  std::span<const PandPWord> words() const { return words_.span(); }
  // The first word that starts at this byte of the text, or size().
  size_t FindWordAt(i32 from) const;

  DomainSlot& At(size_t word, size_t domain) { return slots_[word * rules_.domain_count + domain]; }
  const DomainSlot& At(size_t word, size_t domain) const {
    return slots_[word * rules_.domain_count + domain];
  }

  std::string_view Ort(size_t word) const { return At(word, rules_.core.ort).text.value_or(""); }
  std::string_view Pos(size_t word) const { return At(word, rules_.core.pos).text.value_or(""); }
  std::string_view PlainPos(size_t word) const { return words_[word].retag.value_or(Pos(word)); }
  void SetOrt(size_t word, std::string_view ort) { At(word, rules_.core.ort).text = ort; }
  void SetPos(size_t word, std::string_view pos) { At(word, rules_.core.pos).text = pos; }
  // Before a change that PlainPos is not to show.
  void KeepPlainPos(size_t word) { words_[word].retag = PlainPos(word); }

  const PandPSpan& Chunk(size_t word) const { return At(word, rules_.core.phr).span; }
  const PandPSpan& Token(size_t word) const { return At(word, rules_.core.tokt).span; }
  PandPSpan& Token(size_t word) { return At(word, rules_.core.tokt).span; }
  // The word behind the span that starts at `word`, or else the next word.
  size_t BehindChunk(size_t word) const { return Behind(Chunk(word), word); }
  size_t BehindToken(size_t word) const { return Behind(Token(word), word); }

  void AddSpan(size_t domain, size_t first, size_t last, Text label);
  // Tags the words as one chunk of this name.
  ErrorCode AddPHRRange(size_t first, size_t last, std::string_view name);

  // Notes the parts of speech as they are now, joined by blanks.
  ErrorCode CreatePOSString();
  std::string_view PosStringFrom(size_t word) const { return PosSubjectFrom(word).text(); }
  // Rules match every word's rest of the string: its text is checked once, not for each of them.
  RegexSubject PosSubjectFrom(size_t word) const { return pos_subject_.Suffix(pos_offsets_[word]); }

  std::string_view text() const { return text_; }
  Text phrase_type() const { return phrase_type_; }
  void set_phrase_type(std::string_view type) { phrase_type_ = type; }

 private:
  static size_t Behind(const PandPSpan& span, size_t word) {
    return (span.starts ? std::max<size_t>(span.last, word) : word) + 1;
  }

  const PandPRules& rules_;
  std::string_view text_;
  Text phrase_type_;
  Vector<PandPWord> words_{rules_.heap};
  Vector<DomainSlot> slots_{rules_.heap};  // for each word, one for each domain
  mrblstring pos_string_{rules_.heap};
  RegexSubject pos_subject_{""};  // of pos_string_
  Vector<size_t> pos_offsets_{rules_.heap};
  Vector<mrblstring> stored_{rules_.heap};
  size_t stored_count_ = 0;  // the others wait to be used again
  // For each byte of the text, the first word that starts there, or kNoWord.
  static constexpr u32 kNoWord = UINT32_MAX;
  Vector<u32> first_word_at_{rules_.heap};
};

// What every pass works on.
struct PandPWork {
  explicit PandPWork(const ResourceBundle& rsrc) : log(rsrc, kPhrasingModule), rules(rsrc) {}

  bool tracing() const { return log.IsOn(kLogDetail); }

  Log log;
  PandPRules rules;
  PandPSentence sentence{rules};
  mrblstring scratch{rules.heap};  // holds nothing across a call
};

}  // namespace kx::prosody::pandp

// A trace line of the passes.
#define KX_PANDP_TRACE(work, ...) KX_LOG((work).log, ::kx::kLogDetail, __VA_ARGS__)
