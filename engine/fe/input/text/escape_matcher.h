// Decides whether an escape sequence starts at an ESC byte, how long it is and what it stands for.
// A sequence has the key form, ESC \key=value\, or the slash form, ESC / and one of + > ^.
#pragma once

#include "fe/input/blocks/external_data.h"
#include "fe/input/text/escape_definitions.h"

namespace kx {

// The views last until the matcher's next match.
struct EscapeSequence {
  MarkerType type = MARKER_UNDEF;  // stays so when the sequence is well-formed but means nothing
  u32 start = 0;                   // where the language's pattern saw it begin: as a rule, 0
  u32 length = 0;
  std::optional<u32> number{};
  std::optional<std::string_view> text{};
  std::string_view extension{};  // the written text behind the colon of a type of input
};

class EscapeMatcher {
 public:
  static constexpr ErrorCode kNotRecognised = kEscapeCodes.Error(Reason::kFailure);
  static constexpr ErrorCode kNoDefinitions = kEscapeCodes.Error(Reason::kBadArgument);
  static constexpr MarkerType kLastTypeWithDefault = MARKER_INT_HEXA;

  EscapeMatcher(const ResourceBundle& rsrc, RegexInstance& regex);

  // Registers with the loader, which then brings the definitions.
  ErrorCode ObjOpen(ExternalData& loader);
  void ProcessStart() { in_multiword_ = false; }

  // No more of a text than this is looked at.
  size_t max_length() const { return max_length_; }

  // `text` runs from the ESC on.
  ErrorCode Match(std::string_view text, EscapeSequence& sequence);
  // The language's default for a marker type; of type MARKER_UNDEF when there is none.
  EscapeSequence GetDefault(MarkerType type) const;

 private:
  // The whole match, the key or type character, and the two places for a value.
  using Groups = std::array<RegexGroup, 4>;

  ErrorCode Run(const RegexPattern& pattern, const RegexSubject& subject, size_t start, u32 options,
                Groups& groups);
  ErrorCode Recognise(std::string_view text, EscapeSequence& sequence);
  ErrorCode ReadSlashForm(char name, EscapeSequence& sequence) const;
  ErrorCode ReadKeyForm(std::string_view text, const Groups& groups, EscapeSequence& sequence);
  ErrorCode ReadValue(std::string_view value, EscapeSequence& sequence);
  ErrorCode ReadValidated(const EscapeDefinitions::Validation& validation, std::string_view value,
                          EscapeSequence& sequence);
  ErrorCode ReadString(std::string_view value, EscapeSequence& sequence);
  ErrorCode ReadNumber(std::string_view value, EscapeSequence& sequence) const;
  void TakeMissingValue(EscapeSequence& sequence) const;
  void TakeBlankValue(EscapeSequence& sequence) const;
  void MapValueWord(EscapeSequence& sequence) const;
  bool IsNumeric(MarkerType type) const;

  const ResourceBundle& rsrc_;
  Log log_;
  RegexInstance& regex_;
  EscapeDefinitions definitions_;
  size_t max_length_ = 0;
  bool in_multiword_ = false;
  mrblstring text_;
  mrblstring extension_;
};

// Whether a backslash at `position` makes the next character, a backslash or a quote, plain text.
constexpr bool IsEscapedPair(std::string_view text, size_t position) {
  const char next = CharAt(text, position + 1);
  return CharAt(text, position) == '\\' && (next == '\\' || next == '"');
}

}  // namespace kx
