#include "common/text/utf8_convert.h"

#include "common/base/ascii.h"
#include "common/text/utf8.h"

namespace kx {
namespace {

constexpr ErrorCode kMalformed = kUtf8Module.Error(Reason::kMalformedText);
constexpr ErrorCode kCut = kUtf8Module.Error(Reason::kBadArgument);
constexpr ErrorCode kFull = kUtf8Module.Error(Reason::kNoRoom);

constexpr char32_t kHighSurrogate = 0xd800;
constexpr char32_t kLowSurrogate = 0xdc00;
constexpr char32_t kLastSurrogate = 0xdfff;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr int kSurrogateBits = 10;
constexpr int kTrailBits = 6;
constexpr u8 kTrailMask = 0x3f;

// Stands for a character that has no form in the source's code page.
constexpr char32_t kNoCharacter = ~char32_t{0};

// Depes is code page 437 up to 175, with that code page's graphic characters from 1 to 31.
constexpr auto UNICODE_TO_DEPES = [] {
  constexpr char16_t kFrom1[] = {0x263a, 0x263b, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25d8,
                                 0x25cb, 0x25d9, 0x2642, 0x2640, 0x266a, 0x266b, 0x263c, 0x25ba,
                                 0x25c4, 0x2195, 0x203c, 0x00b6, 0x00a7, 0x25ac, 0x21a8, 0x2191,
                                 0x2193, 0x2192, 0x2190, 0x221f, 0x2194, 0x25b2, 0x25bc};
  constexpr char16_t kFrom128[] = {0x00c7, 0x00fc, 0x00e9, 0x00e2, 0x00e4, 0x00e0, 0x00e5, 0x00e7,
                                   0x00ea, 0x00eb, 0x00e8, 0x00ef, 0x00ee, 0x00ec, 0x00c4, 0x00c5,
                                   0x00c9, 0x00e6, 0x00c6, 0x00f4, 0x00f6, 0x00f2, 0x00fb, 0x00f9,
                                   0x00ff, 0x00d6, 0x00dc, 0x00a2, 0x00a3, 0x00a5, 0x20a7, 0x0192,
                                   0x00e1, 0x00ed, 0x00f3, 0x00fa, 0x00f1, 0x00d1, 0x00aa, 0x00ba,
                                   0x00bf, 0x2310, 0x00ac, 0x00bd, 0x00bc, 0x00a1, 0x00ab, 0x00bb};
  std::array<char16_t, 176> table{};
  for (char16_t code = ' '; code < 128; ++code) table[code] = code;
  std::copy(std::begin(kFrom1), std::end(kFrom1), table.begin() + 1);
  std::copy(std::begin(kFrom128), std::end(kFrom128), table.begin() + 128);
  return table;
}();

// The value bits of a lead byte that announces `length` bytes: the byte without its marker bits.
char32_t LeadBits(u8 lead, size_t length) {
  constexpr u8 kLeadMarker[] = {0, 0, 0xc0, 0xe0, 0xf0, 0xf8, 0xfc};
  return lead & ~kLeadMarker[length];
}

DecodedChar DecodeUtf32(std::u32string_view text) {
  return text[0] <= kMaxCodePoint ? DecodedChar{kOk, text[0], 1} : DecodedChar{kMalformed};
}

DecodedChar DecodeDepes(std::string_view text) {
  const u8 code = u8(text[0]);
  return {kOk, code < UNICODE_TO_DEPES.size() ? UNICODE_TO_DEPES[code] : kNoCharacter, 1};
}

// Phoneme strings tolerate what the code page could never hold anyway: a well-built sequence for a
// surrogate, or one with a lead 0xF5 to 0xF7, is read whole and then dropped.
DecodedChar DecodeUtf8ForDepes(std::string_view text) {
  const u8 lead = u8(text[0]);
  const bool surrogate = lead == 0xed && text.size() > 1 && u8(text[1]) >= 0xa0;
  if (!surrogate && !InRange(lead, 0xf5, 0xf7)) return DecodeUtf8(text);
  const size_t length = AnnouncedUtf8Length(lead);
  if (text.size() < length) return {kCut};
  for (char trail : text.substr(1, length - 1)) {
    if (!IsUtf8Continuation(trail)) return {kMalformed};
  }
  return {kOk, kNoCharacter, u32(length)};
}

// The encoders store a character's units and return their number.

size_t EncodeUtf8(char32_t value, char* out) {
  constexpr u8 kLeadMark[] = {0, 0x00, 0xc0, 0xe0, 0xf0};
  if (value > kMaxCodePoint) return 0;
  const size_t length = value < 0x80 ? 1 : value < 0x800 ? 2 : value < kFirstSupplementary ? 3 : 4;
  for (size_t i = length - 1; i > 0; --i, value >>= kTrailBits)
    out[i] = char(0x80 | (value & kTrailMask));
  out[0] = char(kLeadMark[length] | value);
  return length;
}

size_t EncodeUtf32(char32_t value, char32_t* out) {
  out[0] = value;
  return 1;
}

size_t EncodeDepes(char32_t value, char* out) {
  const auto& table = UNICODE_TO_DEPES;
  const size_t code = InRange(value, ' ', 0x7f)
                          ? value
                          : std::find(table.begin(), table.end(), value) - table.begin();
  out[0] = char(code);
  return code < table.size() ? 1 : 0;
}

// `consumed` counts units of the source here.
template <auto Decode, auto Encode, class In, class Out>
Conversion Convert(std::basic_string_view<In> source, std::span<Out> out,
                   std::span<u32> offsets = {}) {
  if (!offsets.empty()) out = out.first(std::min(out.size(), offsets.size() / sizeof(Out)));

  size_t consumed = 0;
  size_t produced = 0;
  while (consumed < source.size()) {
    const DecodedChar ch = Decode(source.substr(consumed));
    if (ch.code.failed()) {
      // A full destination still tells what stopped the conversion; only the NUL is left out.
      if (produced < out.size()) out[produced] = 0;
      return {ch.code, consumed, produced};
    }
    Out units[kMaxUtf8Length];
    const size_t count = Encode(ch.value, units);
    if (count > out.size() - produced) return {kFull, consumed, produced};
    for (size_t i = 0; i < count; ++i) out[produced + i] = units[i];
    if (!offsets.empty()) {
      std::fill_n(offsets.begin() + produced * sizeof(Out), count * sizeof(Out),
                  u32(consumed * sizeof(In)));
    }
    consumed += ch.length;
    produced += count;
  }
  return {kOk, consumed, produced};
}

// `room` is enough for the whole source; one unit more lets a malformed end be told from a full
// buffer.
template <class Source, class Buffer, class Converter>
ErrorCode AppendConverted(Source source, size_t room, Buffer& out, Converter convert) {
  const size_t start = out.size();
  KX_TRY(out.Resize(start + room + 1));
  const Conversion done = convert(source, out.span().subspan(start));
  out.Truncate(start + done.produced);
  return done.code;
}

}  // namespace

Utf8Char::Utf8Char(char32_t code_point) : size_(u8(EncodeUtf8(code_point, bytes_.data()))) {}

DecodedChar DecodeUtf8(std::string_view text) {
  constexpr char32_t kSmallestOfLength[] = {0, 0, 0x80, 0x800, kFirstSupplementary};
  if (text.empty()) return {kCut};
  const u8 lead = u8(text[0]);
  if (lead < 0x80) return {kOk, lead, 1};
  if (!InRange(lead, 0xc2, 0xf4)) return {kMalformed};

  const size_t length = AnnouncedUtf8Length(lead);
  if (text.size() < length) return {kCut};
  char32_t value = LeadBits(lead, length);
  for (char trail : text.substr(1, length - 1)) {
    if (!IsUtf8Continuation(trail)) return {kMalformed};
    value = value << kTrailBits | (trail & kTrailMask);
  }
  const bool valid = InRange(value, kSmallestOfLength[length], kMaxCodePoint) &&
                     !InRange(value, kHighSurrogate, kLastSurrogate);
  return valid ? DecodedChar{kOk, value, u32(length)} : DecodedChar{kMalformed};
}

DecodedChar DecodeUtf16(std::u16string_view text) {
  const char32_t first = text[0];
  if (!InRange(first, kHighSurrogate, kLastSurrogate)) return {kOk, first, 1};
  if (first >= kLowSurrogate) return {kMalformed};
  if (text.size() < 2) return {kCut};
  if (!InRange(text[1], kLowSurrogate, kLastSurrogate)) return {kMalformed};
  const char32_t offset = (first - kHighSurrogate) << kSurrogateBits | (text[1] - kLowSurrogate);
  return {kOk, kFirstSupplementary + offset, 2};
}

size_t EncodeUtf16(char32_t value, char16_t* out) {
  if (value < kFirstSupplementary) {
    out[0] = char16_t(value);
    return 1;
  }
  const char32_t offset = value - kFirstSupplementary;
  out[0] = char16_t(kHighSurrogate + (offset >> kSurrogateBits));
  out[1] = char16_t(kLowSurrogate + offset % (1 << kSurrogateBits));
  return 2;
}

Conversion tts_kx_utf8_Utf8ToUtf16(std::string_view source, std::span<char16_t> out,
                                   std::span<u32> offsets) {
  return Convert<DecodeUtf8, EncodeUtf16>(source, out, offsets);
}

Conversion tts_kx_utf8_Utf16ToUtf8(std::u16string_view source, std::span<char> out,
                                   std::span<u32> offsets) {
  Conversion done = Convert<DecodeUtf16, EncodeUtf8>(source, out, offsets);
  done.consumed *= sizeof(char16_t);
  return done;
}

Conversion tts_kx_utf8_Utf8ToUtf32(std::string_view source, std::span<char32_t> out) {
  return Convert<DecodeUtf8, EncodeUtf32>(source, out);
}

Conversion tts_kx_utf8_Utf32ToUtf8(std::u32string_view source, std::span<char> out) {
  return Convert<DecodeUtf32, EncodeUtf8>(source, out);
}

Conversion tts_kx_utf8_Utf8ToDepes(std::string_view source, std::span<char> out) {
  return Convert<DecodeUtf8ForDepes, EncodeDepes>(source, out);
}

Conversion tts_kx_utf8_DepesToUtf8(std::string_view source, std::span<char> out) {
  return Convert<DecodeDepes, EncodeUtf8>(source, out);
}

size_t tts_kx_utf8_Utf8ToUtf32_Tolerant(std::string_view source, std::span<char32_t> out) {
  size_t produced = 0;
  for (size_t at = 0; at < source.size() && produced < out.size();) {
    const u8 lead = u8(source[at++]);
    const size_t length = AnnouncedUtf8Length(lead);
    char32_t value = length > 1 ? LeadBits(lead, length) : lead;
    for (size_t i = 1; lead >= 0xc2 && i < length; ++i) {
      value = value << kTrailBits | (CharAt(source, at++) & kTrailMask);
    }
    out[produced++] = value;
  }
  return produced;
}

size_t tts_kx_utf8_Utf8CharTo16bit(std::string_view text, char16_t& unit) {
  const DecodedChar ch = DecodeUtf8(text);
  const bool fits = ch.value < kFirstSupplementary;
  unit = fits ? char16_t(ch.value) : 0;
  return fits ? ch.length : 0;
}

ErrorCode tts_kx_utf8_Utf8To16bit(std::string_view source, Vector<char16_t>& out) {
  out.Clear();
  return AppendConverted(source, source.size(), out,
                         [](auto from, auto to) { return tts_kx_utf8_Utf8ToUtf16(from, to); });
}

ErrorCode tts_kx_utf8_utf8sto_u32(std::string_view source, Vector<char32_t>& out) {
  out.Clear();
  return AppendConverted(source, source.size(), out, tts_kx_utf8_Utf8ToUtf32);
}

ErrorCode AppendUtf16AsUtf8(std::u16string_view source, mrblstring& out) {
  return AppendConverted(source, tts_kx_utf8_16BitNbrOfUtf8Chars(source), out,
                         [](auto from, auto to) { return tts_kx_utf8_Utf16ToUtf8(from, to); });
}

ErrorCode AppendUtf32AsUtf8(std::u32string_view source, mrblstring& out) {
  return AppendConverted(source, source.size() * kMaxUtf8Length, out, tts_kx_utf8_Utf32ToUtf8);
}

ErrorCode AppendDepesAsUtf8(std::string_view source, mrblstring& out) {
  return AppendConverted(source, tts_kx_Utf8_DepesLengthInBytesUtf8(source), out,
                         tts_kx_utf8_DepesToUtf8);
}

ErrorCode AppendUtf8AsDepes(std::string_view source, mrblstring& out) {
  return AppendConverted(source, source.size(), out, tts_kx_utf8_Utf8ToDepes);
}

size_t tts_kx_utf8_16BitNbrOfUtf8Chars(std::u16string_view text) {
  size_t size = 1;
  for (char16_t unit : text) size += Utf8Char(unit).size();
  return size;
}

size_t tts_kx_Utf8_DepesLengthInBytesUtf8(std::string_view depes) {
  size_t size = 0;
  for (size_t i = 0; i < depes.size(); ++i)
    size += Utf8Char(DecodeDepes(depes.substr(i)).value).size();
  return size;
}

}  // namespace kx
