#include "fe/wordparsers/chinese/chinese_parser.h"

#include "common/base/numbers.h"
#include "common/text/utf8.h"
#include "common/text/utf8_convert.h"

namespace kx {
namespace {

constexpr std::string_view kMaxWordLengthParameter = "maxdctwordlen";

}  // namespace

ErrorCode AppendUtf16Hex(std::string_view text, StringPool& strings) {
  HexStringWriter hex(strings);
  for (std::string_view rest = text; !rest.empty();) {
    const DecodedChar decoded = DecodeUtf8(rest);
    rest.remove_prefix(decoded.length > 0 ? decoded.length : 1);
    std::array<char16_t, 2> units{};
    const size_t count = decoded.length > 0 ? EncodeUtf16(decoded.value, units.data()) : 0;
    for (size_t unit = 0; unit < count; ++unit) {
      hex.Add(u8(units[unit]));
      hex.Add(u8(units[unit] >> 8));
    }
  }
  return hex.Finish();
}

ErrorCode ChineseParser::ReadMaxWordLength() {
  std::string_view text;
  if (params().ParamGetStr(kMaxWordLengthParameter, text).failed()) {
    max_word_length_ = kDefaultMaxWordLength;
    return kOk;
  }
  const i32 value = tts_kx_cstdlib_atoi(text);
  if (value < 1 || value > 255) return kWparserImplModule.Error(Reason::kBadArgument);
  max_word_length_ = u8(value);
  return kOk;
}

ErrorCode ChineseParser::Init(const WparserSetup& setup) {
  words_.Init(setup.access);
  t2s_ = words_.HasT2s();
  use_domains_ = setup.use_domains;
  return kOk;
}

ErrorCode ChineseParser::StartRegion(const NormalizeRequest& request) {
  KX_TRY(text_.Assign(request.text));
  if (t2s_) KX_TRY(words_.MapT2s(text_.span()));
  WordAlignment& alignment = request.alignment;
  alignment.entries.Clear();
  alignment.unaligned = true;
  alignment.enabled = request.region.marker().cur_len == text_.size() || text_.empty();
  TraceNormalizationStart(log(), request.region, text_.size(), alignment.enabled);
  return kOk;
}

ErrorCode ChineseParser::WriteWord(const NormalizeRequest& request, size_t text_position,
                                   std::string_view orthography, std::string_view transcription,
                                   bool whole) {
  TextBlock& scratch = request.region.scratch();
  if (request.word_mode) KX_TRY(scratch.Add(kWordBegin));
  KX_TRY(scratch.Append(transcription));
  if (request.word_mode) KX_TRY(scratch.Add(kWordEnd));
  const std::string_view original =
      words_.access().back_transcription
          ? transcription.substr(0, whole ? transcription.size() : transcription.find('\\'))
          : Slice(text_.view(), text_position, orthography.size());
  return AppendUtf16Hex(original, request.region.strings());
}

ErrorCode ChineseParser::AddAlignment(const NormalizeRequest& request, size_t position,
                                      bool deleted) {
  if (!request.alignment.enabled) return kOk;
  return request.alignment.entries.Add({.input_position = u16(position), .deleted = deleted});
}

ErrorCode ChineseParser::FinishRegion(const NormalizeRequest& request) {
  RegionEditor& region = request.region;
  WordAlignment& alignment = request.alignment;
  if (TraceReplacement(log(), region) && alignment.enabled)
    AlignWordBegins(log(), region.scratch().view(), alignment, kNoAlignmentEntry);
  return EndNormalization(region, &alignment);
}

// Each character by its "char" reading; those that "char" lacks are left out.
ErrorCode ChineseParser::Spell(std::string_view text, RegionEditor& region, bool alphanumeric) {
  WordmEntry entry(heap());
  return SpellCharacters(log(), text, SpellingLead::kBeforeFirstReading, region.scratch(),
                         [&](size_t at, SpelledCharacter& character) -> ErrorCode {
                           KX_TRY(words_.CharLookupChinese(Slice(text, at), alphanumeric ? 1 : 0,
                                                           kNormalDomain, entry));
                           character = {.found = entry.found(),
                                        .reading = entry.transcription.view(),
                                        .length = entry.orthography.size(),
                                        .logged_length = text.size()};
                           return kOk;
                         });
}

ErrorCode ChineseParser::Latin(std::string_view character, mrblstring& replacement) {
  return words_.LookUpChar(character, DictionaryWords::CharMode::kReading, 0, kNormalDomain,
                           replacement);
}

}  // namespace kx
