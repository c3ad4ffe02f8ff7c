#include "common/text/utf8.h"

#include "common/text/char_class.h"

namespace kx {
namespace {

// The offset behind the character at `offset`, which never passes a NUL or the end.
size_t StepByLead(std::string_view text, size_t offset) {
  const size_t end = offset + AnnouncedUtf8Length(u8(text[offset]));
  while (offset < end && CharAt(text, offset) != '\0') ++offset;
  return offset;
}

bool IsPhonWordSeparator(char ch) { return ch == '#' || ch == '_'; }

}  // namespace

bool tts_kx_utf8_CheckValid(std::string_view text) {
  while (!text.empty() && text[0] != '\0') {
    const DecodedChar ch = DecodeUtf8(text);
    if (ch.code.failed()) return false;
    text.remove_prefix(ch.length);
  }
  return true;
}

size_t tts_kx_Utf8_LengthInUtf8chars(std::string_view text) {
  size_t count = 0;
  for (size_t at = 0; CharAt(text, at) != '\0'; at = StepByLead(text, at)) ++count;
  return count;
}

size_t tts_kx_Utf8_LengthInBytes(std::string_view text, size_t characters) {
  size_t at = 0;
  for (; characters > 0 && CharAt(text, at) != '\0'; --characters) at = StepByLead(text, at);
  return at;
}

ErrorCode tts_kx_utf8_getUTF8Char(std::string_view text, size_t position,
                                  std::string_view& character) {
  const size_t length = tts_kx_utf8_determineUTF8CharLength(u8(CharAt(text, position)));
  character = UpToNul(Slice(text, position, length));
  return length > 0 ? kOk : kUtf8Module.Error(Reason::kMalformedText);
}

std::string_view tts_kx_utf8_GetUtf8Symbol(std::string_view text, size_t position) {
  constexpr size_t kMaxMalformedLength = 9;
  if (position >= text.size()) return {};
  const std::string_view rest = text.substr(tts_kx_utf8_GetPreviousValidUtf8Offset(text, position));
  if (IsUtf8Continuation(rest[0])) return {};
  const DecodedChar ch = DecodeUtf8(rest);
  return UpToNul(rest.substr(0, ch.code.ok() ? ch.length : kMaxMalformedLength));
}

char16_t tts_kx_utf8_GetWCharFromUtf8(std::string_view text, size_t position) {
  if (const u8 byte = u8(CharAt(text, position)); byte < 0x80) return byte;
  char16_t unit = 0;
  tts_kx_utf8_Utf8CharTo16bit(tts_kx_utf8_GetUtf8Symbol(text, position), unit);
  return unit;
}

size_t tts_kx_utf8_strchr(std::string_view text, std::string_view character) {
  std::string_view first;
  tts_kx_utf8_getUTF8Char(character, 0, first).Ignore();
  return text.find(first);
}

PhonWords tts_kx_utf8_countNbrOfPhonWords(std::string_view phonemes) {
  const auto is_blank = [&](size_t at) {
    return tts_kx_utf8_BelongsToSet(CharClass::kBlank, phonemes, at);
  };
  PhonWords words{.end = phonemes.size()};
  while (words.start < words.end && is_blank(words.start)) ++words.start;
  while (words.end > 1 && is_blank(words.end - 1)) --words.end;

  char last = '_';
  for (size_t at = words.start; at < words.end; ++at) {
    if (is_blank(at)) continue;
    if (phonemes.substr(at).starts_with("\\T")) {
      at = std::min(phonemes.find('\\', at + 1), words.end);
      last = '\\';
      continue;
    }
    if (IsPhonWordSeparator(phonemes[at]) && !IsPhonWordSeparator(last)) ++words.count;
    last = phonemes[at];
  }
  if (!IsPhonWordSeparator(last)) ++words.count;
  return words;
}

}  // namespace kx
