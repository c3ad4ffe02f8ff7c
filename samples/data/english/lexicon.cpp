/*
 * Builds the word list in stages, each resting on the ones before: the pronouncing dictionary
 * first, then the hand-written words over it, then the forms derived from both. After these the
 * spelling rules fill gaps alone, and the function words lose their accent last. A source that
 * names an unknown word or phoneme stops the build with an exception.
 */
#include "samples/data/english/lexicon.h"

#include "common/base/strings.h"
#include "datakit/byte_writer.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/pronouncing_dictionary.h"
#include "samples/data/english/regular_forms.h"
#include "samples/data/english/source_file.h"
#include "samples/data/english/spelling_rules.h"

namespace kx::samples {
namespace {

std::string WithoutAccent(std::string transcription) {
  std::ranges::replace(transcription, kPrimaryStress, kSecondaryStress);
  return transcription;
}

// For words that a source takes for granted. It throws instead of adding an empty entry, as the
// map's operator[] would.
const std::string& TranscriptionOf(const std::string& word, const Lexicon& lexicon) {
  const auto entry = lexicon.transcriptions.find(word);
  if (entry == lexicon.transcriptions.end()) throw std::runtime_error("unknown word: " + word);
  return entry->second;
}

// The first word keeps its accent.
std::string TranscribeCompound(std::string_view words, const Lexicon& lexicon) {
  std::string compound;
  for (const std::string& word : SplitAtBlanks(words)) {
    const std::string& part = TranscriptionOf(word, lexicon);
    compound += compound.empty() ? part : kSyllableBoundary + WithoutAccent(part);
  }
  return compound;
}

void AddOwnWords(Lexicon& lexicon) {
  for (const Row& row : ReadTable("words.txt", 2)) {
    const std::string_view sound = row[1];
    // Assignment replaces a reading from the dictionary. After "=" the parts are looked up at
    // once, so they must stand in the dictionary or in an earlier row.
    lexicon.transcriptions[row[0]] =
        sound.starts_with('=') ? TranscribeCompound(sound.substr(1), lexicon) : Transcribe(sound);
    // The new reading holds for the word in all uses, so the verb no longer counts as having
    // another.
    lexicon.verb_homographs.erase(row[0]);
  }
}

void MarkFunctionWords(Lexicon& lexicon) {
  for (const Row& row : ReadTable("function_words.txt", 2)) {
    for (const std::string& word : SplitAtBlanks(row[1])) {
      // Repeating a word does no harm to its sound, since no primary mark is left to replace; its
      // class is that of the last row.
      lexicon.transcriptions[word] = WithoutAccent(TranscriptionOf(word, lexicon));
      lexicon.function_words[word] = row[0];
    }
  }
}

// The pronouncing dictionary leaves out the words that its letter-to-sound rules read right. The
// recogniser's word list, "abridging AH B R IH JH IH NG", names them and confirms each reading;
// the rules give the stress, which the list lacks.
void AddWordsOfTheRules(Lexicon& lexicon) {
  if (!std::filesystem::exists(KX_WORD_LIST)) return;
  const SpellingRules rules(KX_SPELLING_RULES);
  const datakit::Bytes bytes = datakit::ReadFile(KX_WORD_LIST);
  for (const std::string_view line :
       Tokens({reinterpret_cast<const char*>(bytes.data()), bytes.size()}, "\n")) {
    const std::size_t blank = line.find(' ');
    if (blank == std::string_view::npos) continue;
    const std::string word(line.substr(0, blank));
    if (lexicon.transcriptions.contains(word)) continue;
    const std::string entry = rules.Entry(word, line.substr(blank + 1));
    if (!entry.empty()) AddPronouncingEntry(entry, lexicon);
  }
}

}  // namespace

std::string Transcribe(std::string_view names) {
  std::string transcription;
  for (std::string_view name : Tokens(names, " ")) {
    if (name == ".") {
      transcription += kSyllableBoundary;
      continue;
    }
    // The notation and the transcription use the apostrophe differently: here it means the primary
    // stress, written '"', while "," becomes the secondary "'". So "hh ax . 'l ow" gives h$-"lo.
    if (name.starts_with('\'') || name.starts_with(',')) {
      transcription += name.front() == ',' ? kSecondaryStress : kPrimaryStress;
      name.remove_prefix(1);
    }
    const Phoneme* phoneme = FindPhoneme(name);
    if (phoneme == nullptr) throw std::runtime_error("unknown phoneme in " + std::string(names));
    transcription += phoneme->code;
  }
  return transcription;
}

// The order matters. Regular forms come after the own words so as to include theirs, and before
// the function words so as to be built on accented sounds.
Lexicon BuildLexicon() {
  Lexicon lexicon = ReadPronouncingDictionary(KX_PRONOUNCING_DICTIONARY);
  AddOwnWords(lexicon);
  AddRegularForms(lexicon.transcriptions);
  AddWordsOfTheRules(lexicon);
  MarkFunctionWords(lexicon);
  return lexicon;
}

}  // namespace kx::samples
