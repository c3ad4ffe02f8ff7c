// Which stretches go to which cross-language configuration. The parameter "extclccfg" lists what
// the voice offers, as "language+type=data name,..." with "*" for any; "extraesclang" and
// "extraesctn" say what the application wants of it.
#pragma once

#include "fe/multilingual/clcml/context.h"
#include "fe/support/cross_language.h"

namespace kx::clcml {

inline constexpr std::string_view kExtraLanguagesParameter = "extraesclang";
inline constexpr std::string_view kExtraTypesParameter = "extraesctn";

class Configurations {
 public:
  Configurations(const ResourceBundle& rsrc, const Log& log)
      : rsrc_(rsrc), params_(*rsrc.paramc), log_(log) {}

  // Opens the configurations that the parameters now ask for, and closes the others.
  ErrorCode Activate();
  void Deactivate();

  // That of the first active entry which fits, or null.
  ClcmlContext* Find(std::string_view language, std::string_view type) const;

 private:
  struct ConfigEntry {
    mrblstring language;
    mrblstring type;
    ClcmlContext* context;
  };
  struct OpenContext {
    mrblstring data_name;
    Owned<ClcmlContext> context;
  };

  ErrorCode AnnounceLanguages(std::string_view languages);
  bool IsWanted(std::string_view language, std::string_view type) const;
  ErrorCode AddEntry(std::string_view language, std::string_view type, std::string_view name);
  ErrorCode CloseUnusedContexts();

  const ResourceBundle& rsrc_;
  ParamContainer& params_;
  Log log_;
  mrblstring language_set_{rsrc_.heap};  // the voice's, in lower case
  Vector<OpenContext> contexts_{rsrc_.heap};
  Vector<ConfigEntry> active_{rsrc_.heap};
};

}  // namespace kx::clcml
