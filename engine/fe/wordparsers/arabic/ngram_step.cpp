/*
 * Vowels the words that are still open, letter by letter, from dictionaries of short windows of
 * text. CutIntoSlots divides the whole sentence once, so that windows can reach across word
 * boundaries. VowelWord then moves current_ through the slots of its word, and for each one
 * VowelLetter collects scored solutions, from the input's own marks and from the windows around
 * the letter, and appends the chosen one to the form. The words must come in text order, as
 * current_ only moves forward.
 */
#include "fe/wordparsers/arabic/ngram_step.h"

#include "common/text/utf8.h"
#include "fe/wordparsers/arabic/forms.h"

namespace kx::arabic {
namespace {

constexpr std::string_view kFiller = "@";  // beyond the ends of the sentence
constexpr std::string_view kNumberSymbol = "α";
constexpr std::string_view kOuterBlankSymbol = "Φ";
constexpr std::string_view kReplacementSign = "√";  // the group gives the letter too
constexpr std::string_view kNoEntry = "FAIL_DICT_LOOKUP";
constexpr u64 kGivenScore = 20000;  // of what the input itself says

struct AraNgramSolution {
  mrblstring text;
  u64 score;
};

// The entries of the last keys, also of those that have none.
class AraNgramCache {
 public:
  struct Entry {
    const NgramDictionary* dictionary;
    mrblstring key;
    mrblstring value;
  };

  explicit AraNgramCache(Heap heap) : entries_(heap) {}

  // Dictionaries are told apart by address, so they must not move during a run. The result points
  // into the cache and lasts until the next Add.
  const Entry* Find(const NgramDictionary& dictionary, std::string_view key) const {
    for (const Entry& entry : entries_) {
      if (entry.dictionary == &dictionary && entry.key == key) return &entry;
    }
    return nullptr;
  }

  ErrorCode Add(const NgramDictionary& dictionary, std::string_view key, std::string_view value) {
    Entry entry{&dictionary, mrblstring(entries_.heap()), mrblstring(entries_.heap())};
    KX_TRY(entry.key.Assign(key));
    KX_TRY(entry.value.Assign(value));
    // The oldest entry goes, however recently it was used.
    if (entries_.size() == kCapacity) entries_.Remove(0);
    return entries_.Add(std::move(entry));
  }

 private:
  static constexpr size_t kCapacity = 20;
  Vector<Entry> entries_;
};

// Why the word is left alone, or null.
const char* ReasonToSkip(const AraWordRecord& word, std::string_view text) {
  if (word.span_end || word.prediacritised || word.phonetic)
    return "as dict word exists, is vowelled, is phonetic or pre-diacritized";
  if (word.digits || word.punctuation) return "as digit/punctuation class";
  if (word.latin) return "as latin";
  if (word.spelled) return "as in spell mode";
  return text.starts_with(kPhoneticSign) ? "as phonetic" : nullptr;
}

class NgramVoweller {
 public:
  NgramVoweller(AraSentence& sentence, const Dictionaries& dictionaries)
      : sentence_(sentence),
        settings_(sentence.settings()),
        log_(sentence.log()),
        dictionaries_(dictionaries) {}

  ErrorCode Run() {
    KX_TRY(CutIntoSlots());
    const std::span<AraWordRecord> words = sentence_.words();
    for (size_t i = 0; i < words.size(); ++i) {
      AraWordRecord& word = words[i];
      if (const char* reason = ReasonToSkip(word, sentence_.TextOf(i, i))) {
        // Jumps to the end of a found group, so that its later words are not vowelled one by one.
        i = word.span_end.value_or(i);
        KX_LOG(log_, kLogDetail, "NGRAM SKIPPING %zu-%zu %s", word.start, words[i].end, reason);
        continue;
      }
      KX_TRY(VowelWord(word, sentence_.TextOf(i, i)));
      KX_LOG(log_, kLogDetail, "NGRAM SKIPPING space");
    }
    return kOk;
  }

 private:
  // What takes one place in a key: a character, or a whole number or punctuation word.
  struct Slot {
    size_t start;
    std::string_view text;
  };

