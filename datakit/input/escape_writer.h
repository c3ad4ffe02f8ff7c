// Writes the text parser's data file, form "PPTE": the escape sequences of a language.
//
//   EscapeVocabulary escapes;
//   escapes.Number("rate", MARKER_SET_RATE_100, {50, 400}, 100)
//       .Text("tn", MARKER_SET_TN, "normal")
//       .Words("readmode", MARKER_SET_READ_MODE, {{"sent", 1}, {"char", 2}}, "sent")
//       .Key("para", MARKER_PARAGRAPH_BOUNDARY);
//   install.AddData("pp/text/parser/enu", escapes.Write());
//
// A default is what a key without a value gives, and what a MARKER_SET_DEFAULT key restores.
#pragma once

#include <map>
#include <optional>

#include "datakit/pattern_writer.h"
#include "datakit/riff_writer.h"
#include "fe/input/text/escape_format.h"

namespace kx::datakit {

class EscapeVocabulary {
 public:
  struct Limits {
    u32 minimum;
    u32 maximum;
  };
  using ValueWords = std::map<std::string, u16>;

  // Begins with the usual patterns: ESC\key\, ESC\key=value\ and the three slash forms.
  EscapeVocabulary();

  // A key whose value is a decimal number, which is clamped to the limits.
  EscapeVocabulary& Number(std::string key, MarkerType type, Limits limits,
                           std::optional<u32> default_value = std::nullopt);
  // A key whose value is any string.
  EscapeVocabulary& Text(std::string key, MarkerType type, std::string default_text = "");
  // A key whose value is one of some words, each for a number. Another word gives the default.
  // A vocabulary with such keys needs the words "qzp", "pyt" and "diacritized" for the type of
  // input.
  EscapeVocabulary& Words(std::string key, MarkerType type, ValueWords words,
                          std::string default_word = "");

  // The rows of the file's tables, of which the three above are made.
  EscapeVocabulary& Key(std::string key, MarkerType type,
                        std::optional<u32> default_value = std::nullopt);
  EscapeVocabulary& Validate(MarkerType type, std::string pattern, EscapeValueKind kind);
  EscapeVocabulary& MapWords(MarkerType type, ValueWords words);
  EscapeVocabulary& DefaultText(MarkerType type, std::string text);
  EscapeVocabulary& Pattern(std::string_view name, std::string source);

  Bytes Write(const RiffOptions& options = {}) const;

 private:
  struct KeyRow {
    std::string name;
    MarkerType type;
    u32 default_value;
  };
  struct Validation {
    std::string pattern;
    EscapeValueKind kind;
  };

  std::vector<KeyRow> keys_;
  std::map<MarkerType, Limits> ranges_;
  std::map<MarkerType, Validation> validations_;
  std::map<MarkerType, ValueWords> words_;
  std::map<std::string, std::vector<MarkerType>> default_texts_;
  std::map<std::string, std::string> patterns_;
};

// A key for each marker that text can carry, with the keys that other stages rely on among them.
EscapeVocabulary StandardEscapes();

}  // namespace kx::datakit
