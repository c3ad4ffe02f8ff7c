/*
 * Turns dictionary lines into transcriptions. A line is split into syllables that are stressed or
 * not, the ending and length of the word decide which stress becomes the accent, and the marked
 * syllables are joined. The first reading of a word is stored under the word itself; a verb that
 * sounds different from it goes under the word with kOtherReading behind it.
 */
#include "samples/data/english/pronouncing_dictionary.h"

#include "common/base/strings.h"
#include "datakit/byte_writer.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/source_file.h"

namespace kx::samples {
namespace {

struct Syllable {
  std::string phonemes;
  bool stressed = false;
};

// The part of speech is a view into the parsed line, so an entry must not outlive that line.
struct Entry {
  std::string word;
  std::string_view part_of_speech;
  std::vector<Syllable> syllables;
};

Entry ParseEntry(std::string_view line) {
  Entry entry;
  Syllable syllable;
  // The brackets only separate items here; it is the digit that closes a syllable. In the line for
  // "record", r and ax gather until "0" stores r$ unstressed, then k, ao, r and d until "1" stores
  // kOrd stressed.
  for (const std::string_view item : Tokens(line, "()\" ")) {
    if (entry.word.empty()) {
      entry.word = LowerCase(std::string(item));
    } else if (entry.part_of_speech.empty()) {
      entry.part_of_speech = item;
    } else if (item == "0" || item == "1") {
      syllable.stressed = item == "1";
      entry.syllables.push_back(std::exchange(syllable, {}));
    } else {
      syllable.phonemes += Transcribe(item);
    }
  }
  return entry;
}

bool HasEnding(std::string_view word, std::string_view endings) {
  // A plural counts like its singular: "nations" is tried as "nation", which ends in "tion".
  if (word.ends_with('s') && HasEnding(word.substr(0, word.size() - 1), endings)) return true;
  for (const std::string_view ending : Tokens(endings, " ")) {
    if (word.ends_with(ending)) return true;
  }
  return false;
}

// The source has one level of stress, so the spelling must tell which stress is the main one.
size_t AccentedSyllable(const Entry& entry) {
  constexpr std::string_view kDrawAccent =
      "tion sion ic ical ically ity itie ian ial ious ual ental ology teen teenth eer ee ese ette "
      "oon esque self selve stand stood";
  constexpr std::string_view kLeaveAccent =
      "ary arie ory orie ony ate ated ating ator ative ize ized izing izer ism fy fied fying";
  constexpr size_t kLongWord = 4;  // syllables

  std::vector<size_t> stressed;
  for (size_t i = 0; i < entry.syllables.size(); ++i) {
    if (entry.syllables[i].stressed) stressed.push_back(i);
  }
  // Without a stress in the source, the first syllable still gets the accent.
  if (stressed.empty()) return 0;
  if (stressed.size() == 1 || HasEnding(entry.word, kDrawAccent)) return stressed.back();
  const size_t count = entry.syllables.size();
  // At least two stresses are left here, so there is one before the last. With syllables 0 and 2
  // of "dictionary" stressed, "ary" gives the accent to 0; by length alone, four syllables would
  // give it to 2.
  if (stressed.back() == count - 1 || HasEnding(entry.word, kLeaveAccent)) {
    return stressed[stressed.size() - 2];
  }
  return count >= kLongWord ? stressed.back() : stressed.front();
}

std::string TranscriptionOf(const Entry& entry) {
  const size_t accented = AccentedSyllable(entry);
  std::string transcription;
  for (size_t i = 0; i < entry.syllables.size(); ++i) {
    if (i > 0) transcription += kSyllableBoundary;
    if (i == accented) transcription += kPrimaryStress;
    if (i != accented && entry.syllables[i].stressed) transcription += kSecondaryStress;
    transcription += entry.syllables[i].phonemes;
  }
  return transcription;
}

}  // namespace

// A word's first entry is its usual reading; a verb's follows those of nouns and adjectives.
Lexicon ReadPronouncingDictionary(const std::filesystem::path& path) {
  const datakit::Bytes bytes = datakit::ReadFile(path);
  const std::string text(bytes.begin(), bytes.end());
  Lexicon lexicon;
  for (const std::string_view line : Tokens(text, "\n")) AddPronouncingEntry(line, lexicon);
  return lexicon;
}

void AddPronouncingEntry(std::string_view line, Lexicon& lexicon) {
  const Entry entry = ParseEntry(line);
  // A line without syllables adds nothing.
  if (entry.syllables.empty()) return;
  const std::string transcription = TranscriptionOf(entry);
  // This refers to the stored reading, old or new. It stays valid through the insertion below,
  // because a map does not move its elements.
  const std::string& usual =
      lexicon.transcriptions.emplace(entry.word, transcription).first->second;
  // A verb that comes first, or sounds like the usual reading, needs no second entry.
  if (entry.part_of_speech == "v" && transcription != usual) {
    lexicon.transcriptions[entry.word + kOtherReading] = transcription;
    lexicon.verb_homographs.insert(entry.word);
  }
}

}  // namespace kx::samples
