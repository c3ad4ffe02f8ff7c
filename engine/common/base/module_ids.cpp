#include "common/base/module_ids.h"

#include "common/base/ascii.h"
#include "common/base/numbers.h"
#include "common/base/strings.h"

namespace kx {
namespace {

struct ModuleRow {
  std::string_view name;
  u16 id;
};

constexpr ModuleRow kModuleMap[] = {
    {"UNKNOWN", 0x00},
    {"OSSPI", 0x06},
    {"HEAP", 0x0b},
    {"SYNTH", 0x10},
    {"TTSEG", 0x12},
    {"CSSPI", 0x14},
    {"BRK", 0x15},
    {"RSRC", 0x16},
    {"SAFEH", 0x17},
    {"HDRPARS", 0x22},
    {"LOG", 0x4b},
    {"USELECT", 0x4e},
    {"INETSPI", 0x4f},
    {"DCTEG", 0x50},
    {"SMC155MRF22", 0x62},
    {"QSMC155MRF22", 0x63},
    {"AUDIOFETCH", 0x74},
    {"XCODER", 0x81},
    {"COMPSTATS", 0x84},
    {"RETTT", 0x86},
    {"DOMAIN", 0x8e},
    {"SYNTHSTREAM", 0x8f},
    {"MRBLMAP", 0x90},
    {"LINGDB", 0x92},
    {"COMPQUERY", 0x95},
    {"TOKENTN", 0x96},
    {"FE_DEPES", 0x97},
    {"FE_DCTLKP", 0x98},
    {"FE_INITLINGDB", 0x99},
    {"FE_DEINITLINGDB", 0x9a},
    {"FE_ABBRTN", 0x9b},
    {"FE_PUNCSPTN", 0x9c},
    {"FE_ONEWORD", 0x9d},
    {"FE_POS", 0x9e},
    {"FE_HMOGRPH", 0x9f},
    {"FE_PHRASING", 0xa0},
    {"FE_GLOBAL", 0xa1},
    {"RIFFREADER", 0xa2},
    {"MRBLSTRING", 0xa4},
    {"PCRE", 0xa5},
    {"FE_UNIXLIT", 0xa6},
    {"PHONMAP", 0xa7},
    {"FE_UDWL", 0xa8},
    {"SMCADPCMF5", 0xac},
    {"QSMCADPCMF5", 0xad},
    {"OBJC", 0xb6},
    {"PARAMC", 0xb7},
    {"FE_NORMOUT", 0xb8},
    {"AUDIOINSERTER", 0xb9},
    {"FE_PROMPT", 0xba},
    {"FE_PROMPTORTH", 0xbb},
    {"UTF8", 0xbc},
    {"FE_LID", 0xbd},
    {"CLM", 0xbf},
    {"KCLCAPI", 0xc1},
    {"WPARSER_IMPL", 0xc2},
    {"SMC1175MRF22", 0xc4},
    {"ARA_PARSER", 0xc7},
    {"FE_PROMPTORIORTH", 0xc8},
    {"FE_CLCML", 0xc9},
    {"WORD_SEG", 0xca},
    {"FEATEXTRACT", 0xcf},
    {"PP_TEXT_PARSER", 0xd3},
    {"PP_SENT_PARSER", 0xd4},
    {"PP_WORD_PARSER", 0xd5},
    {"FE_MOSYNT", 0xd6},
    {"FE_VOICE_SWITCH", 0xd7},
    {"PSOLA", 0xd8},
    {"IGTREE", 0xde},
    {"PRMFX", 0xe0},
    {"TXTNORMTODEPES", 0xe1},
    {"COM_DEPES", 0xe2},
    {"TRACETD", 0xe7},
    {"ACTIVEPROMPT", 0xe7},
    {"FE_SPROP", 0xfa},
    {"BE_ADAPT", 0xfb},
    {"FE_PW", 0x1a1},
    {"CRF", 0x1a2},
};

constexpr size_t kMaxNameLength = 63;

u32 IdOfToken(std::string_view token) {
  if (token.size() > kMaxNameLength) return 0;
  return tts_kx_cstdlib_isdigit(token[0]) ? tts_kx_QZ_atou(token)
                                          : tts_kx_QZ_MapModuleNameToId(token);
}

}  // namespace

u16 tts_kx_QZ_MapModuleNameToId(std::string_view name) {
  for (const ModuleRow& row : kModuleMap) {
    if (EqualsNoCase(row.name, name)) return row.id;
  }
  return 0;
}

std::string_view tts_kx_QZ_MapModuleNamesToIds(std::string_view list, std::span<char> out) {
  if (out.empty()) return {};
  if (list.empty()) list = "all";
  if (EqualsNoCase(list, "all")) return CopyCut(list, out);

  size_t length = 0;
  out[0] = '\0';
  for (std::string_view token : Tokens(list, " ,;")) {
    const u32 id = IdOfToken(token);
    if (id == 0) continue;
    const NumberText digits = tts_kx_QZ_utoa(id);
    const std::string_view separator = length > 0 ? " " : "";
    if (length + separator.size() + digits.size() >= out.size()) continue;
    length += CopyCut(separator, out.subspan(length)).size();
    length += CopyCut(digits, out.subspan(length)).size();
  }
  return {out.data(), length};
}

}  // namespace kx
