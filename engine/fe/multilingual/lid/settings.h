// The two models and the settings of the identification stage. They come from the models' data and
// from parameters, whose changes they follow.
#pragma once

#include "fe/multilingual/lid/shared.h"

namespace kx::lid {

class Settings {
 public:
  Settings(const ResourceBundle& rsrc, const Log& log, const Dictionaries& dictionaries,
           const VoiceFinder& voices)
      : own(rsrc.heap, DctSource::kLanguage),
        common(rsrc.heap, DctSource::kCommon),
        active_languages(rsrc.heap),
        heap_(rsrc.heap),
        params_(*rsrc.paramc),
        log_(log),
        dictionaries_(dictionaries),
        voices_(voices),
        subscription_(rsrc, this) {}

  // Reads everything anew, and sets the parameters that are absent.
  ErrorCode Read();
  bool has_languages() const { return !own.languages.empty() || !common.languages.empty(); }

  ErrorCode ParamCheckChange(std::string_view name, std::string_view value, bool& allow);
  ErrorCode ParamLearnChange(std::string_view name, std::string_view value);

  LidLanguageModel own;
  LidLanguageModel common;
  Scope scope = Scope::kNone;
  bool switches_voices = false;
  bool uses_memory = false;
  LanguageCode main_language;
  Vector<LanguageCode> active_languages;  // if there are any, no other is identified

 private:
  enum class Mode { kRejection, kForcedChoice, kMemoryBias };

  ErrorCode Listen(std::string_view name, std::string_view value_if_absent);
  ErrorCode AddExtraLanguages(std::string_view language_set);
  ErrorCode ReadModels(std::string_view language_set);
  ErrorCode MarkInstalledLanguages();
  ErrorCode ReadScope();
  ErrorCode ReadMode();
  ErrorCode ReadRejectionParameters(bool memory_is_configured);
  ErrorCode SetActiveLanguages(std::string_view list);
  void SetMode(Mode mode);
  void SetRejectionParameters(u32 first, u32 second);

  Heap heap_;
  ParamContainer& params_;
  Log log_;
  const Dictionaries& dictionaries_;
  const VoiceFinder& voices_;
  ParamSubscription subscription_;
};

}  // namespace kx::lid
