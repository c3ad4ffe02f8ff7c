// The words of the language and how they sound. phonemes.h describes a transcription.
#pragma once

#include <map>
#include <set>
#include <string>

namespace kx::samples {

// Behind a word, it names the word's other reading, which a token rule chooses: "record2".
inline constexpr char kOtherReading = '2';

struct Lexicon {
  // By the word in lower case, or as it is written if only that spelling sounds so.
  std::map<std::string, std::string> transcriptions;
  std::map<std::string, std::string> function_words;  // their classes
  std::set<std::string> verb_homographs;              // their other reading is the verb's
};

// The pronouncing dictionary, with words.txt, the regular forms, and function_words.txt.
Lexicon BuildLexicon();

// From the notation of the sources, "hh ax . 'l ow". A secondary stress is written ",".
std::string Transcribe(std::string_view names);

}  // namespace kx::samples
