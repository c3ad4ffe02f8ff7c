/*
 * Derives the spelling and sound of regular forms from known words. For a word of three letters or
 * more, endings and the presence of related forms tell whether it is a verb or an adjective, and
 * thus which forms it gets. Spelling and sound are built apart: letters decide about doubling, a
 * dropped "e" or "i" for "y", while the last phoneme decides how "s" and "ed" sound. The forms
 * gather in a map of their own, so none of them serves as a stem, and are merged in at the end.
 */
#include "samples/data/english/regular_forms.h"

#include "common/base/strings.h"
#include "samples/data/english/lexicon.h"
#include "samples/data/english/phonemes.h"

namespace kx::samples {
namespace {

using Words = std::map<std::string, std::string>;

// Base looks at the third letter from the end, so shorter words must not reach it; they get a
// possessive at most.
constexpr size_t kShortestStem = 3;
constexpr std::string_view kVowelLetters = "aeiou";

struct Word {
  std::string spelling;
  std::string sound;

  const Phoneme& last_phoneme() const { return PhonemeOf(sound.back()); }
  // The names become a string of codes in which the last code is looked up: "s z sh" is searched
  // as "szS".
  bool EndsInSound(std::string_view names) const {
    return Contains(Transcribe(names), sound.back());
  }
  bool EndsIn(std::initializer_list<std::string_view> endings) const {
    return std::ranges::any_of(endings, [&](auto ending) { return spelling.ends_with(ending); });
  }
  // Needs two letters at least, which Run makes sure of.
  bool EndsInConsonantAndY() const {
    return spelling.ends_with('y') && !Contains(kVowelLetters, spelling[spelling.size() - 2]);
  }
  std::string Without(size_t letters) const {
    return spelling.substr(0, spelling.size() - letters);
  }
  // "happi" of "happily".
  std::string WithYAsI() const { return EndsInConsonantAndY() ? Without(1) + 'i' : spelling; }
};

// A final consonant moves into the new syllable.
std::string WithVowelEnding(const Word& stem, std::string_view names) {
  std::string sound = stem.sound;
  // A vowel has no consonant to give, and "ng" cannot begin a syllable. So "hit, "hIt, becomes
  // "hI-tIN with "ih ng", but "sing", "sIN, becomes "sIN-IN.
  const bool stays = stem.last_phoneme().is_vowel() || stem.EndsInSound("ng");
  sound.insert(sound.size() - (stays ? 0 : 1), 1, kSyllableBoundary);
  return sound + Transcribe(names);
}

// Behind a hissing sound the ending needs a vowel of its own: "bus", "b^s, gives "b^-s$z.
// Otherwise it takes the voicing of the last phoneme, as in "k@ts for "cats".
std::string WithS(const Word& stem) {
  if (stem.EndsInSound("s z sh zh ch jh")) return WithVowelEnding(stem, "ax z");
  return stem.sound + Transcribe(stem.last_phoneme().voiced ? "z" : "s");
}

// The same scheme as for "s", with t and d as the sounds that need the vowel: "hate", "het, gives
// "he-t$d.
std::string WithEd(const Word& stem) {
  if (stem.EndsInSound("t d")) return WithVowelEnding(stem, "ax d");
  return stem.sound + Transcribe(stem.last_phoneme().voiced ? "d" : "t");
}

// Also serves for the verb's form in "s", which is spelled and spoken by the same rules.
Word Plural(const Word& stem) {
  const bool takes_e = stem.EndsInConsonantAndY() || stem.EndsIn({"s", "x", "z", "ch", "sh"});
  return {stem.WithYAsI() + (takes_e ? "es" : "s"), WithS(stem)};
}

class FormMaker {
 public:
  explicit FormMaker(const Words& known) : known_(known) {}

  Words Run() {
    for (const auto& [spelling, sound] : known_) {
      // Leaves out spellings with an apostrophe or a digit, so the other reading of a homograph,
      // such as "record2", gets no forms.
      if (spelling.size() > 1 && std::ranges::all_of(spelling, tts_kx_cstdlib_isalpha)) {
        AddFormsOf({spelling, sound});
      }
    }
    // The forms are moved out, so a maker runs once.
    return std::move(forms_);
  }

 private:
  // If two words lead to the same spelling, the first one added stays.
  void Add(const Word& form) { forms_.emplace(form.spelling, form.sound); }

  void AddFormsOf(const Word& word) {
    AddPossessive(word);
    if (word.spelling.size() < kShortestStem) return;
    if (!IsInflected(word)) Add(Plural(word));
    if (IsVerb(word)) AddVerbForms(word);
    if (IsAdjective(word)) AddAdjectiveForms(word);
    AddBritishSpelling(word);
  }

  // The engine adds the dictionary's ending "'s", a "z", to any word; only the others need entries.
  void AddPossessive(const Word& word) {
    // "cat" gives "k@ts, which differs from "k@t with a plain z, and so gets an entry; "dog" ends
    // in a voiced sound and gets none. Plurals whose singular is known are passed over.
    const std::string sound = WithS(word);
    const bool is_plural = word.EndsIn({"s"}) && known_.contains(word.Without(1));
    if (!is_plural && sound != word.sound + Transcribe("z")) Add({word.spelling + "'s", sound});
  }

