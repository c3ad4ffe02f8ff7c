#include "fe/mosynt/settings/mosynt_settings.h"

#include "fe/support/settings.h"

namespace kx {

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
  length += tag.substr(0, tag.find('(')).copy(key.data() + length, kMaxTagLength);

  FeSettings settings(dictionaries);
  code = CharAt(settings[{key.data(), length}].TextOr(tag), 0);
  return settings.status();
}

}  // namespace kx
