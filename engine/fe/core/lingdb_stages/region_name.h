// The text-normalisation name of a region of text, made from the type and the language that the
// markers ask for and from what the language's data support: "normal", "date", "eng", "date_eng".
#pragma once

#include "common/runtime/log.h"
#include "common/runtime/param_container.h"
#include "common/runtime/voice_parameters.h"
#include "fe/support/normalised_text.h"
#include "fe/support/settings.h"

namespace kx {

class RegionName {
 public:
  RegionName(const ResourceBundle& rsrc, const Log& log, const Dictionaries& dictionaries)
      : params_(*rsrc.paramc),
        log_(log),
        dictionaries_(dictionaries),
        name_(rsrc.heap),
        scratch_(rsrc.heap) {}

  // Asks how old the language's data are.
  ErrorCode Refresh() { return dictionaries_.HasOldData(old_data_); }

  ErrorCode Compute(std::string_view type, std::string_view language);
  ErrorCode SetPhonetic();

  const mrblstring& text() const { return name_; }
  // Whether the language comes from language identification.
  bool detected_language() const { return detected_language_; }

 private:
  ErrorCode TakeType(FeSettings& settings, std::string_view type);
  bool IsAllowed(std::string_view type) const;
  ErrorCode AddLanguage(FeSettings& settings, std::string_view language);
  ErrorCode TakeAlias(FeSettings& settings);

  ParamContainer& params_;
  Log log_;
  const Dictionaries& dictionaries_;
  bool old_data_ = false;
  mrblstring name_;
  mrblstring scratch_;
  bool detected_language_ = false;
};

}  // namespace kx
