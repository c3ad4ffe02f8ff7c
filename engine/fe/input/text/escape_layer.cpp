#include "fe/input/text/escape_layer.h"

#include "common/text/char_class.h"
#include "fe/input/blocks/marked_text.h"
#include "fe/input/blocks/marker_lists.h"

namespace kx {
namespace {

constexpr std::string_view kStopParam = "component_stop_not_reset";
constexpr std::string_view kKeyFormStart = "\x1b\\";
constexpr size_t kSlashFormLength = 3;
// How much the matcher gets to see of a sequence whose form is not known here.
constexpr size_t kLookAhead = 12;

bool IsSlashPair(std::string_view text, size_t position) {
  return CharAt(text, position) == '/' && Contains("+>^", CharAt(text, position + 1));
}

bool IsSlashForm(std::string_view text) { return IsSlashPair(text, 1); }

bool HasClosingSlash(std::string_view text) {
  size_t at = text.find('/', kSlashFormLength);
  while (at != kNoOffset && !IsSlashPair(text, at)) at = text.find('/', at + 1);
  return at != kNoOffset;
}

// Takes the blanks and the key off the front of `rest`.
std::string_view TakeKey(std::string_view& rest) {
  const auto is_blank = [&](size_t at) {
    return tts_kx_utf8_BelongsToSet(CharClass::kBlank, rest, at);
  };
  while (!rest.empty() && is_blank(0)) rest.remove_prefix(tts_kx_utf8_GetNextUtf8Offset(rest, 0));
  size_t end = 0;
  while (end < rest.size() && rest[end] != '=' && rest[end] != '\\' && !is_blank(end)) ++end;
  const std::string_view key = rest.substr(0, end);
  rest.remove_prefix(end);
  return key;
}

// How the value of a key form may hold a backslash that does not end it.
struct ValueSyntax {
  bool quotes;         // double quotes enclose text in which no backslash ends it
  bool escaped_pairs;  // behind the "=", "\\" and "\"" stand for one character each
};

// A bookmark's value holds "\\" and "\"" pairs, and an audio file's may be quoted too. Which
// other values may hold backslashes is for the language to say, so any may be quoted.
ValueSyntax SyntaxOfValue(std::string_view key) {
  const bool is_bookmark = EqualsNoCase(key, "mrk");
  return {.quotes = !is_bookmark, .escaped_pairs = is_bookmark || EqualsNoCase(key, "audio")};
}

// Whether the matcher will find all that it needs of a key form in `text`: the backslash that
// ends it, or the ESC of the next sequence. In doubt the answer is no.
bool IsTerminated(std::string_view text) {
  std::string_view rest = text.substr(kKeyFormStart.size());
  const ValueSyntax syntax = SyntaxOfValue(TakeKey(rest));
  bool in_value = false;
  bool quoted = false;
  for (size_t at = 0; at < rest.size(); ++at) {
    const char ch = rest[at];
    if (ch == kEscape) return true;
    if (ch == '=') in_value = true;
    if (ch == '"' && syntax.quotes) quoted = !quoted;
    if (ch != '\\') continue;
    const bool may_pair = quoted || (syntax.escaped_pairs && in_value);
    if (may_pair && (at + 1 == rest.size() || IsEscapedPair(rest, at))) {
      ++at;  // a pair, or a backslash whose partner has yet to come
    } else if (!quoted) {
      return true;
    }
  }
  return false;
}

PhoneticAlphabet AlphabetOf(u32 type_of_input) {
  switch (type_of_input) {
    case UTOI_PHON_QZP:
      return PhoneticAlphabet::kEngine;
    case UTOI_PHON_XTS:
      return PhoneticAlphabet::kXts;
    case UTOI_PHON_UNICODEIPA:
      return PhoneticAlphabet::kIpa;
    default:
      return PhoneticAlphabet::kNone;
  }
}

bool HasSlashForm(u32 type_of_input) {
  return type_of_input == UTOI_PHON_QZP || type_of_input == UTOI_PHON_PYT ||
         type_of_input == UTOI_ORTH_DIACRITIZED;
}

// The types for which a key form that repeats the type in force is dropped.
bool IsSetOnlyOnce(u32 type_of_input) {
  return HasSlashForm(type_of_input) || type_of_input == UTOI_ORTH ||
         type_of_input == UTOI_PHON_XTS;
}

}  // namespace

ErrorCode EscapeLayer::ObjOpen(ExternalData& loader) {
  settings_due_ = false;
  return matcher_.ObjOpen(loader);
}

ErrorCode EscapeLayer::ProcessStart() {
  bool stopped = false;
  KX_TRY(TakeStopNotice(stopped));
  if (!stopped) {
    input_position_ = 0;
    settings_due_ = false;
  }
  region_ = {};
  matcher_.ProcessStart();
  return kOk;
}

ErrorCode EscapeLayer::TakeStopNotice(bool& stopped) {
  stopped = params_.TextOr(kStopParam) == "yes";
  return stopped ? params_.ParamSetStr(kStopParam, "") : kOk;
}

void EscapeLayer::SetPosInOut(u32 input, u32 output) {
  input_position_ = input;
  output_position_ = output;
}

void EscapeLayer::SetMarkerSyncPos(u32 position) {
  SetPosInOut(position, position);
  SetReset();
  matcher_.ProcessStart();
}

ErrorCode EscapeLayer::Process() {
  std::string_view rest = data_.raw_input.view();
  if (rest.starts_with(kEscape) && MustWait(rest)) return kMoreTextNeeded;

  KX_TRY(AppendMarker(MarkerHere(MARKER_SYNC)));
  if (std::exchange(settings_due_, false)) KX_TRY(AppendSettings());
  for (;;) {
    KX_TRY(AppendText(rest, std::min(rest.find(kEscape), rest.size())));
    if (rest.empty() || MustWait(rest)) break;
    KX_TRY(TakeSequence(rest));
  }
  data_.raw_input.Remove(0, data_.raw_input.size() - rest.size());

  const bool complete = data_.raw_input.end_of_input;
  data_.text.end_of_input = data_.markers.end_of_input = data_.strings.end_of_input = complete;
  if (complete) SetPosInOut(0, 0);
  return kOk;
}

// `text` begins with an ESC and runs to the end of the block.
bool EscapeLayer::MustWait(std::string_view text) const {
  if (data_.raw_input.end_of_input) return false;
  if (text.starts_with(kKeyFormStart))
    return text.size() < matcher_.max_length() && !IsTerminated(text);
  // A region is handed on whole, so its opening waits for its end, as long as the block has room.
  if (IsSlashForm(text)) {
    const bool has_room = text.size() + kTextPieceSize <= data_.raw_input.max_size();
    return has_room && !HasOpenRegion() && !HasClosingSlash(text);
  }
  return text.size() < kLookAhead;
}

bool EscapeLayer::HasOpenRegion() const {
  return region_.opened_by_slash || HasSlashForm(region_.type);
}

ErrorCode EscapeLayer::AppendSettings() {
  for (const auto& [type, name] : aTAG2PARAM) {
    std::string_view text;
    const ErrorCode code = params_.ParamGetStr(name, text);
    if (code.Is(Reason::kNotFound)) continue;
    KX_TRY(code);
    IntMarkerT marker = MarkerHere(type, MarkerOrigin::kSystem);
    if (IsStringMarkerType(type)) {
      KX_LOG(log_, kLogCalls, "[ESCSEQS] GET PARAM marker:%d param=%s val=%.*s", int(type), name,
             KX_SV(text));
    } else {
      marker.arg = params_.UIntOr(name, 0);
      KX_LOG(log_, kLogCalls, "[ESCSEQS] GET PARAM marker:%d param=%s val=%d", int(type), name,
             int(marker.value()));
    }
    KX_TRY(AppendMarker(marker, text));
  }
  return kOk;
}

ErrorCode EscapeLayer::AppendText(std::string_view& rest, size_t length) {
  KX_TRY(data_.text.Append(rest.substr(0, length)));
  output_position_ += u32(length);
  Consume(rest, length);
  return kOk;
}

ErrorCode EscapeLayer::TakeSequence(std::string_view& rest) {
  EscapeSequence sequence;
  const ErrorCode code = matcher_.Match(rest, sequence);
  if (code == EscapeMatcher::kNotRecognised || code == EscapeMatcher::kNoDefinitions)
    return TakeUnrecognised(rest);
  KX_TRY(code);
  const bool phonetic = AlphabetOf(sequence.number.value_or(0)) != PhoneticAlphabet::kNone;
  if (!sequence.extension.empty() && !phonetic) return TakeUnrecognised(rest);

  KX_TRY(AppendSequence(sequence, IsSlashForm(rest)));
  Consume(rest, sequence.length);
  return kOk;
}

// The ESC stays in the text, unless it opens a key form that is too long for the matcher. That
// loses its ESC and backslash, and a deleted marker keeps the positions behind them true.
ErrorCode EscapeLayer::TakeUnrecognised(std::string_view& rest) {
  const size_t limit = matcher_.max_length();
  if (!rest.starts_with(kKeyFormStart) || rest.size() < limit ||
      IsTerminated(rest.substr(0, limit)))
    return AppendText(rest, 1);
  KX_TRY(AppendSequence({.length = kKeyFormStart.size()}, false));
  Consume(rest, kKeyFormStart.size());
  return kOk;
}

ErrorCode EscapeLayer::AppendSequence(const EscapeSequence& sequence, bool slash_form) {
  IntMarkerT marker = MarkerHere(sequence.type);
  marker.ref_len = sequence.length;
  marker.cur_len = sequence.start;
  if (sequence.type == MARKER_UNDEF) {
    marker.type = MARKER_REF;
  } else if (IsStringMarkerType(sequence.type)) {
    // Like a sequence without a marker, one without its string keeps its place in the text.
    if (!sequence.text) marker.type = MARKER_REF;
  } else if (sequence.extension.empty()) {
    marker.arg = sequence.number.value_or(0);
  } else {
    marker.arg = u32{UTOI_PHON_QZP};
    marker.extension_alphabet = AlphabetOf(*sequence.number);
    KX_TRY(data_.attachments.SetExtension(marker, sequence.extension));
  }
  if (marker.type == MARKER_SET_TYPE_OF_INPUT) TrackRegion(marker, slash_form);
  KX_TRY(AppendMarker(marker, sequence.text));

  if (marker.type == MARKER_SET_DEFAULT) return AppendDefaults(marker);
  if (marker.type != MARKER_PARAGRAPH_BOUNDARY) return kOk;
  IntMarkerT sentence_end = MarkerHere(MARKER_SENTENCE_BOUNDARY, MarkerOrigin::kSystem);
  sentence_end.ref_pos = marker.ref_end();
  sentence_end.arg = 1;
  return AppendMarker(sentence_end);
}

// Another type, or one with a written text, opens a region of its own. The type in force in its
// slash form, or in any form after its slash form, closes the region; in its key form after its key
// form it says nothing new.
void EscapeLayer::TrackRegion(IntMarkerT& marker, bool slash_form) {
  const u32 type = marker.value();
  // A written text's phonemes may be in another alphabet than their type says.
  const u32 alphabet = marker.extension != nullptr ? PhoneticTypeOfInput(marker) : type;
  const bool opens = alphabet != region_.alphabet || marker.extension != nullptr;
  if (opens) {
    region_ = {type, slash_form, alphabet};
  } else if (slash_form || region_.opened_by_slash) {
    // Later stages take a second phonetic marker for the end of its region.
    if (type == UTOI_PHON_PYT || type == UTOI_ORTH_DIACRITIZED) marker.arg = u32{UTOI_ORTH};
    region_ = {};
  } else if (IsSetOnlyOnce(type)) {
    marker.type = MARKER_REF;
  }
}

// First the numeric defaults of the language, then its default strings.
ErrorCode EscapeLayer::AppendDefaults(const IntMarkerT& cause) {
  for (const bool strings : {false, true}) {
    for (u32 type = MARKER_WORD; type <= EscapeMatcher::kLastTypeWithDefault; ++type) {
      if (IsStringMarkerType(MarkerType{type}) != strings) continue;
      const EscapeSequence fallback = matcher_.GetDefault(MarkerType{type});
      if (fallback.type == MARKER_UNDEF) continue;
      const IntMarkerT marker{.type = fallback.type,
                              .ref_pos = cause.ref_end(),
                              .cur_pos = cause.cur_pos,
                              .cur_len = cause.cur_len,
                              .arg = fallback.number.value_or(0)};
      if (marker.type == MARKER_SET_TYPE_OF_INPUT)
        region_ = {marker.value(), false, marker.value()};
      KX_TRY(AppendMarker(marker, fallback.text));
    }
  }
  return kOk;
}

// `text` counts only for a type that carries a string.
ErrorCode EscapeLayer::AppendMarker(IntMarkerT marker, std::optional<std::string_view> text) {
  if (IsStringMarkerType(marker.type)) {
    u32 offset = kNoString;
    if (text) KX_TRY(data_.strings.FindOrAddString(*text, offset));
    marker.arg = offset;
  }
  return data_.markers.Add(marker);
}

IntMarkerT EscapeLayer::MarkerHere(MarkerType type, MarkerOrigin origin) const {
  return {.origin = origin, .type = type, .ref_pos = input_position_, .cur_pos = output_position_};
}

void EscapeLayer::Consume(std::string_view& rest, size_t length) {
  input_position_ += u32(length);
  rest.remove_prefix(length);
}

}  // namespace kx