  ErrorCode CutIntoSlots() {
    const std::string_view text = sentence_.text();
    const std::span<AraWordRecord> words = sentence_.words();
    auto word = words.begin();
    for (size_t at = 0, end = 0; at < text.size(); at = end) {
      while (word != words.end() && word->end <= at) ++word;
      // A slot ends at the next character or at the next word boundary, whichever comes first. So
      // a slot begins at each word's start, which the test for numbers and punctuation below
      // relies on.
      end = std::min(tts_kx_utf8_GetNextUtf8Offset(text, at), word == words.end() ? text.size()
                                                              : word->start > at  ? word->start
                                                                                  : word->end);
      std::string_view slot = text.substr(at, end - at);
      if (word != words.end() && word->start == at && (word->digits || word->punctuation)) {
        // A number takes one place whatever its length: "fy 1984" becomes f, y, a blank and "α".
        // Keys thus don't depend on its digits.
        slot = word->digits ? kNumberSymbol : settings_.PunctuationSymbol(text[at]);
        end = word->end;
      }
      KX_TRY(slots_.Add({at, slot}));
    }
    return kOk;
  }

  ErrorCode VowelWord(AraWordRecord& word, std::string_view text) {
    // Marks in front of the first letter belong to no slot and would be lost without this.
    KX_TRY(word.form.Assign(sentence_.store().VowelsBefore(word.start)));
    while (current_ < slots_.size() && slots_[current_].start < word.start) ++current_;
    for (; current_ < slots_.size() && slots_[current_].start < word.end; ++current_) {
      KX_TRY(VowelLetter(word.form));
    }
    // `text` is the stripped word, so a form equal to it has gained nothing and needs no
    // correction.
    word.has_ngram_form = word.form != text;
    if (word.has_ngram_form) KX_TRY(PostCorrect(settings_, word.form));
    KX_LOG(log_, kLogDetail, "--> NGRAM WORD SOLUTION \"%s\"%s", word.form.CStr(),
           word.has_ngram_form ? "" : " (unchanged)");
    return kOk;
  }

  ErrorCode VowelLetter(mrblstring& form) {
    const auto [position, letter] = slots_[current_];
    KX_LOG(log_, kLogDetail, "NGRAM PROCESSING [%zu] \"%c\"", position, letter[0]);
    const std::optional<char> variant = sentence_.store().VariantAt(position);
    const std::string_view vowels = sentence_.store().VowelsBefore(position + letter.size());
    solutions_.Clear();
    // With both the variant and the marks given, nothing is left to find out, and the dictionaries
    // are not asked.
    if (variant && !vowels.empty()) {
      KX_TRY(AddSolution({&*variant, 1}, vowels, kGivenScore));
    } else {
      // The letter with its given marks, if any, is put in first. It keeps solutions_ from being
      // empty, and Choose relies on finding it at the front.
      KX_TRY(AddSolution(letter, vowels, variant || !vowels.empty() ? kGivenScore : 0));
      KX_TRY(ConsultDictionaries());
    }

    const AraNgramSolution* chosen = nullptr;
    if (variant) {
      KX_TRY(ChooseForVariant(*variant, chosen));
    } else {
      chosen = Choose(!vowels.empty());
    }
    LogSolution("NGRAM SELECTED", *chosen);
    return form.Append(chosen->text);
  }

  // Equal texts share one solution and add up their scores, so each window votes: "ka" with 5 and
  // again with 7 ends at 12. The joined text stays in scratch_, where AddVariants logs it.
  ErrorCode AddSolution(std::string_view letter, std::string_view marks, u64 score) {
    KX_TRY(scratch_.AssignAll({letter, marks}));
    for (AraNgramSolution& solution : solutions_) {
      if (solution.text != scratch_) continue;
      solution.score += score;
      return kOk;
    }
    KX_TRY(solutions_.Add({mrblstring(heap_), score}));
    return solutions_.back().text.Assign(scratch_);
  }

  // Backs off from dictionary to dictionary until one knows a window.
  ErrorCode ConsultDictionaries() {
    bool known = false;
    for (size_t i = 0; i < settings_.ngram_dictionaries.size() && !known; ++i) {
      const NgramDictionary& dictionary = settings_.ngram_dictionaries[i];
      KX_LOG(log_, kLogDetail, "%s %zu=\"%s\"", i == 0 ? "!!USING DICT" : "!!BACKING OFF TO DICT",
             i, dictionary.name.CStr());
      // Windows of one dictionary are all tried, even after a hit, since their counts add up. Only
      // the step to the next dictionary depends on `known`.
      for (size_t place = dictionary.level; place >= 1; --place) {
        bool usable = false;
        KX_TRY(BuildKey(dictionary.level, place, usable));
        std::string_view value = kNoEntry;
        if (usable) KX_TRY(LookUp(dictionary, value));
        // Covers an unusable window as well as a key without an entry.
        if (value == kNoEntry) continue;
        known = true;
        KX_TRY(AddVariants(value, place));
      }
    }
    return kOk;
  }

