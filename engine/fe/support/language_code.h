// Language codes such as "enu", and the check of the languages that a voice is asked to read in
// escape sequences ("extraesclang"), which the identification and the cross-language stage share.
#pragma once

#include "common/base/strings.h"
#include "common/runtime/log.h"

namespace kx {

inline constexpr size_t kCodeLength = 3;

// A language's code, such as "enu"; "enx" stands for the whole family. It keeps up to seven
// characters as they are given.
class LanguageCode {
 public:
  LanguageCode() = default;
  LanguageCode(std::string_view code) { CopyCut(code, text_); }
  // The first three characters, in lower case: "ENU_lid" gives "enu".
  static LanguageCode Of(std::string_view text) {
    return LanguageCode(text.substr(0, kCodeLength)).Lower();
  }

  const char* CStr() const { return text_; }
  std::string_view view() const { return text_; }
  std::string_view family() const { return view().substr(0, 2); }
  bool is_group() const { return text_[2] == 'x'; }
  bool operator==(const LanguageCode& other) const { return view() == other.view(); }

  LanguageCode Lower() const {
    LanguageCode lower = *this;
    MakeLower(lower.text_);
    return lower;
  }
  LanguageCode Group() const {
    LanguageCode group = *this;
    group.text_[2] = 'x';
    return group;
  }

 private:
  char text_[8]{};
};

enum class ExtraLanguageEvent { kMalformed = 60003, kNotInSet = 60004 };
// How a warning names a language that the set lacks.
enum class ReportedCode { kAsGiven, kLowerCase };

// Warns of each item of the comma-separated `extra` that is not three letters, that
// `language_set` (in lower case) does not hold, or that is the voice's `own` language.
void WarnOfExtraLanguages(const Log& log, std::string_view extra, std::string_view language_set,
                          std::string_view own, ReportedCode reported);

}  // namespace kx
