/*
 * Turns the lexicon and several text tables into the entries of two dictionary files. The helpers
 * fill settings and named sub-dictionaries of a DictionaryWriter, and the two functions at the end
 * choose the helpers and return the finished bytes. The sub-dictionary "tn" has two sources,
 * abbreviations and labelled words, which the last field of an entry keeps apart.
 */
#include "samples/data/english/dictionary.h"

#include <sstream>

#include "common/base/strings.h"
#include "common/text/utf8.h"
#include "datakit/dictionary_writer.h"
#include "samples/data/english/lexicon.h"
#include "samples/data/english/phonemes.h"
#include "samples/data/english/source_file.h"

namespace kx::samples {
namespace {

using datakit::DictionaryWriter;

// What the abbreviation stage checks of an entry in "tn".
constexpr char kCheckSpelling[] = "1";
constexpr char kCheckSpellingAndPeriod[] = "5";
constexpr char kOnlyForTokenRules[] = "8";

void AddSettings(DictionaryWriter& dictionary) {
  // The raw string can hold a quote and a closing parenthesis because it ends only where the two
  // meet in that reverse order.
  dictionary.Setting("versioninfo", "5.2.5")
      .Setting("esctn", "normal|spell|spell:alphanumeric|alphanumeric|characters|digits")
      .Setting("punctuation", R"(!"#$%&'()*+,-./:;<=>?@[]{}€£¥¢°×÷±)")
      .Setting("ppabbrscanback", "34|39|40|91");  // " ' ( [
}

void AddWords(const Lexicon& lexicon, datakit::SubDictionaryWriter& words) {
  for (const auto& [word, transcription] : lexicon.transcriptions) {
    // A function word gets a second field after its transcription; other words have just the one.
    std::vector<std::string> fields{transcription};
    if (lexicon.function_words.contains(word)) fields.push_back(lexicon.function_words.at(word));
    words.AddFields(word, fields);
  }
  for (const Row& row : ReadTable("letters.txt", 2)) {
    // The empty second field keeps "spell" in third place.
    words.AddFields(row[0], {Transcribe(row[1]), "", "spell"});
  }
}

// The character's bytes in hexadecimal, from the character itself or from "U+00A0".
std::string CharacterKey(std::string character) {
  constexpr int kHexadecimal = 16;
  if (character.starts_with("U+")) {
    character = Utf8Char(char32_t(std::stoi(character.substr(2), nullptr, kHexadecimal))).view();
  }
  std::ostringstream key;
  // Going through u8 keeps bytes above 7F from turning negative, and int makes the stream print a
  // number instead of a character: U+00A0 is C2 A0 in UTF-8 and gives "c2a0".
  for (const u8 byte : character) key << std::hex << int{byte};
  return key.str();
}

void AddCharacters(datakit::SubDictionaryWriter& characters) {
  for (const Row& row : ReadTable("characters.txt", 3)) {
    // Blanks separate the characters of a row, so a blank itself has to be given in the "U+" form.
    for (const std::string& character : SplitAtBlanks(row[0])) {
      characters.AddFields(CharacterKey(character), {row[1], row[2]});
    }
  }
}

void AddAbbreviations(DictionaryWriter& dictionary) {
  for (const Row& row : ReadTable("abbreviations.txt", 3)) {
    for (const std::string& written : SplitAtBlanks(row[0])) {
      const bool needs_period = written.ends_with('.');
      // The flag counts as 1 here and takes off the final period: "Dr." is looked up as "dr",
      // keeps "Dr." as its spelling and gets "5".
      const std::string letters = written.substr(0, written.size() - needs_period);
      if (!row[1].empty()) {
        dictionary["tn"].AddFields(
            LowerCase(letters),
            {row[1], "", "", written, needs_period ? kCheckSpellingAndPeriod : kCheckSpelling});
      }
      // This key keeps its capitals and has a period even if the table's form has none. It does
      // not depend on row[1], so an abbreviation without an expansion can still be listed.
      if (row[2] == "leads") dictionary["neosnbs"].AddFields(letters + '.', {"1"});
    }
  }
}

void AddLabelled(const std::string& written, const std::string& label, const std::string& spoken,
                 DictionaryWriter& dictionary) {
  // The key is stored as written, not in lower case as for abbreviations, and the spelling stays
  // empty.
  dictionary["tn"].AddFields(written, {spoken, label, "", "", kOnlyForTokenRules});
}

// What the token rules ask for by label.
void AddLabelledWords(const Lexicon& lexicon, DictionaryWriter& dictionary) {
  for (const Row& row : ReadTable("symbols.txt", 4)) {
    for (const std::string& written : SplitAtBlanks(row[1])) {
      AddLabelled(written, row[0], row[2], dictionary);
      if (!row[3].empty()) AddLabelled(written, "one_" + row[0], row[3], dictionary);
    }
  }
  // The word is a copy because its first letter is changed below. As keys here keep their case,
  // the capitalized form needs an entry of its own, and its spoken form is capitalized too.
  for (std::string word : lexicon.verb_homographs) {
    AddLabelled(word, "verb", word + kOtherReading, dictionary);
    word[0] = char(std::toupper(word[0]));
    AddLabelled(word, "verb", word + kOtherReading, dictionary);
  }
}

// The phonetic input rewriter puts this byte for each blank of the text that it looks up.
constexpr char kBlankInKey = '\x11';
constexpr std::string_view kSyllableStart = ".";

// A blank between words is a syllable boundary. A stress mark begins its syllable, also behind a
// blank or a boundary.
void AddPhoneticPiece(const std::string& piece, const std::string& symbols,
                      datakit::SubDictionaryWriter& alphabet) {
  alphabet.Add(piece, symbols);
  if (!symbols.starts_with(kSyllableStart) || piece == kSyllableStart) return;
  // These two keys take in the blank or boundary before the piece, so that the result has one
  // boundary and not two: "'" with the symbols ".'" also gets keys for blank and "'" and for ".'",
  // all three giving ".'".
  alphabet.Add(kBlankInKey + piece, symbols);
  alphabet.Add(std::string{kSyllableStart} + piece, symbols);
}

void AddIpa(datakit::SubDictionaryWriter& ipa) {
  ipa.Add(std::string{kBlankInKey}, std::string{kSyllableStart});
  for (const Row& row : ReadTable("ipa.txt", 2)) {
    for (const std::string& piece : SplitAtBlanks(row[0])) AddPhoneticPiece(piece, row[1], ipa);
  }
}

// The language's XTS is the alphabet of its phonemes' symbols, with the marks of qzp.
void AddXts(datakit::SubDictionaryWriter& xts) {
  xts.Add(std::string{kBlankInKey}, std::string{kSyllableStart});
  for (const std::string mark : {".", "'", "'2"}) {
    AddPhoneticPiece(mark, mark == kSyllableStart ? mark : std::string{kSyllableStart} + mark, xts);
  }
  for (const Phoneme& phoneme : kPhonemes) {
    const std::string symbol{phoneme.symbol};
    // Silence is left out, so the alphabet has no entry for its symbol.
    if (phoneme.code != kSilence) xts.Add(symbol, symbol);
  }
}

}  // namespace

datakit::Bytes WriteSystemDictionary() {
  DictionaryWriter dictionary;
  AddXts(dictionary["xts_enuC"]);
  AddIpa(dictionary["ipa_enuC"]);
  return dictionary.Finish();
}

datakit::Bytes WriteDictionary(const Lexicon& lexicon) {
  DictionaryWriter dictionary;
  AddSettings(dictionary);
  AddWords(lexicon, dictionary["g2p"]);
  AddCharacters(dictionary["utfunixlit"]);
  AddAbbreviations(dictionary);
  AddLabelledWords(lexicon, dictionary);
  return dictionary.Finish();
}

}  // namespace kx::samples