  // The window of `level` slots that has the current letter at `place`, counted from 1.
  ErrorCode BuildKey(size_t level, size_t place, bool& usable) {
    key_.Clear();
    for (size_t i = 1; i <= level; ++i) {
      // A place beyond either end of the sentence has no slot and gets the filler: for the "k" of
      // "ktb", level 3 and place 2 give "@kt".
      const Slot* slot = slots_.GetElemAt(current_ + i - place);
      KX_TRY(key_.Append(slot != nullptr ? slot->text : kFiller));
    }
    const size_t fillers = key_.size() - TrimLeft(key_, kFiller).size();
    const size_t letters_so_far = std::min(place, current_ + 1);
    // The letter may not be the last of its window. In "@kt" one filler and one letter make up
    // place 2, so it is usable; the sum fails only if the sentence itself begins the window with
    // "@", which would pass for padding.
    usable = place < level && fillers + letters_so_far == place;
    if (!usable) {
      KX_LOG(log_, kLogDetail, "NGRAM IGNORING szUnVoweledNgramStr = \"%s\"", key_.CStr());
      return kOk;
    }
    // Blanks at the edges of a window get their own symbol; those inside stay. " kt" is looked up
    // as "Φkt".
    if (key_.back() == ' ') KX_TRY(key_.Replace(key_.size() - 1, 1, kOuterBlankSymbol));
    if (key_[0] == ' ') KX_TRY(key_.Replace(0, 1, kOuterBlankSymbol));
    KX_LOG(log_, kLogDetail, "NGRAM useLetterNum = %zu szUnVoweledNgramStr = \"%s\"", place,
           key_.CStr());
    return kOk;
  }

  ErrorCode LookUp(const NgramDictionary& dictionary, std::string_view& value) {
    constexpr size_t kMaxSolutionsForCaching = 4;
    if (const AraNgramCache::Entry* cached = cache_.Find(dictionary, key_)) {
      value = cached->value;
      KX_LOG(log_, kLogDetail, "NGRAM FOUND \"%s\" in cache, cachedDictStr = \"%s\"", key_.CStr(),
             cached->value.CStr());
      if (value == kNoEntry)
        KX_LOG(log_, kLogDetail, "NGRAM DICT LOOKUP \"%s\" FAILS (CACHED)", key_.CStr());
      return kOk;
    }
    DctEntries entries;
    KX_TRY(dictionaries_.PartLookup(dictionary.name, key_, settings_.ngram_parts, entries));
    if (entries.empty()) {
      KX_LOG(log_, kLogDetail, "NGRAM DICT LOOKUP \"%s\" FAILS", key_.CStr());
    } else {
      value = entries[0].text;
      // Cached values don't carry a separator, so the one of the last real hit serves them too.
      // This relies on the n-gram dictionaries sharing one.
      separator_ = entries.separator();
      KX_LOG(log_, kLogDetail, "NGRAM DICT LOOKUP \"%s\" SUCCEEDS \"%.*s\"", key_.CStr(),
             KX_SV(value));
    }
    // A miss is stored as well, with kNoEntry as its value. The limit counts the solutions
    // collected for this letter before the new entry adds its own.
    return solutions_.size() <= kMaxSolutionsForCaching ? cache_.Add(dictionary, key_, value) : kOk;
  }

  // An entry is a count followed by variants, each with one group of marks per place of the
  // window. With "," as the separator, "12,a;i;" and place 2 add the letter with "i" at 12. A
  // negative count becomes 0.
  ErrorCode AddVariants(std::string_view entry, size_t place) {
    const u32 count = std::max(tts_kx_cstdlib_atoi(TakeField(entry, separator_)), 0);
    for (std::string_view variant; !(variant = TakeField(entry, separator_)).empty();) {
      const std::string_view group = DctEntry{variant, ';'}.Field(place - 1);
      const bool replaces = group.starts_with(kReplacementSign);
      // A group that starts with the sign brings its own letter: "√Ba" gives "Ba" in place of the
      // current letter and its marks.
      KX_TRY(replaces ? AddSolution("", group.substr(kReplacementSign.size()), count)
                      : AddSolution(slots_[current_].text, group, count));
      KX_LOG(log_, kLogDetail, "ADD SOLUTION \"%s\"(%u)", scratch_.CStr(), count);
    }
    return kOk;
  }

