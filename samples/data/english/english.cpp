/*
 * Gathers the front end's data for American English and installs each part under its own path.
 * Some parts are standard ones from datakit, others are built here from source files, and the
 * dictionary and the letter-to-sound tree share one lexicon. The sentence patterns have their
 * named definitions expanded before they are written.
 */
#include "samples/data/english/english.h"

#include <iostream>
#include <map>
#include <regex>
#include <stdexcept>

#include "datakit/grammar/assembler.h"
#include "datakit/input/escape_writer.h"
#include "datakit/input/sentence_writer.h"
#include "datakit/input/word_writer.h"
#include "datakit/phoneme_map_writer.h"
#include "datakit/tokens/token_writer.h"
#include "samples/data/english/dictionary.h"
#include "samples/data/english/letter_to_sound.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/source_file.h"

namespace kx::samples {
namespace {

datakit::Bytes WritePhonemeMap() {
  // The three marks are not in kPhonemes, so they are put in by hand ahead of the phonemes.
  datakit::PhonemeMap map{
      "enu", {{{kSyllableBoundary}, "."}, {{kPrimaryStress}, "'"}, {{kSecondaryStress}, "'2"}}};
  for (const Phoneme& phoneme : kPhonemes) {
    map.pairs.emplace_back(std::string{phoneme.code}, phoneme.symbol);
  }
  return datakit::WritePhonemeMaps({map});
}

// The patterns of sentence_ends.txt. As in the token rules, a line "define Name pattern" lets the
// lines below write {Name} for that pattern, as a group that does not capture.
std::vector<std::string> ReadSentenceEnds() {
  static const std::regex kDefine(R"(define\s+([A-Za-z]\w*)\s+(.*\S))");
  // Escapes come first so that their braces are not taken for names: \p{L} is copied whole, and \{
  // does not open a reference. A name starts with a letter, which leaves repeat counts such as {2}
  // alone.
  static const std::regex kPiece(R"(\\[pPxg]\{\w+\}|\\.|\{([A-Za-z]\w*)\})");
  std::map<std::string, std::string> definitions;
  std::vector<std::string> patterns;
  for (const std::string& line : ReadLines("sentence_ends.txt")) {
    std::smatch parts;
    const bool defines = std::regex_match(line, parts, kDefine);
    std::string rest = defines ? parts[2].str() : line;
    std::string pattern;
    // The match points into rest, so the prefix and the piece must be used before the step
    // replaces rest with the suffix.
    for (std::smatch piece; std::regex_search(rest, piece, kPiece); rest = piece.suffix()) {
      pattern += piece.prefix();
      if (!piece[1].matched) {
        pattern += piece.str();
      } else if (const auto known = definitions.find(piece[1]); known != definitions.end()) {
        // The group keeps alternatives together: with Name as a|b, {Name}c becomes (?:a|b)c, not
        // a|bc.
        pattern += "(?:" + known->second + ")";
      } else {
        throw std::runtime_error("sentence_ends.txt: " + piece.str() + " is unknown");
      }
    }
    pattern += rest;
    if (defines) {
      // Stored already expanded, so a definition can use only names from lines above it, and
      // defining a name again affects only later lines.
      definitions[parts[1]] = pattern;
    } else {
      patterns.push_back(pattern);
    }
  }
  return patterns;
}

datakit::Bytes WriteSentenceEnds() {
  datakit::SentenceEnds ends;
  for (const std::string& pattern : ReadSentenceEnds()) ends.After(pattern);
  // The pattern finds an empty line with either line ending: in \r\n\r\n it matches from the first
  // \n.
  return ends.Before(R"(\n\r?\n)").PhraseBoundaries(",;:.").Write();
}

}  // namespace

void AddEnglish(const Install& install) {
  install.AddData("pp/text/parser/enu", datakit::StandardEscapes().Write());
  install.AddData("pp/sent/parser/enu", WriteSentenceEnds());
  install.AddData("pp/word/parser/enu", datakit::WordBreaks().Write());
  const Lexicon lexicon = BuildLexicon();
  install.AddData("dct/enu", WriteDictionary(lexicon));
  // The tree's size and its scores on held-out words are printed to standard output.
  install.AddData("lts/enu", WriteLetterToSound(lexicon, std::cout));
  install.AddData("sysdct", WriteSystemDictionary());
  install.AddData("depes/enu", datakit::AssembleGrammar(ReadSource("grammar.txt")));
  install.AddData("tokentn/enu", datakit::WriteTokenRules(
                                     datakit::ParseTokenRules(ReadSource("token_rules.txt"))));
  install.AddData("phonmap/enu", WritePhonemeMap());
  install.AddNotice("festlex-cmu",
                    "The dictionary is converted, with words, endings and stress levels added.");
}

}  // namespace kx::samples
