/*
 * Answers questions about the analyser's settings: a raw value, a yes/no switch, and translations
 * between part-of-speech tags and one-character codes. The functions read through an FeSettings
 * made on the spot over the caller's dictionaries and report the status that the look-up left in
 * it. The translations first build their key in a stack array, from a fixed prefix and the tag or
 * code.
 */
#include "fe/mosynt/settings/mosynt_settings.h"

#include "fe/support/settings.h"

namespace kx {

ErrorCode tts_kx_com_mosynt_GetCfgParamVal(const Dictionaries& dictionaries, std::string_view key,
                                           std::string_view fallback, std::string_view& value) {
  FeSettings settings(dictionaries);
  value = settings[key].TextOr(fallback);
  return settings.status();
}

ErrorCode tts_kx_com_mosynt_UseMosynt(const Dictionaries& dictionaries, bool& used) {
  FeSettings settings(dictionaries);
  used = settings["mosynt_usemosynt"].IsYes();
  return settings.status();
}

ErrorCode tts_kx_com_mosynt_GetBacktransPOS(const Dictionaries& dictionaries, std::string_view tag,
                                            char& code) {
  constexpr std::string_view kPrefix = "backtrans_";
  constexpr size_t kMaxTagLength = 128;
  std::array<char, kPrefix.size() + kMaxTagLength> key;
  size_t length = kPrefix.copy(key.data(), kPrefix.size());
  // The key takes the tag up to its first '(' and at most 128 characters, which is what the array
  // has room for: "NP(x)" looks up "backtrans_NP".
  length += tag.substr(0, tag.find('(')).copy(key.data() + length, kMaxTagLength);

  FeSettings settings(dictionaries);
  code = CharAt(settings[{key.data(), length}].TextOr(tag), 0);
  return settings.status();
}

ErrorCode tts_kx_com_mosynt_GetBacktrans2POS(const Dictionaries& dictionaries,
                                             std::string_view codes, std::span<char> out) {
  constexpr std::string_view kPrefix = "backtrans2_";
  constexpr size_t kMaxCodes = 0xffff;
  if (out.empty()) return kOk;
  size_t length = 0;
  out[0] = '\0';
  for (const char code : codes.substr(0, kMaxCodes)) {
    if (code == '\\') continue;
    std::array<char, kPrefix.size() + 1> key;
    kPrefix.copy(key.data(), kPrefix.size());
    key.back() = code;
    FeSettings settings(dictionaries);
    const Setting tag = settings[{key.data(), key.size()}];
    KX_TRY(settings.status());
    if (!tag.present() || tag.Text().empty()) continue;
    // Room is kept for a separator and the final NUL, even for the first tag. With 8 bytes and 5
    // written, a tag of 3 gives 5 + 3 + 1 = 9 and is passed over, while a later tag of 1 still
    // fits.
    if (length + tag.Text().size() + 1 >= out.size()) continue;
    if (length > 0) out[length++] = '\\';
    length += tag.Text().copy(out.data() + length, out.size() - 1 - length);
    out[length] = '\0';
  }
  return kOk;
}

}  // namespace kx
