/*
 * Splits a sentence into words at separators, finds a pronunciation for each and appends word
 * records to the linguistic database, interleaved with records for the tokens that lie around
 * them. StartSentence sorts the tokens into queues; AddWord then applies the regions that start
 * before the word's end, pronounces the word, stores it and lets the remaining tokens follow.
 * Words are handled strictly from left to right, because the queues, the current region and the
 * last record all move forward with them. After the last word, Process empties the queues.
 */
#include "fe/pronunciation/words/fe_oneword.h"

#include "common/base/sort.h"
#include "common/runtime/component.h"
#include "fe/pronunciation/words/lexicon.h"
#include "fe/pronunciation/words/phonetic_input.h"
#include "fe/pronunciation/words/word_annotator.h"
#include "fe/support/data_names.h"
#include "fe/support/normalised_text.h"
#include "fe/support/punctuation.h"
#include "fe/support/settings.h"

namespace kx::words {
namespace {

constexpr std::string_view kDefaultPartOfSpeech = "N";

// The tokens of one kind that have no word record yet, in the order of the text.
class TokenQueue {
 public:
  explicit TokenQueue(Heap heap) : tokens_(heap) {}

  // Can be called again for each sentence, as it drops the old tokens and starts from the front.
  ErrorCode Fill(const Sentence& sentence, TokenType type) {
    tokens_.Clear();
    next_ = 0;
    for (const Token token : sentence.Tokens()) {
      if (token.Is(type)) KX_TRY(tokens_.Add(token));
    }
    // Stable, so tokens with the same start stay in the order of their records.
    StableSort(tokens_, [](Token a, Token b) { return a.From() < b.From(); });
    return kOk;
  }

  // The next token if it starts before `limit`, else no record.
  Token TakeBefore(size_t limit) {
    // The empty Token ends the `while` loops that call this.
    return next_ < tokens_.size() && tokens_[next_].From() < limit ? tokens_[next_++] : Token();
  }

  // For positions in rising order, from the first token that has not been taken.
  bool Covers(size_t position) {
    while (next_ < tokens_.size() && tokens_[next_].To() <= position) ++next_;
    // A token from 3 to 6 covers 3 and 5 but not 6, where the loop above has already dropped it. A
    // dropped token cannot come back, hence the need for rising positions.
    return next_ < tokens_.size() && tokens_[next_].From() <= position;
  }

 private:
  Vector<Token> tokens_;
  size_t next_ = 0;
};

// What a region's record says about the words in it.
struct Region {
  // At 0 a default region lies behind every word, so it has no hold on any.
  size_t to = 0;
  std::string_view type = kNormalName;
  std::string_view language = {};

  // The type is the tag up to the first underscore. The strings are views into the token's text,
  // not copies.
  static Region Of(Token token) {
    std::string_view rest = token.Text(LD_T_TNTAG);
    Region region{token.To(), TakeField(rest, '_')};
    if (region.type == kLatinName || rest == kLatinName) region.language = kLatinName;
    // For phonetic regions a language map other than "lid" replaces the language chosen above.
    if (region.type == kPhoneticName && token.Text(LD_T_LANGMAP) != "lid") {
      region.language = token.Text(LD_T_LANGMAP);
    }
    return region;
  }
};

class Oneword : public Component {
 public:
  static constexpr ModuleInfo kModule{"FE_ONEWORD", "5.0", 157};
  static constexpr u32 kTag = 62340;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;

  explicit Oneword(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(dictionaries_.Open(rsrc()));
    return ObjReopen();
  }
  ErrorCode ObjReopen() {
    KX_TRY(phonetic_.Open(rsrc()));
    KX_TRY(lexicon_.OpenLetterToSound(rsrc()));
    FeSettings settings(dictionaries_);
    // One part is assumed if the setting is missing.
    lexicon_.set_part_count(u8(settings["nrpart_g2p"].NumberOr(1)));
    return settings.status();
  }
  ErrorCode ProcessStart(SafeHandle) {
    annotator_.StartRequest();
    return kOk;
  }
  ErrorCode Process(SafeHandle lingdb, ProcessResult& result);
  ErrorCode ProcessEnd() { return kOk; }

 private:
  ErrorCode StartSentence();
  ErrorCode AddWord(size_t from, size_t to);
  ErrorCode AddRegionsBefore(size_t limit);
  ErrorCode AddAnnotationsUpTo(size_t end, Word word);
  ErrorCode AddRecordFor(Token token, WordType type);

