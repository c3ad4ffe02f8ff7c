#include "samples/data/english/lexicon.h"

#include "common/base/strings.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/pronouncing_dictionary.h"
#include "samples/data/english/regular_forms.h"
#include "samples/data/english/source_file.h"

namespace kx::samples {
namespace {

std::string WithoutAccent(std::string transcription) {
  std::ranges::replace(transcription, kPrimaryStress, kSecondaryStress);
  return transcription;
}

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
    lexicon.transcriptions[row[0]] =
        sound.starts_with('=') ? TranscribeCompound(sound.substr(1), lexicon) : Transcribe(sound);
    lexicon.verb_homographs.erase(row[0]);
  }
}

void MarkFunctionWords(Lexicon& lexicon) {
  for (const Row& row : ReadTable("function_words.txt", 2)) {
    for (const std::string& word : SplitAtBlanks(row[1])) {
      lexicon.transcriptions[word] = WithoutAccent(TranscriptionOf(word, lexicon));
      lexicon.function_words[word] = row[0];
    }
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

Lexicon BuildLexicon() {
  Lexicon lexicon = ReadPronouncingDictionary(KX_PRONOUNCING_DICTIONARY);
  AddOwnWords(lexicon);
  AddRegularForms(lexicon.transcriptions);
  MarkFunctionWords(lexicon);
  return lexicon;
}

}  // namespace kx::samples