  // The last of the highest score among the solutions that are `eligible`, or null.
  template <class Predicate>
  const AraNgramSolution* Best(Predicate eligible) const {
    const AraNgramSolution* best = nullptr;
    for (const AraNgramSolution& solution : solutions_) {
      // The score may be equal, so a later solution wins a tie.
      if (eligible(solution.text.view()) && (best == nullptr || solution.score >= best->score))
        best = &solution;
    }
    return best;
  }

  ErrorCode ChooseForVariant(char variant, const AraNgramSolution*& chosen) {
    chosen = Best([&](std::string_view text) { return Contains(text, variant); });
    if (chosen == nullptr) {
      KX_LOG(log_, kLogDetail,
             "NO SOLUTION CONTAINING DIACRITIC \"%c\" - see if solution with vowel", variant);
      // Second choice: any solution that has a vowel mark, even without the variant.
      chosen = Best([&](std::string_view text) {
        return std::any_of(text.begin(), text.end(),
                           [&](char ch) { return settings_.IsDiacritic(ch); });
      });
    }
    if (chosen != nullptr) {
      LogSolution("FORCE NGRAM", *chosen);
      return kOk;
    }
    // Last resort: the bare letter. "B" and "X" fall back to the plain alif, any other variant
    // stands for itself.
    const char backup = Contains("BX", variant) ? kPlainAlif : variant;
    solutions_.Clear();
    KX_TRY(AddSolution({&backup, 1}, "", 0));
    chosen = &solutions_.front();
    LogSolution("BACKUP NGRAM", *chosen);
    return kOk;
  }

  // What the input gave yields only to a solution that goes on from it.
  const AraNgramSolution* Choose(bool has_given_vowels) const {
    const std::string_view required = has_given_vowels ? solutions_.front().text.view() : "";
    const AraNgramSolution* given = nullptr;
    for (const AraNgramSolution& solution : solutions_) {
      LogSolution("NGRAM", solution);
      // Exactly 20000 means that no window has added to what the input gave. Once one has, say to
      // 20012, this finds nothing and the highest score among the matching solutions decides.
      if (solution.score == kGivenScore && solution.text.view().starts_with(required))
        given = &solution;
    }
    if (given == nullptr)
      return Best([&](std::string_view text) { return text.starts_with(required); });
    const AraNgramSolution* chosen = given;
    for (const AraNgramSolution& solution : solutions_) {
      // Any longer solution that begins with the given one replaces it, whatever its score; the
      // last such wins.
      if (solution.text.size() > given->text.size() &&
          solution.text.view().starts_with(given->text.view()))
        chosen = &solution;
    }
    return chosen;
  }

  // The index comes from the address, so `solution` must be an element of solutions_.
  void LogSolution(const char* label, const AraNgramSolution& solution) const {
    KX_LOG(log_, kLogDetail, "%s SOLUTION[%td] \"%s\" %zu", label, &solution - solutions_.data(),
           solution.text.CStr(), size_t{solution.score});
  }

  AraSentence& sentence_;
  const Settings& settings_;
  const Log& log_;
  const Dictionaries& dictionaries_;
  // Initialised from sentence_ and used by the containers below, so it has to stand between them.
  Heap heap_ = sentence_.heap();
  Vector<Slot> slots_{heap_};
  size_t current_ = 0;  // the slot of the letter that is being vowelled
  Vector<AraNgramSolution> solutions_{heap_};
  AraNgramCache cache_{heap_};
  mrblstring key_{heap_};
  mrblstring scratch_{heap_};
  char separator_ = '\0';
};

}  // namespace

ErrorCode ApplyNgrams(AraSentence& sentence, const Dictionaries& dictionaries) {
  const auto& ngram_dictionaries = sentence.settings().ngram_dictionaries;
  // Level 0 in the first dictionary switches the step off, whatever dictionaries follow.
  if (ngram_dictionaries.empty() || ngram_dictionaries.front().level == 0) return kOk;
  return NgramVoweller(sentence, dictionaries).Run();
}

}  // namespace kx::arabic