  ErrorCode Pronounce(size_t from, size_t to);
  ErrorCode PronounceGiven(size_t to);
  ErrorCode PronounceStretch(std::string_view text, bool spelled, bool ends_word);

  SharedObject<iLingDB> lingdb_;
  Dictionaries dictionaries_;
  Lexicon lexicon_{dictionaries_, log(), heap()};
  PhoneticInput phonetic_{log(), heap()};
  WordAnnotator annotator_{heap()};
  Pronunciation pronunciation_{heap()};

  Sentence sentence_;
  std::string_view text_;
  // The latest record of whatever type; the next one is appended behind it, so it moves with each
  // Append.
  Word last_;
  TokenQueue regions_{heap()};
  TokenQueue matches_{heap()};
  TokenQueue spoken_forms_{heap()};  // the matches again, for spelled regions
  TokenQueue inflections_{heap()};
  Region region_;
  // Kept from word to word, since a bracketed name may contain separators.
  bool in_character_name_ = false;
};

ErrorCode Oneword::Process(SafeHandle lingdb, ProcessResult& result) {
  result = RESULTS_FULL;
  sentence_ = Sentence(*lingdb_.table(), lingdb);
  text_ = sentence_.Text();
  if (text_.empty()) return kOk;
  KX_TRY(StartSentence());
  for (const std::string_view word : Tokens(text_, kWordSeparators)) {
    // Tokens yields views into `text_`, so the pointer difference is the word's offset.
    const size_t from = size_t(word.data() - text_.data());
    KX_TRY(AddWord(from, from + word.size()));
  }
  // Regions that start behind the last word still get their records.
  KX_TRY(AddRegionsBefore(kNoOffset));
  // AddAnnotationsUpTo adds 1 to this limit, so it must not be the largest size_t, which would
  // wrap to 0.
  return AddAnnotationsUpTo(kMaxFieldCount, Word());
}

ErrorCode Oneword::StartSentence() {
  last_ = Word();
  region_ = {};
  in_character_name_ = false;
  annotator_.StartSentence(sentence_.Markers(), DataNames(params()).language());
  KX_TRY(regions_.Fill(sentence_, TOKEN_USER_TN));
  KX_TRY(matches_.Fill(sentence_, TOKEN_INT_TN));
  // Filled twice from the same tokens because Covers discards tokens that TakeBefore still has to
  // deliver from the other queue.
  KX_TRY(spoken_forms_.Fill(sentence_, TOKEN_INT_TN));
  return inflections_.Fill(sentence_, TOKEN_CASEGENDER);
}

ErrorCode Oneword::AddWord(size_t from, size_t to) {
  // Uses the word's end, not its start, so that a region starting inside the word already applies
  // to it.
  KX_TRY(AddRegionsBefore(to));
  // For a region ending at 20, a word that starts at 20 is outside and goes back to the defaults.
  if (from >= region_.to) region_ = {};
  pronunciation_.Clear();
  // Once the transcription is used up, further words of the region go through Pronounce.
  const bool given = region_.type == kPhoneticName && !phonetic_.empty();
  KX_TRY(given ? PronounceGiven(to) : Pronounce(from, to));
  // Punctuation that stands alone is no word.
  if (pronunciation_.phonemes.empty() && !pronunciation_.unknown) return kOk;

  // A word dropped above leaves its tokens in the queues; they follow the next word or the end of
  // the sentence.
  KX_TRY(sentence_.Append(last_, WORD_DCT, from, to));
  // Copied because the annotations below move `last_` on.
  const Word word = last_;
  const std::string_view label = pronunciation_.part_of_speech;
  KX_TRY(word.Set(LD_W_PHON, pronunciation_.phonemes));
  KX_TRY(word.Set(LD_W_POS, label.empty() ? kDefaultPartOfSpeech : label));
  if (!pronunciation_.inflection.empty()) KX_TRY(word.Set(LD_W_CGN, pronunciation_.inflection));
  if (pronunciation_.unknown) KX_TRY(word.Set(LD_W_OOV, 1));
  KX_TRY(annotator_.Annotate(word, region_.language));
  return AddAnnotationsUpTo(to, word);
}

ErrorCode Oneword::AddRegionsBefore(size_t limit) {
  while (const Token token = regions_.TakeBefore(limit)) {
    KX_TRY(AddRecordFor(token, WORD_USER_TN));
    region_ = Region::Of(token);
    if (region_.type != kPhoneticName) continue;
    std::string_view transcription = token.Text(LD_T_NORM);
    transcription = TakeField(transcription, kPassThroughMark);
    // `last_` is the region's own record here, just appended by AddRecordFor.
    KX_TRY(last_.Set(LD_W_PHON, transcription));
    phonetic_.Start(transcription, region_.language);
  }
  return kOk;
}

// These records stand behind the word in which they start. An inflection may start at its end.
ErrorCode Oneword::AddAnnotationsUpTo(size_t end, Word word) {
  while (const Token token = matches_.TakeBefore(end)) KX_TRY(AddRecordFor(token, WORD_INT_TN));
  // For a word ending at 9 the limit is 10, so an inflection at 9 is taken, while a match at 9
  // waits for the next word.
  while (const Token token = inflections_.TakeBefore(end + 1)) {
    KX_TRY(AddRecordFor(token, WORD_CASEGENDER));
    // Replaces an inflection that came from the pronunciation; of several tokens the last one
    // stays.
    if (word) KX_TRY(word.Set(LD_W_CGN, token.Text(LD_T_TNTAG)));
  }
  return kOk;
}

ErrorCode Oneword::AddRecordFor(Token token, WordType type) {
  KX_TRY(sentence_.Append(last_, type, token.From(), token.To()));
  return last_.Set(LD_W_TNTAG, token.Text(LD_T_TNTAG));
}

// The last word of a phonetic region takes all that is left of its transcription.
ErrorCode Oneword::PronounceGiven(size_t to) {
  // If no further word follows, the search gives npos, which is beyond any region's end, so the
  // sentence's last word counts too.
  const bool is_last = text_.find_first_not_of(kWordSeparators, to) >= region_.to;
  do {
    KX_TRY(phonetic_.AddNextWord(pronunciation_));
  } while (is_last && !phonetic_.empty());
  return kOk;
}

// In a spelled region the names of characters and the spoken forms of tokens are still words.
ErrorCode Oneword::Pronounce(size_t from, size_t to) {
  const bool spelling = IsSpelling(region_.type);
  lexicon_.set_domain(spelling ? kSpellName : region_.type);
  // Covers moves its queue forward, so this must be asked for positions that never go back.
  const auto is_spelled = [&](size_t at) {
    return spelling && !in_character_name_ && !spoken_forms_.Covers(at);
  };
  const auto stands_at = [&](std::string_view glyph, size_t at) {
    return text_.substr(at).starts_with(glyph);
  };
  while (from < to) {
    if (stands_at(kSpellingBracket, from)) {
      // The same glyph opens and closes a name, so each one flips the state.
      in_character_name_ = !in_character_name_;
      from += kSpellingBracket.size();
    } else if (stands_at(kPhoneticPlaceholder, from) && region_.type == kPhoneticName) {
      from += kPhoneticPlaceholder.size();
    } else {
      const bool spelled = is_spelled(from);
      // In a spelled word from 0 to 5 with a spoken form at 2 to 4, the stretches are 0 to 2
      // spelled, 2 to 4 read and 4 to 5 spelled. A stretch has at least one byte, so the loop
      // advances.
      size_t end = from + 1;
      while (end < to && !stands_at(kSpellingBracket, end) && is_spelled(end) == spelled) ++end;
      KX_TRY(PronounceStretch(text_.substr(from, end - from), spelled, end == to));
      from = end;
    }
  }
  return kOk;
}

// The punctuation behind spelled characters is not spelled; it makes a pause.
ErrorCode Oneword::PronounceStretch(std::string_view text, bool spelled, bool ends_word) {
  if (!spelled) return lexicon_.Read(text, pronunciation_);
  const std::string_view letters = WithoutTrailingPunctuation(dictionaries_, text);
  const bool stands_alone = letters.empty() && pronunciation_.phonemes.empty();
  // If the dot counts as punctuation, "ab." at the end of a word is spelled as "ab". A lone "."
  // with nothing pronounced before it is passed whole, as is a stretch inside the word.
  return lexicon_.Spell(ends_word && !stands_alone ? letters : text, pronunciation_);
}

constexpr ComponentInterface IFeOneword = MakeStageInterface<Oneword>();

}  // namespace
}  // namespace kx::words

kx::ErrorCode kx::tts_kx_fe_oneword_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<words::Oneword>(words::IFeOneword, version, table);
}
