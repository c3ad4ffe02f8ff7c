/*
 * Recognises the escape sequence at the front of a text and turns it into a marker type with a
 * number, a string or a phonetic extension. Match runs the language's patterns: the one for the
 * start, then the key form, or failing that the slash form. What a key's value may be follows from
 * the tables in definitions_, which also hold the defaults that GetDefault gives. Strings in the
 * result can point into text_ and extension_, so they last only until the next Match. A multiword
 * sequence switches a state that outlives the call, so matching it twice gives different results.
 */
#include "fe/input/text/escape_matcher.h"

#include "common/runtime/param_container.h"
#include "common/text/utf8.h"

namespace kx {
namespace {

enum class Event { kNoDefinitions = 1805 };

constexpr std::string_view kMaxLengthParam = "ppescseqmaxlength";
constexpr size_t kDefaultMaxLength = 512;
constexpr size_t kRoomForKey = 32;  // the parameter counts the value alone
constexpr size_t kMaxDigits = 10;
constexpr std::string_view kBlanks = " \t\n\r";

struct SlashForm {
  char name;
  TypeOfInput value;
  std::string_view word;  // stands for the value where the language has value words
};
constexpr SlashForm kSlashForms[] = {{'+', UTOI_PHON_QZP, "qzp"},
                                     {'>', UTOI_PHON_PYT, "pyt"},
                                     {'^', UTOI_ORTH_DIACRITIZED, "diacritized"}};

// The backslash that ends the value which begins at `start`. A bookmark may hold escaped pairs; an
// audio name or a type of input may hold one quoted part, in which no backslash ends it.
std::optional<size_t> FindTerminator(std::string_view text, size_t start, MarkerType type) {
  const bool may_quote = type == MARKER_INSERT_AUDIO || type == MARKER_SET_TYPE_OF_INPUT;
  int quotes = 0;
  for (size_t at = start; at < text.size() && text[at] != '\0' && text[at] != kEscape; ++at) {
    const bool quoted = quotes == 1;
    if ((quoted || type == MARKER_INSERT_BOOKMARK) && IsEscapedPair(text, at)) {
      ++at;
    } else if (text[at] == '\\' && !quoted) {
      return at;
    } else if (text[at] == '"' && may_quote && ++quotes > 2) {
      // A third quote leaves the value without an end, as do an ESC, a NUL or the end of the text.
      break;
    }
  }
  return std::nullopt;
}

ErrorCode Unescape(std::string_view value, mrblstring& plain) {
  plain.Clear();
  for (size_t at = 0; at < value.size(); ++at) {
    if (IsEscapedPair(value, at)) ++at;
    KX_TRY(kEscapeCodes.Relabel(plain.AppendChar(value[at])));
  }
  return kOk;
}

std::string_view WithoutQuotes(std::string_view text) {
  // The size test keeps a lone quote from counting as both the opening and the closing one.
  const bool quoted = text.size() > 1 && text.front() == '"' && text.back() == '"';
  return quoted ? text.substr(1, text.size() - 2) : text;
}

// Pauses, accents and boundaries happen once: they are no setting that could be reset.
bool HasNoDefault(MarkerType type) {
  return type == MARKER_SENTENCE_BOUNDARY || type == MARKER_PARAGRAPH_BOUNDARY ||
         type == MARKER_INSERT_PAUSE || type == MARKER_PUT_SENTENCE_ACCENT ||
         type == MARKER_SET_DEFAULT;
}

}  // namespace

EscapeMatcher::EscapeMatcher(const ResourceBundle& rsrc, RegexInstance& regex)
    : rsrc_(rsrc),
      log_(rsrc, kEscapeLogModule),
      regex_(regex),
      definitions_(rsrc.heap, regex),
      text_(rsrc.heap),
      extension_(rsrc.heap) {}

ErrorCode EscapeMatcher::ObjOpen(ExternalData& loader) {
  // The limit is for the whole sequence: a parameter of 1000 gives 1032, and without the parameter
  // it is 32 + 480 = 512.
  max_length_ =
      kRoomForKey + rsrc_.paramc->UIntOr(kMaxLengthParam, kDefaultMaxLength - kRoomForKey);
  ProcessStart();
  return loader.RegisterData<&EscapeDefinitions::Load, &EscapeDefinitions::Free>(FourCC("ESCD"),
                                                                                 definitions_);
}

ErrorCode EscapeMatcher::Match(std::string_view text, EscapeSequence& sequence) {
  sequence = {};
  if (!definitions_.loaded()) return log_.Report(kNoDefinitions, Event::kNoDefinitions);
  KX_TRY(Recognise(text.substr(0, tts_kx_utf8_GetCurrentUtf8Offset(text, max_length_)), sequence));
  // Renamed only now, because IsNumeric and ReadNumber look for MARKER_SENTENCE_BOUNDARY. The new
  // type tells it from the boundary that EscapeLayer adds behind a paragraph.
  if (sequence.type == MARKER_SENTENCE_BOUNDARY) sequence.type = MARKER_ESC_SENTENCE_BOUNDARY;
  MapValueWord(sequence);
  // The caller moves on by this length, so accepting a match of no length would keep it at the
  // same ESC for ever.
  return sequence.length > 0 ? kOk : kNotRecognised;
}

EscapeSequence EscapeMatcher::GetDefault(MarkerType type) const {
  if (HasNoDefault(type)) return {};
  EscapeSequence fallback{.type = type, .text = definitions_.DefaultString(type)};
  if (IsStringMarkerType(type)) return fallback.text ? fallback : EscapeSequence();
  // The default is a value word here. If the word list lacks it the result is void, and the
  // numeric default is not tried.
  if (fallback.text && definitions_.HasValueWords(type)) {
    MapValueWord(fallback);
    return fallback;
  }
  const std::optional<u32> number = definitions_.DefaultValue(type);
  return number ? EscapeSequence{.type = type, .number = number} : EscapeSequence();
}

// Group 0 is set when the pattern matched.
ErrorCode EscapeMatcher::Run(const RegexPattern& pattern, const RegexSubject& subject, size_t start,
                             u32 options, Groups& groups) {
  // Cleared first, so that an empty pattern counts as one that did not match and no groups of an
  // earlier run are left.
  groups = {};
  if (!pattern) return kOk;
  return ReportRegexFailure(log_, regex_.Exec(pattern, subject, start, options, groups));
}

ErrorCode EscapeMatcher::Recognise(std::string_view text, EscapeSequence& sequence) {
  const EscapeDefinitions::Patterns& patterns = definitions_.patterns();
  const RegexSubject subject(text);
  Groups groups;
  KX_TRY(Run(patterns.start, subject, 0, 0, groups));
  if (!groups[0].is_set()) return kNotRecognised;
  sequence.start = u32(groups[0].start);
  const size_t body = size_t(groups[0].end);

  KX_TRY(Run(patterns.key_form, subject, body, kRegexAnchored, groups));
  const bool has_key_form = groups[0].is_set();
  if (!has_key_form) KX_TRY(Run(patterns.slash_form, subject, body, kRegexAnchored, groups));
  if (!groups[0].is_set()) return kNotRecognised;
  sequence.length = u32(groups[0].end) - sequence.start;
  if (has_key_form) return ReadKeyForm(text, groups, sequence);

  sequence.type = MARKER_SET_TYPE_OF_INPUT;
  // Without a name there is no number. Where types of input have value words, MapValueWord then
  // voids the sequence, but it is still taken out of the text.
  if (!groups[1].is_set()) return definitions_.HasValueWords() ? kOk : kNotRecognised;
  return ReadSlashForm(CharAt(text, size_t(groups[1].start)), sequence);
}

ErrorCode EscapeMatcher::ReadSlashForm(char name, EscapeSequence& sequence) const {
  for (const SlashForm& form : kSlashForms) {
    if (form.name != name) continue;
    sequence.number = form.value;
    // MapValueWord looks this word up and replaces the number, so the language's own numbering
    // wins over the table.
    if (definitions_.HasValueWords()) sequence.text = form.word;
    return kOk;
  }
  return kNotRecognised;
}

ErrorCode EscapeMatcher::ReadKeyForm(std::string_view text, const Groups& groups,
                                     EscapeSequence& sequence) {
  // An unknown key leaves the type undefined. The sequence can still be recognised, and is then
  // taken out of the text without setting anything.
  if (const EscapeDefinitions::Key* key = definitions_.FindKey(groups[1].In(text))) {
    sequence.type = key->type;
    sequence.number = key->default_value;
  }
  const RegexGroup value_group = groups[2].is_set() ? groups[2] : groups[3];
  const bool is_multiword = sequence.type == MARKER_MULTIWORD;
  if (value_group.size() == 0 && !is_multiword) {
    TakeMissingValue(sequence);
    return kOk;
  }

  // Where the value ends depends on the marker type, which the pattern cannot know.
  const size_t start = size_t(value_group.is_set() ? value_group.start : groups[0].end - 1);
  const std::optional<size_t> end = FindTerminator(text, start, sequence.type);
  if (!end || *end < sequence.start) return kNotRecognised;
  // Counts the closing backslash: with a start of 0 and the backslash at 7, the length is 8.
  sequence.length = u32(*end + 1 - sequence.start);
  const std::string_view value = text.substr(start, *end - start);
  if (!is_multiword) return ReadValue(TrimRight(value, kBlanks), sequence);

  // The value is not trimmed here, so even a blank voids the sequence and leaves the state alone.
  // An empty value flips the state and gives it as the number, 1 or 0.
  if (value.empty()) {
    sequence.number = in_multiword_ = !in_multiword_;
  } else {
    sequence.type = MARKER_UNDEF;
  }
  return kOk;
}

ErrorCode EscapeMatcher::ReadValue(std::string_view value, EscapeSequence& sequence) {
  if (value.empty()) {
    TakeBlankValue(sequence);
    return kOk;
  }
  if (const auto* validation = definitions_.FindValidation(sequence.type))
    return ReadValidated(*validation, value, sequence);
  if (IsStringMarkerType(sequence.type)) return ReadString(value, sequence);
  if (IsNumeric(sequence.type)) return ReadNumber(value, sequence);
  // No other type takes a value. MARKER_SET_DEFAULT ignores the one it was given and stays valid.
  if (sequence.type != MARKER_SET_DEFAULT) sequence.type = MARKER_UNDEF;
  return kOk;
}

ErrorCode EscapeMatcher::ReadValidated(const EscapeDefinitions::Validation& validation,
                                       std::string_view value, EscapeSequence& sequence) {
  Groups groups;
  KX_TRY(Run(validation.pattern, RegexSubject(value), 0, kRegexAnchored, groups));
  const std::string_view accepted = value.substr(0, size_t(std::max(groups[0].end, 0)));
  const std::string_view rest = value.substr(accepted.size());
  const bool has_extension = sequence.type == MARKER_SET_TYPE_OF_INPUT && rest.starts_with(':');
  if (!groups[0].is_set() || !(rest.empty() || has_extension))
    return sequence.number ? kOk : kNotRecognised;  // the key's default stands in

  if (has_extension) {
    // If the pattern accepts the x of x:"ab", the extension is ab. It has a buffer of its own
    // because ReadString may fill text_ for the same sequence below.
    KX_TRY(Unescape(TrimLeft(rest.substr(1), kBlanks), extension_));
    sequence.extension = WithoutQuotes(extension_);
    if (sequence.extension.empty()) sequence.type = MARKER_UNDEF;
  }
  switch (validation.kind) {
    case EscapeValueKind::kString:
      return ReadString(accepted, sequence);
    case EscapeValueKind::kFirstByte:
      // Goes through u8 since a char may be signed: the byte 0xE9 must give 233, not a huge u32.
      // ReadValue has already dealt with an empty value.
      sequence.number = u8(value[0]);
      return kOk;
    default:
      return IsNumeric(sequence.type) ? ReadNumber(accepted, sequence) : kOk;
  }
}

ErrorCode EscapeMatcher::ReadString(std::string_view value, EscapeSequence& sequence) {
  KX_TRY(Unescape(value, text_));
  sequence.text = sequence.type == MARKER_INSERT_AUDIO ? WithoutQuotes(text_) : text_.view();
  return kOk;
}

ErrorCode EscapeMatcher::ReadNumber(std::string_view value, EscapeSequence& sequence) const {
  if (value.empty() || value.size() > kMaxDigits ||
      !std::all_of(value.begin(), value.end(), tts_kx_cstdlib_isdigit)) {
    return kNotRecognised;
  }
  static constexpr EscapeDefinitions::Range kOnOrOff{MARKER_SENTENCE_BOUNDARY, 0, 1};
  // FindRange can give null, so callers must have asked IsNumeric first. A sentence boundary has a
  // fixed range and needs no row.
  const auto& range =
      sequence.type == kOnOrOff.type ? kOnOrOff : *definitions_.FindRange(sequence.type);
  const u64 number = u64(tts_kx_cstdlib_atol(value));
  // A number out of range is moved to the nearest limit, not refused: with a range of 0 to 100,
  // 250 gives 100.
  sequence.number = u32(std::min<u64>(std::max<u64>(number, range.minimum), range.maximum));
  return kOk;
}

// "\key\" and "\key=\": a type that is neither numeric nor a string keeps its key's default.
void EscapeMatcher::TakeMissingValue(EscapeSequence& sequence) const {
  // The type's default, or else 0, replaces the key's own default. A value of blanks gets no such
  // 0.
  if (IsNumeric(sequence.type)) {
    sequence.number = definitions_.DefaultValue(sequence.type).value_or(0);
  } else if (IsStringMarkerType(sequence.type)) {
    TakeBlankValue(sequence);
  }
}

// A value of nothing but blanks means the type's default, and without one the sequence is void.
void EscapeMatcher::TakeBlankValue(EscapeSequence& sequence) const {
  if (IsStringMarkerType(sequence.type)) {
    sequence.text = definitions_.DefaultString(sequence.type);
    if (!sequence.text) sequence.type = MARKER_UNDEF;
  } else {
    sequence.number = definitions_.DefaultValue(sequence.type);
    // EscapeLayer writes 0 for a missing number, so a type that needs one is voided here instead.
    if (!sequence.number && sequence.type != MARKER_SET_DEFAULT) sequence.type = MARKER_UNDEF;
  }
}

void EscapeMatcher::MapValueWord(EscapeSequence& sequence) const {
  if (!definitions_.HasValueWords(sequence.type)) return;
  // A word wins over a number already there, such as the key's default. An unknown word clears
  // that number, which voids the sequence.
  if (sequence.text) sequence.number = definitions_.NumberOfWord(sequence.type, *sequence.text);
  sequence.text.reset();
  if (!sequence.number) sequence.type = MARKER_UNDEF;
}

bool EscapeMatcher::IsNumeric(MarkerType type) const {
  return type == MARKER_SENTENCE_BOUNDARY || definitions_.FindRange(type) != nullptr;
}

}  // namespace kx
