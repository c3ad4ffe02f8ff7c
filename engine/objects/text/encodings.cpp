/*
 * The converters work on one character at a time and move the fronts of the source and target
 * views past what is done, so a stop shows the caller how far both have come. The UTF-8 side takes
 * its lengths from tts_kx_utf8_letter_byte_count and the UTF-16 converter its characters from
 * DecodeInPlane; these two apply the limits of the plane. The UTF-8 checks run the same converter
 * with a null target.
 */
#include "objects/text/encodings.h"

#include "common/text/utf8.h"

namespace kx::ooc {
namespace {

constexpr Status kBadCharacter{Code::kArgument, "p_in"};
constexpr Status kBufferTooSmall{Code::kLimit, "Output buffer is too small"};

bool IsSurrogate(char32_t value) { return IsHighSurrogate(value) || IsLowSurrogate(value); }

// All or nothing: units that do not fit leave the target as it was, so no character is split
// between two buffers.
template <class Unit>
bool Emit(std::span<const Unit> units, std::span<Unit>* target) {
  if (target == nullptr) return true;
  if (units.size() > target->size()) return false;
  std::copy(units.begin(), units.end(), target->begin());
  *target = target->subspan(units.size());
  return true;
}

// Adds up `weight(length)` over the characters of `text`.
template <class Weight>
std::optional<size_t> CountUtf8(Plane plane, std::string_view& text, Weight weight) {
  size_t total = 0;
  while (!text.empty()) {
    const size_t length = tts_kx_utf8_letter_byte_count(plane, text[0]);
    if (length == 0 || length > text.size()) return std::nullopt;
    total += weight(length);
    text.remove_prefix(length);
  }
  return total;
}

// `text` must not be empty. In Plane::kBasic a surrogate is malformed even as half of a good pair.
DecodedChar DecodeInPlane(Plane plane, std::u16string_view text) {
  if (plane == Plane::kBasic && IsSurrogate(text[0]))
    return {kUtf8Module.Error(Reason::kMalformedText)};
  return DecodeUtf16(text);
}

template <class Unit, class Convert>
Status ConvertAndTerminate(std::span<Unit> out, Convert convert) {
  // The converter moves the front of this function's own `out`, so out[0] is then the place behind
  // the last unit. A text that fills the buffer exactly is too long, as nothing is left for the
  // terminator.
  const Converted result = convert(&out);
  if (result == Converted::kIllegal || result == Converted::kSourceCut) return kBadCharacter;
  if (result == Converted::kTargetFull || out.empty()) return kBufferTooSmall;
  out[0] = 0;
  return kOk;
}

}  // namespace

size_t tts_kx_utf16chr(std::u16string_view text, std::u16string_view character) {
  if (character.empty()) return text.npos;
  return text.find(character.substr(0, IsHighSurrogate(character[0]) ? 2 : 1));
}

size_t tts_kx_utf8_letter_byte_count(Plane plane, char first) {
  const size_t longest = plane == Plane::kFull ? kMaxUtf8Length : kMaxUtf8Length - 1;
  const size_t length = AnnouncedUtf8Length(u8(first));
  return IsUtf8Continuation(first) || length > longest ? 0 : length;
}

size_t tts_kx_utf16_letter_byte_count(char16_t first) {
  return sizeof(char16_t) * (IsLowSurrogate(first) ? 0 : IsHighSurrogate(first) ? 2 : 1);
}

Converted tts_kx_utf8_letter_to_utf16(Plane plane, std::string_view& source,
                                      std::span<char16_t>* target) {
  const size_t length = tts_kx_utf8_letter_byte_count(plane, CharAt(source, 0));
  if (length == 0) return Converted::kIllegal;
  if (length > source.size()) return Converted::kSourceCut;
  // Keeps the value bits of the first byte: 0x1f for two bytes, 0x0f for three, 0x07 for four. For
  // C3 A9 this gives 3, and the loop makes 3 << 6 | 0x29, which is 0xE9.
  char32_t value = u8(source[0]) & (length == 1 ? 0x7f : 0x7f >> length);
  for (size_t i = 1; i < length; ++i) {
    if (!IsUtf8Continuation(source[i])) {
      if (plane == Plane::kFull) source.remove_prefix(i);
      return Converted::kIllegal;
    }
    value = value << 6 | (source[i] & 0x3f);
  }
  // The value is not compared with the shortest form for it, which is why overlong sequences pass;
  // three bytes that spell a surrogate do not.
  if (IsSurrogate(value) || value > kMaxCodePoint) return Converted::kIllegal;

  char16_t units[2];
  if (!Emit<char16_t>({units, EncodeUtf16(value, units)}, target)) return Converted::kTargetFull;
  // Taken off only once the units are stored, so after kTargetFull the caller can bring a new
  // buffer and repeat the same character.
  source.remove_prefix(length);
  return Converted::kDone;
}

Converted tts_kx_utf8_to_utf16(Plane plane, std::string_view& source, std::span<char16_t>* target) {
  Converted result = Converted::kDone;
  while (!source.empty() && result == Converted::kDone)
    result = tts_kx_utf8_letter_to_utf16(plane, source, target);
  return result;
}

Converted tts_kx_utf16_to_utf8(Plane plane, std::u16string_view& source, std::span<char>* target) {
  while (!source.empty()) {
    const DecodedChar ch = DecodeInPlane(plane, source);
    // A failure other than malformed text is reported as a source cut inside a pair. In
    // Plane::kBasic a high surrogate at the end is kIllegal instead.
    if (ch.code.failed())
      return ch.code.Is(Reason::kMalformedText) ? Converted::kIllegal : Converted::kSourceCut;
    if (!Emit<char>(Utf8Char(ch.value).view(), target)) return Converted::kTargetFull;
    source.remove_prefix(ch.length);
  }
  return Converted::kDone;
}

std::optional<size_t> tts_kx_utf8_char_count(Plane plane, std::string_view& text) {
  return CountUtf8(plane, text, [](size_t) { return 1; });
}

std::optional<size_t> tts_kx_utf8_utf16_byte_count(std::string_view& text) {
  return CountUtf8(Plane::kFull, text, [](size_t length) {
    // A four-byte character is counted as a surrogate pair. Characters of one, two, three and four
    // bytes make 2 + 2 + 2 + 4 = 10 bytes.
    return sizeof(char16_t) * (length == kMaxUtf8Length ? 2 : 1);
  });
}

std::optional<size_t> tts_kx_utf16_utf8_byte_count(Plane plane, std::u16string_view& text) {
  size_t total = 0;
  while (!text.empty()) {
    const DecodedChar ch = DecodeInPlane(plane, text);
    if (ch.code.failed()) return std::nullopt;
    total += Utf8Char(ch.value).size();
    text.remove_prefix(ch.length);
  }
  return total;
}

std::optional<size_t> tts_kx_utf16_char_count(std::u16string_view text) {
  size_t count = 0;
  for (; !text.empty(); ++count) {
    const size_t units = tts_kx_utf16_letter_byte_count(text[0]) / sizeof(char16_t);
    if (units == 0 || units > text.size()) return std::nullopt;
    text.remove_prefix(units);
  }
  return count;
}

size_t tts_kx_utf16_byte_count(std::u16string_view text) {
  size_t total = 0;
  // A high surrogate counts for its whole pair, four bytes, and the low one for none.
  for (char16_t unit : text) total += tts_kx_utf16_letter_byte_count(unit);
  return total;
}

size_t tts_kx_utf8_sync(Plane plane, std::string_view text) {
  size_t at = 0;
  while (at < text.size() && tts_kx_utf8_letter_byte_count(plane, text[at]) == 0) ++at;
  return at;
}

size_t tts_kx_utf16_sync(Plane plane, std::u16string_view text) {
  size_t at = 0;
  while (at < text.size() && DecodeInPlane(plane, text.substr(at)).code.failed()) ++at;
  return at;
}

bool tts_kx_string_is_utf8(std::string_view text) {
  return tts_kx_utf8_to_utf16(Plane::kFull, text, nullptr) == Converted::kDone;
}

Status tts_kx_utf8_check_named_string(std::string_view text, std::string_view name) {
  return tts_kx_string_is_utf8(text) ? kOk : Status(Code::kArgument, name);
}

Status tts_kx_utf8_check_named_letters(std::string_view text, size_t count, std::string_view name) {
  for (; count > 0; --count) {
    // Running out of text before `count` characters fails too, as an empty rest cannot give kDone.
    if (tts_kx_utf8_letter_to_utf16(Plane::kFull, text, nullptr) != Converted::kDone)
      return {Code::kArgument, name};
  }
  return kOk;
}

Status tts_kx_utf8_str_to_utf16(Plane plane, std::string_view text, std::span<char16_t> out) {
  return ConvertAndTerminate(
      out, [&](auto* target) { return tts_kx_utf8_to_utf16(plane, text, target); });
}

Status tts_kx_utf16_str_to_utf8(Plane plane, std::u16string_view text, std::span<char> out) {
  return ConvertAndTerminate(
      out, [&](auto* target) { return tts_kx_utf16_to_utf8(plane, text, target); });
}

Status tts_kx_utf8_str_to_utf16(Plane plane, std::string_view text, Vector<char16_t>& out) {
  // A character takes no more UTF-16 units than it has UTF-8 bytes, so the room suffices and
  // kTargetFull cannot occur. Truncate then cuts off what is left: three bytes that give two units
  // leave one over.
  KX_TRY(out.Resize(text.size()));
  std::span<char16_t> room = out;
  const Converted result = tts_kx_utf8_to_utf16(plane, text, &room);
  out.Truncate(out.size() - room.size());
  return result == Converted::kDone ? kOk : kBadCharacter;
}

Status tts_kx_utf16_str_to_utf8(Plane plane, std::u16string_view text, mrblstring& out) {
  std::u16string_view counted = text;
  const std::optional<size_t> size = tts_kx_utf16_utf8_byte_count(plane, counted);
  // The count serves only to check the text against the plane, which the call below is not given.
  // On failure `out` is untouched.
  if (!size) return kBadCharacter;
  return tts_kx_utf8_16bitToUtf8(text, out);
}

}  // namespace kx::ooc
