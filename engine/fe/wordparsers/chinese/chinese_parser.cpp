#include "fe/wordparsers/chinese/chinese_parser.h"

#include "common/base/numbers.h"
#include "common/text/utf8.h"
#include "common/text/utf8_convert.h"

namespace kx {
namespace {

constexpr std::string_view kMaxWordLengthParameter = "maxdctwordlen";

}  // namespace

ErrorCode AppendUtf16Hex(std::string_view text, StringPool& strings) {
  constexpr std::string_view kDigits = "0123456789abcdef";
  const size_t start = strings.size();
  ErrorCode code;
  for (std::string_view rest = text; !rest.empty() && code.ok();) {
    const DecodedChar decoded = DecodeUtf8(rest);
    rest.remove_prefix(decoded.length > 0 ? decoded.length : 1);
    std::array<char16_t, 2> units{};
    const size_t count = decoded.length > 0 ? EncodeUtf16(decoded.value, units.data()) : 0;
    for (size_t unit = 0; unit < count; ++unit) {
      for (const u8 byte : {u8(units[unit]), u8(units[unit] >> 8)}) {
        const std::array<char, 2> digits{kDigits[byte >> 4], kDigits[byte & 0xf]};
        code.KeepFirstFailure(strings.Append(digits));
      }
    }
  }
  code.KeepFirstFailure(strings.Add('\0'));
  if (code.failed()) strings.Truncate(start);
  return code;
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
  KX_LOG(log(), kLogDetail, "[UTOI] (normalizing %d bytes - region length %d %s)",
         int(text_.size()), int(request.region.marker().cur_len),
         alignment.enabled ? "" : "- aborting alignment");
  request.region.Trace("START of normalization");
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
  const std::string_view output = region.scratch().view();
  if (output.empty()) {
    KX_LOG(log(), kLogDetail, "[UTOI] deleting region, no replacement text found");
  } else {
    region.TraceScratch("replacement string");
  }
  if (!output.empty() && alignment.enabled)
    AlignWordBegins(log(), output, alignment, kNoAlignmentEntry);
  KX_TRY(region.IncrReplaceCurrentRegion(&alignment));
  region.Trace("END of normalization");
  return kOk;
}

// Each character by its "char" reading; those that "char" lacks are left out.
ErrorCode ChineseParser::Spell(std::string_view text, RegionEditor& region, bool alphanumeric) {
  WordmEntry character(heap());
  bool first = true;
  for (size_t at = 0; at < text.size();) {
    KX_TRY(
        words_.CharLookupChinese(Slice(text, at), alphanumeric ? 1 : 0, kNormalDomain, character));
    if (character.found()) {
      if (first) KX_TRY(region.scratch().Add(' '));
      first = false;
      KX_TRY(region.scratch().Append(character.transcription));
      KX_TRY(region.scratch().Add(' '));
    } else {
      KX_LOG(log(), kLogDetail, "[UTOI] (utoi position %d len %d not in dict", int(at),
             int(text.size()));
    }
    if (character.orthography.empty()) break;
    at += character.orthography.size();
  }
  return kOk;
}

ErrorCode ChineseParser::Latin(std::string_view character, mrblstring& replacement) {
  return words_.LookUpChar(character, DictionaryWords::CharMode::kReading, 0, kNormalDomain,
                           replacement);
}

}  // namespace kx
