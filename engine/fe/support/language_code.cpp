#include "fe/support/language_code.h"

#include "common/base/ascii.h"

namespace kx {

void WarnOfExtraLanguages(const Log& log, std::string_view extra, std::string_view language_set,
                          std::string_view own, ReportedCode reported) {
  for (std::string_view rest = extra; !rest.empty();) {
    const std::string_view item = TakeField(rest, ',');
    const LanguageCode code = LanguageCode(item).Lower();
    if (item.size() != kCodeLength ||
        !std::all_of(item.begin(), item.end(), tts_kx_cstdlib_isalpha)) {
      log.OutPublic(ExtraLanguageEvent::kMalformed, {"extraesclang", extra});
    } else if (!Contains(language_set, code.view()) || EqualsNoCase(item, own)) {
      log.OutPublic(ExtraLanguageEvent::kNotInSet,
                    {"language", reported == ReportedCode::kLowerCase ? code.view() : item});
    }
  }
}

}  // namespace kx
