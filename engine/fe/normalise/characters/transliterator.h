// The walk over one block of text and its markers, which fills an OutputBlock.
#pragma once

#include "fe/normalise/characters/output_block.h"
#include "fe/support/dictionaries.h"
#include "fe/support/normalised_text.h"

namespace kx::characters {

struct Options {
  bool use_latin = false;       // ASCII letters are in the language "latin"
  bool look_up_a_to_z = false;  // spelling takes letters and digits from the dictionary too
};

struct InputBlock {
  std::string_view text;  // without a terminator
  std::span<const MarkerT> markers;
  i32 shift = 0;  // of all marker positions
  bool single_character = false;
};

// Serves one block.
class Transliterator {
 public:
  Transliterator(const Dictionaries& dictionaries, const Log& log, Options options,
                 const InputBlock& input, mrblstring& scratch, OutputBlock& output);

  ErrorCode Run();

 private:
  // A blank goes between native and Latin characters.
  enum class Script { kNative, kLatin, kOther };

  struct Form {
    std::string_view text;  // empty: the character is dropped
    Language language = Language::kNone;
    Script script = Script::kOther;
  };
  // What has become of the characters of the word that is being read.
  enum class WordState { kEmpty, kAllDropped, kWritten };

  bool MarkerIsDue() const;
  MarkerT TakeMarker();
  ErrorCode Pass(const MarkerT& marker);
  ErrorCode HandleMarker(MarkerT marker);
  ErrorCode SeparateFromText();
  ErrorCode SetLanguage(std::string_view name);
  void SetType(const char* type);

  ErrorCode HandlePhoneticRegion(MarkerT opening);
  ErrorCode WritePlaceholders(size_t end);
  ErrorCode PassMarkersInRegion();
  ErrorCode ClosePhoneticRegion();

  ErrorCode HandleCharacter();
  ErrorCode FindForm(std::string_view character, Form& form);
  ErrorCode LookUp(std::string_view character, Form& form);
  ErrorCode HandleDropped(std::string_view character);
  ErrorCode WriteRead(const Form& form);
  ErrorCode WriteSpelled(std::string_view character, const Form& form);
  ErrorCode StandInForDroppedWord();

  bool spells() const { return !pass_through_ && (spelling_ || input_.single_character); }

  const Dictionaries& dictionaries_;
  const Log& log_;
  const Options options_;
  const InputBlock& input_;
  mrblstring& scratch_;
  OutputBlock& output_;
  const u32 base_;

  size_t at_ = 0;
  std::span<const MarkerT> markers_;  // those that have not been passed on
  const char* type_ = kNormalName.data();
  bool spelling_ = false;
  bool alphanumeric_ = false;
  bool phonetic_ = false;
  bool pass_through_ = false;
  Language language_ = Language::kNone;
  Script previous_script_ = Script::kOther;
  WordState word_ = WordState::kEmpty;
};

}  // namespace kx::characters
