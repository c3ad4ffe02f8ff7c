// Measuring and moving escape sequences.
#include "core/voice_switch/escape_sequences.h"

#include <optional>

#include "common/text/char_class.h"

namespace kx {
namespace {

constexpr std::string_view kKeyFormStart = "\x1b\\";
constexpr std::string_view kSlashFormStart = "\x1b/";
constexpr std::string_view kSlashFormSigns = "+>^";

bool IsBlankAt(std::string_view text, size_t position) {
  return tts_kx_utf8_BelongsToSet(CharClass::kBlank, text, position);
}

// What follows the key and its blanks, if the sequence has this key.
std::optional<std::string_view> BehindKey(std::string_view sequence, std::string_view key) {
  if (!sequence.starts_with(kKeyFormStart)) return std::nullopt;
  const std::string_view rest = TrimLeft(Slice(sequence, kKeyFormStart.size()), kEscapeBlanks);
  if (!StartsWithNoCase(rest, key)) return std::nullopt;
  return TrimLeft(Slice(rest, key.size()), kEscapeBlanks);
}

bool IsSentenceFinal(std::string_view sequence) {
  return BehindKey(sequence, "new").value_or("").starts_with('=') ||
         BehindKey(sequence, "end").value_or("").starts_with('=');
}

// A bookmark, pause or wait is reported where its sequence stands, which no sequence may move
// across.
bool HasItsPlace(std::string_view sequence) {
  return BehindKey(sequence, "mrk").value_or("").starts_with('=') ||
         BehindKey(sequence, "pause").value_or("").starts_with('=') ||
         BehindKey(sequence, "wait").value_or("").starts_with('=');
}

bool EndsSentence(std::string_view sequence) {
  const std::string_view rest = BehindKey(sequence, "eos").value_or("");
  return rest.starts_with('\\') ||
         (rest.starts_with('=') && TrimLeft(Slice(rest, 1), kEscapeBlanks).starts_with('1'));
}

// The value of "mrk", and that of "audio" between its quotes, may hold escaped characters.
size_t LengthOfKeyForm(std::string_view text) {
  const bool is_audio = BehindKey(text, "audio").has_value();
  const bool has_escapes = is_audio || BehindKey(text, "mrk").has_value();
  bool in_value = false;
  bool in_quotes = false;
  for (size_t i = kKeyFormStart.size(); i < text.size(); ++i) {
    if (text[i] == '=') in_value = has_escapes;
    if (text[i] == '"' && is_audio) in_quotes = !in_quotes;
    if (text[i] != '\\') continue;
    const char next = CharAt(text, i + 1);
    if (in_value && (next == '\\' || (next == '"' && (in_quotes || !is_audio)))) {
      ++i;
    } else if (!in_quotes) {
      return i + 1;
    }
  }
  return 0;
}

}  // namespace

size_t findLengthOfEscapeSequence(std::string_view text) {
  if (text.starts_with(kKeyFormStart)) return LengthOfKeyForm(text);
  if (!text.starts_with(kSlashFormStart)) return 1;
  if (text.size() == kSlashFormStart.size()) return 0;
  return Contains(kSlashFormSigns, text[kSlashFormStart.size()]) ? kSlashFormStart.size() + 1 : 1;
}

// Sequences are measured from the front, as the stages behind will read them, so that an ESC
// inside another sequence is part of it wherever the text was cut. The text may end before the
// last character that is no blank and lies outside every sequence; an incomplete sequence, or a
// cut character, ends the search.
size_t LengthSafeToPass(std::string_view text) {
  size_t safe = 0;
  for (size_t position = 0; position < text.size();) {
    if (text[position] == kEscapeChar) {
      const size_t length = findLengthOfEscapeSequence(text.substr(position));
      if (length == 0) break;
      position += length;
      continue;
    }
    if (DecodeUtf8(text.substr(position)).code.Is(Reason::kBadArgument)) break;
    if (!IsBlankAt(text, position)) safe = position;
    position = tts_kx_utf8_GetNextUtf8Offset(text, position);
  }
  return safe;
}

void MoveSentenceFinalSequences(std::span<char> buffer) {
  const std::string_view text(buffer.data(), buffer.size());
  if (!Contains(text, kEscapeChar)) return;
  size_t target = 0;  // where a sentence-final sequence belongs
  for (size_t position = 0, end = 0; position < text.size(); position = end) {
    const size_t length =
        text[position] == kEscapeChar ? findLengthOfEscapeSequence(text.substr(position)) : 0;
    const std::string_view sequence = text.substr(position, length);
    end = length > 0 ? position + length : tts_kx_utf8_GetNextUtf8Offset(text, position);
    if (length == 0) {
      if (position == 0 || !IsBlankAt(text, position)) target = end;
    } else if (IsSentenceFinal(sequence)) {
      std::rotate(buffer.begin() + target, buffer.begin() + position, buffer.begin() + end);
      target += length;
    } else if ((position == target && !EndsSentence(sequence)) || HasItsPlace(sequence)) {
      target = end;
    }
  }
}

}  // namespace kx