  // Keeps a second "s" off words that seem to have an ending already. "glass", "bonus" and "need"
  // do not count as such.
  bool IsInflected(const Word& word) const {
    return (word.EndsIn({"s"}) && !word.EndsIn({"ss", "us"})) ||
           (word.EndsIn({"ed", "ly"}) && !word.EndsIn({"eed"}));
  }

  // The spelling before "ed" or "er". The last letter doubles behind a short, accented vowel.
  static std::string Base(const Word& word) {
    const std::string& letters = word.spelling;
    if (letters.ends_with('e')) return word.Without(1);
    const size_t size = letters.size();
    // Without a boundary rfind gives npos, and adding 1 wraps it to 0, the start of the word.
    // "stop", "stAp, has a mark there and becomes "stopp"; the last syllable of "open", "o-p$n,
    // has none, so nothing doubles.
    const size_t last_syllable = word.sound.rfind(kSyllableBoundary) + 1;
    const bool doubles =
        Contains("bdglmnprt", letters[size - 1]) && Contains(kVowelLetters, letters[size - 2]) &&
        !Contains(kVowelLetters, letters[size - 3]) && Contains("\"'", word.sound[last_syllable]);
    return doubles ? letters + letters.back() : word.WithYAsI();
  }

  // "carry" and "see" stay whole before "ing", where Base would give "carri" and "se".
  static std::string Participle(const Word& word) {
    return (word.EndsIn({"y", "ee"}) ? word.spelling : Base(word)) + "ing";
  }

  // Whether the dictionary has the form, and as one of this word: "hated" is none of "hat".
  bool HasForm(const Word& word, const std::string& form) const {
    // Boundaries and marks are dropped because an ending moves them. "hated" is then het$d, which
    // begins with het of "hate" but not with h@t of "hat".
    const auto bare = [](std::string sound) {
      std::erase_if(sound, [](char code) { return Contains("-\"'", code); });
      return sound;
    };
    const auto entry = known_.find(form);
    return entry != known_.end() && bare(entry->second).starts_with(bare(word.sound));
  }

  bool IsVerb(const Word& word) const {
    return word.EndsIn({"ize", "ify"}) || HasForm(word, Base(word) + "ed") ||
           HasForm(word, Participle(word));
  }

  bool IsAdjective(const Word& word) const {
    return word.EndsIn({"ous", "ful", "less", "ive", "ical", "ish"}) ||
           HasForm(word, word.WithYAsI() + "ly") || HasForm(word, word.WithYAsI() + "ness") ||
           HasForm(word, Base(word) + "est") ||
           (word.EndsIn({"y"}) && HasForm(word, Base(word) + "er"));
  }

  void AddVerbForms(const Word& verb) {
    const Word past{Base(verb) + "ed", WithEd(verb)};
    const Word participle{Participle(verb), WithVowelEnding(verb, "ih ng")};
    const Word agent{Base(verb) + "er", WithVowelEnding(verb, "er")};
    const Word able{Base(verb) + "able", WithVowelEnding(verb, "ax . b ax l")};
    // All these forms are added even if just one of them was known; those the dictionary has stay
    // as they are when the maps are merged.
    for (const Word& form : {past, participle, agent, Plural(agent), able}) Add(form);
    Add({participle.spelling + "ly", participle.sound + Transcribe(". l iy")});
    Add({"un" + past.spelling, Transcribe("ax n .") + past.sound});
    for (const Word& form : {verb, past, participle}) {
      Add({"re" + form.spelling, Transcribe("r iy .") + form.sound});
    }
  }

  void AddAdjectiveForms(const Word& word) {
    constexpr std::ptrdiff_t kMostBoundariesToCompare = 1;
    std::string before_ly = word.sound;
    // The "l" of "ly" takes the place of a final one: "cool", "kul, gives "ku-li. In the next step
    // the final vowel of "happy" weakens, so "h@-pi gives "h@-p$-li, while "dry", which ends in
    // another vowel, keeps its sound.
    if (word.EndsInSound("l")) before_ly.pop_back();
    if (word.EndsInConsonantAndY() && word.EndsInSound("iy"))
      before_ly.back() = FindPhoneme("ax")->code;
    Add({word.WithYAsI() + "ly", before_ly + Transcribe(". l iy")});
    Add({"un" + word.spelling, Transcribe("ax n .") + word.sound});
    Add({word.WithYAsI() + "ness", word.sound + Transcribe(". n ax s")});
    // Two boundaries mean three syllables, as in "beautiful", and such words get no "er" or "est".
    if (std::ranges::count(word.sound, kSyllableBoundary) > kMostBoundariesToCompare) return;
    Add({Base(word) + "er", WithVowelEnding(word, "er")});
    Add({Base(word) + "est", WithVowelEnding(word, "ax s t")});
  }

  void AddBritishSpelling(const Word& word) {
    for (const std::string_view ending : {"ize", "izes", "ized", "izing", "ization", "izations"}) {
      if (!word.spelling.ends_with(ending)) continue;
      Word british = word;
      // The letter behind the "i" of the ending: in "organize", 8 - 3 + 1 = 6 is the "z". The
      // sound is kept.
      british.spelling[word.spelling.size() - ending.size() + 1] = 's';
      Add(british);
    }
  }

  const Words& known_;
  Words forms_;
};

}  // namespace

// The forms are complete before the merge begins, so the map does not change while it is being
// read. A merge leaves existing keys alone.
void AddRegularForms(Words& words) { words.merge(FormMaker(words).Run()); }

}  // namespace kx::samples
