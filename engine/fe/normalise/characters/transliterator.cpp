/*
 * Turns one block of text into its written form by walking over text and markers in step. Run
 * handles the markers that are due before the character at the same offset. A character becomes
 * itself or a form from the dictionary, and is then written as read text or as spelling. Phonetic
 * input is taken as a whole region: its phonemes go into a marker and placeholders into the text.
 * word_ records whether the current word has produced output, so that a phonetic word does not
 * vanish.
 */
#include "fe/normalise/characters/transliterator.h"

#include "common/base/numbers.h"
#include "common/sentence/text_edit.h"
#include "fe/normalise/support/stage_support.h"

namespace kx::characters {
namespace {

constexpr std::string_view kBlank = " ";
constexpr std::string_view kBlankGlyph = "░";
// The phonetic placeholder in the depes code page.
constexpr std::string_view kDepesPlaceholder = "\x15";
constexpr std::string_view kSentenceEndMarks = "!.;?";

bool OpensPhoneticRegion(const MarkerT& marker) {
  return marker.type == MARKER_SET_TYPE_OF_INPUT && marker.value() == UTOI_PHON_QZP;
}

// The place is kept without the argument. A language change needs no more, because MarkLanguages
// writes the language markers of the output.
MarkerT AsSync(MarkerT marker) {
  return {.type = MARKER_SYNC, .ref_pos = marker.ref_pos, .cur_pos = marker.cur_pos};
}

// In "a##b" the first "#" ends a word and the second does not. A "#" right behind a tag such as
// "\TQ\" does not either.
bool SeparatesPhoneticWords(std::string_view phonemes, size_t at) {
  if (at == 0 || !Contains("#_", phonemes[at]) || Contains(" #_", phonemes[at - 1])) return false;
  constexpr size_t kTagLength = 4;  // as in "\TQ\"
  const std::string_view tag = at >= kTagLength ? phonemes.substr(at - kTagLength, kTagLength) : "";
  return !(StartsWithNoCase(tag, "\\t") && tag.ends_with('\\'));
}

// The cast matters where char is signed, as bytes from 0x80 up would then compare below '\r'. Such
// bytes are kept, so "é" stays while "-" and the blank go.
bool IsLeftOutOfAlphanumeric(char ch) {
  return u8(ch) <= '\r' || (InRange(u8(ch), ' ', '\x7f') && !tts_kx_cstdlib_isalnum(ch));
}

}  // namespace

Transliterator::Transliterator(const Dictionaries& dictionaries, const Log& log, Options options,
                               const InputBlock& input, mrblstring& scratch, OutputBlock& output)
    : dictionaries_(dictionaries),
      log_(log),
      options_(options),
      input_(input),
      scratch_(scratch),
      output_(output),
      base_(BasePosition(input.markers)),
      markers_(input.markers) {}

ErrorCode Transliterator::Run() {
  KX_TRY(output_.Start(u32(std::max<i64>(i64(base_) + input_.shift, 0))));
  // The end of the text is tested after the markers, so that one standing right at the end still
  // takes effect. Those beyond it are passed on without being acted on.
  for (;;) {
    while (MarkerIsDue()) KX_TRY(HandleMarker(TakeMarker()));
    if (at_ >= input_.text.size()) break;
    KX_TRY(HandleCharacter());
  }
  while (!markers_.empty()) KX_TRY(Pass(TakeMarker()));
  return kOk;
}

bool Transliterator::MarkerIsDue() const {
  return !markers_.empty() && OffsetOf(markers_.front(), base_) <= at_;
}

MarkerT Transliterator::TakeMarker() {
  return std::exchange(markers_, markers_.subspan(1)).front();
}

// To the end of what has been written, and as far beyond as the marker lies ahead in the input.
ErrorCode Transliterator::Pass(const MarkerT& marker) {
  // The maximum keeps the subtraction from wrapping for a marker behind at_. With at_ 4, a marker
  // at offset 6, 7 bytes written, base 100 and shift 1, the position is 100 + 7 + 2 + 1 = 110.
  const size_t ahead = std::max(OffsetOf(marker, base_), at_) - at_;
  return output_.AddMarker(marker, i64(base_ + output_.text().size() + ahead) + input_.shift);
}

ErrorCode Transliterator::HandleMarker(MarkerT marker) {
  KX_TRY(StandInForDroppedWord());
  if (OpensPhoneticRegion(marker)) return HandlePhoneticRegion(marker);
  if (marker.type == MARKER_SET_TN) {
    KX_TRY(SeparateFromText());
    SetType(marker.CStr());
  } else if (marker.type == MARKER_SET_LANG) {
    KX_TRY(SeparateFromText());
    KX_TRY(SetLanguage(marker.text()));
    marker = AsSync(marker);
  } else if ((marker.type == MARKER_INSERT_PAUSE || marker.type == MARKER_INSERT_AUDIO) &&
             !spelling_ && !phonetic_) {
    KX_TRY(SeparateFromText());
  } else if (marker.type == MARKER_SET_PHON) {
    phonetic_ = true;
    word_ = WordState::kEmpty;
    if (const size_t mark = marker.text().find(kPassThroughMark); mark != kNoOffset) {
      // The mark and what follows it are cut from the phonemes. Characters then bypass the
      // dictionary until SetType is called.
      pass_through_ = true;
      KX_TRY(output_.Keep(marker.text().substr(0, mark), marker.arg));
    }
  }
  return Pass(marker);
}

ErrorCode Transliterator::SeparateFromText() {
  return at_ == 0 || input_.text[at_ - 1] == ' ' ? kOk : output_.Write(kBlank, Language::kNone);
}

ErrorCode Transliterator::SetLanguage(std::string_view name) {
  if (scratch_.Assign(name).failed()) {
    return log_.Fail(Event::kNoMemoryForLanguage, Reason::kOutOfMemory);
  }
  MakeLower(scratch_.span());
  // The normal language is held as kNone, so that WriteRead uses the language found for each
  // character.
  language_ = Language::kNone;
  return scratch_ == kNormalName ? kOk : output_.AddLangStrs(scratch_, language_);
}

void Transliterator::SetType(const char* type) {
  // Just the pointer is kept, and ClosePhoneticRegion uses it later, so the string must last as
  // long as the walk.
  type_ = type;
  phonetic_ = pass_through_ = false;
  spelling_ = IsSpelling(type);
  alphanumeric_ = IsAlphanumericSpelling(type);
}

// The phonemes move into the marker, and a placeholder for each of their words into the text.
ErrorCode Transliterator::HandlePhoneticRegion(MarkerT opening) {
  // A region that opens where the last one closed takes the blank between them into its phonemes,
  // so its placeholder is kept apart from the last one's here.
  const bool follows_word = !output_.text().empty() && output_.text().back() != ' ';
  if ((at_ > 0 && input_.text[at_ - 1] != ' ') || follows_word)
    KX_TRY(output_.Write(kBlank, language_));
  const auto closing = std::ranges::find(markers_, MARKER_SET_TYPE_OF_INPUT, &MarkerT::type);
  // Without a closing marker the region runs to the end of the text. The clamp keeps it from
  // ending before at_ or beyond the text.
  const size_t end = closing == markers_.end()
                         ? input_.text.size()
                         : std::clamp(OffsetOf(*closing, base_), at_, input_.text.size());
  opening.type = MARKER_SET_PHON;
  KX_TRY(output_.Keep(Between(input_.text, at_, end), opening.arg));
  KX_TRY(Pass(opening));
  KX_TRY(WritePlaceholders(end));
  return ClosePhoneticRegion();
}

ErrorCode Transliterator::WritePlaceholders(size_t end) {
  const size_t start = at_;
  const std::string_view phonemes = Between(input_.text, start, end);
  size_t words = 0;
  const auto end_word = [&] {
    if (words++ > 0) KX_TRY(output_.Write(kBlank, language_));
    return output_.Write(kPhoneticPlaceholder, language_);
  };
  // A "#" at the end has already closed the last word, so no further placeholder is due: "a#"
  // gives one, "a#b" two and "a_" two. Blanks behind the "#" do not change this, and an empty
  // region still gives one.
  bool ends_with_silence = false;
  for (; at_ < end; ++at_) {
    KX_TRY(PassMarkersInRegion());
    const bool separates = SeparatesPhoneticWords(phonemes, at_ - start);
    if (separates) KX_TRY(end_word());
    if (input_.text[at_] != ' ') ends_with_silence = separates && input_.text[at_] == '#';
  }
  if (!ends_with_silence) KX_TRY(end_word());
  return PassMarkersInRegion();
}

ErrorCode Transliterator::PassMarkersInRegion() {
  while (MarkerIsDue() && markers_.front().type != MARKER_SET_TYPE_OF_INPUT) {
    const MarkerT marker = TakeMarker();
    const bool sets_region = marker.type == MARKER_SET_TN || marker.type == MARKER_SET_LANG;
    // A type or language set inside the region does not take effect, and just its place is passed
    // on.
    KX_TRY(Pass(sets_region ? AsSync(marker) : marker));
  }
  return kOk;
}

// Any type of input closes the region, a second phonetic one too. The mark that ends the sentence
// stays with the region's last word.
ErrorCode Transliterator::ClosePhoneticRegion() {
  const bool has_closing = !markers_.empty() && markers_.front().type == MARKER_SET_TYPE_OF_INPUT;
  const size_t next = input_.text.find_first_not_of(' ', at_);
  // The first marker's cur_len serves as the length of the sentence: with 12, a "!" at offset 11
  // qualifies. The markers cannot be empty here, since one of them opened the region.
  const bool ends_sentence = next != kNoOffset && next + 1 == input_.markers.front().cur_len &&
                             Contains(kSentenceEndMarks, input_.text[next]);
  if (ends_sentence) {
    KX_TRY(output_.Write(input_.text.substr(next, 1), language_));
    at_ = next + 1;
  }
  if (has_closing) {
    MarkerT closing = TakeMarker();
    closing.type = MARKER_SET_TN;
    // The type in force before the region returns, and SetType below also ends phonetic_ and
    // pass_through_.
    closing.arg = type_;
    KX_TRY(Pass(closing));
    SetType(type_);
  }
  return ends_sentence || CharAt(input_.text, at_) == ' ' ? kOk : output_.Write(kBlank, language_);
}

ErrorCode Transliterator::HandleCharacter() {
  std::string_view character;
  const ErrorCode read = tts_kx_utf8_getUTF8Char(input_.text, at_, character);
  if (read.failed() && !pass_through_) return read;
  // At least one byte is taken, or Run would not move on. In pass-through, a byte that cannot be
  // read as UTF-8 is copied alone.
  if (read.failed() || character.empty()) character = input_.text.substr(at_, 1);
  at_ += character.size();
  if (character == kBlank && output_.text().empty()) return HandleDropped(character);

  Form form;
  KX_TRY(FindForm(character, form));
  if (form.text.empty()) return HandleDropped(character);
  const bool blank = form.text == kBlank;
  if (blank && output_.text().empty() && !input_.single_character) return kOk;
  if (blank) KX_TRY(StandInForDroppedWord());
  word_ = blank ? WordState::kEmpty : WordState::kWritten;

  // kOther is remembered too. A Latin letter directly before a native character gets a blank
  // between them, but with a plain digit in the middle there is none.
  const Script previous = std::exchange(previous_script_, form.script);
  const bool script_changes =
      previous != form.script && previous != Script::kOther && form.script != Script::kOther;
  if (script_changes && !phonetic_) KX_TRY(output_.Write(kBlank, Language::kNone));
  return spells() ? WriteSpelled(character, form) : WriteRead(form);
}

ErrorCode Transliterator::FindForm(std::string_view character, Form& form) {
  const char first = character.front();
  if (pass_through_ || (phonetic_ && character == kPhoneticPlaceholder)) {
    form.text = character;
  } else if ((first == ' ' || tts_kx_cstdlib_isalnum(first)) &&
             !(options_.look_up_a_to_z && spells())) {
    const bool latin = options_.use_latin && tts_kx_cstdlib_isalpha(first);
    form = latin ? Form{character, Language::kLatin, Script::kLatin} : Form{character};
  } else {
    return LookUp(character, form);
  }
  return kOk;
}

ErrorCode Transliterator::LookUp(std::string_view character, Form& form) {
  constexpr int kHexadecimal = 16;
  scratch_.Clear();
  // The key is the character's bytes in hexadecimal, joined together: "!" is looked up as "21".
  for (const char byte : character) KX_TRY(scratch_.Append(tts_kx_QZ_utoa(u8(byte), kHexadecimal)));
  DctEntries entries;
  KX_TRY(dictionaries_.Lookup("utfunixlit", scratch_, entries));
  const DctEntry entry = entries[0];
  if (entry.Field(0).empty()) return kOk;

  if (!entry.Field(2).empty()) KX_TRY(output_.AddLangStrs(entry.Field(2), form.language));
  if (form.language == Language::kNormal) form.script = Script::kNative;
  if (form.language == Language::kLatin) form.script = Script::kLatin;

  const bool has_own_spelling = spells() && !entry.Field(1).empty();
  KX_TRY(scratch_.Assign(entry.Field(has_own_spelling ? 1 : 0)));
  if (!has_own_spelling && type_ != kSpellName) {
    const size_t glyph = kBlankGlyph.size();
    // The glyph stands for a blank at the edge of a form. A form that is just one glyph becomes a
    // blank here and no longer ends with the glyph, so the second replacement is skipped.
    if (scratch_.view().starts_with(kBlankGlyph)) KX_TRY(scratch_.Replace(0, glyph, kBlank));
    if (scratch_.view().ends_with(kBlankGlyph) && Contains(entry.text, entry.separator)) {
      KX_TRY(scratch_.Replace(scratch_.size() - glyph, glyph, kBlank));
    }
  }
  // In a phonetic region the text must keep its number of words.
  if (phonetic_ && !spells() && scratch_.size() > 1) {
    std::replace_if(scratch_.begin(), scratch_.end(), IsWordSeparator, '-');
  }
  // This is a view of scratch_, so it must be written before the next LookUp or SetLanguage
  // overwrites it.
  form.text = scratch_;
  return kOk;
}

ErrorCode Transliterator::HandleDropped(std::string_view character) {
  if (character != kBlank) {
    if (word_ == WordState::kEmpty) word_ = WordState::kAllDropped;
    return kOk;
  }
  // Asked first, because StandInForDroppedWord changes word_.
  const bool stands_in = phonetic_ && word_ == WordState::kAllDropped;
  KX_TRY(StandInForDroppedWord());
  word_ = WordState::kEmpty;
  return stands_in ? output_.Write(kBlank, language_) : kOk;
}

ErrorCode Transliterator::WriteRead(const Form& form) {
  const bool has_language = language_ != Language::kNone;
  if (form.text == kBlank || (form.text == kDepesPlaceholder && !has_language)) {
    return output_.WriteSeparator(form.text);
  }
  return output_.Write(form.text, has_language ? language_ : form.language);
}

ErrorCode Transliterator::WriteSpelled(std::string_view character, const Form& form) {
  // The test is on the character read and not on its form, so "-" is left out even if the
  // dictionary spells it with letters.
  if (alphanumeric_ && IsLeftOutOfAlphanumeric(character.front())) return kOk;
  const std::string_view bracket = CountCharacters(form.text) > 1 ? kSpellingBracket : "";
  for (const std::string_view piece : {bracket, form.text, bracket}) {
    KX_TRY(output_.Write(piece, Language::kNone));
  }
  return kOk;
}

// A word of a phonetic region must stay a word, even when none of its characters can be written.
ErrorCode Transliterator::StandInForDroppedWord() {
  if (!phonetic_ || word_ != WordState::kAllDropped) return kOk;
  // From here the word counts as written, so the next marker or blank does not add a second
  // placeholder for it.
  word_ = WordState::kWritten;
  return output_.Write(kPhoneticPlaceholder, language_);
}

}  // namespace kx::characters
