// The broker strings of the front end's data: a prefix, an archive if the data are packaged, and
// the data's own name.
//
//   const DataNames names(params());
//   KX_TRY(names.Require({kLangCodeParameter}));
//   KX_TRY(names.Build(name, {"clm/", names.language()}));   // "p/clc/enu/std:clm/enu"
#pragma once

#include "common/runtime/param_container.h"
#include "common/runtime/voice_parameters.h"

namespace kx {

enum class DataPrefix {
  kOwn,  // "fedataprefix"
  // "feextcfgdataprefix" for the configuration "zolmarml" and for the voice that is named like the
  // language with "uni" behind it; else as kOwn.
  kByConfiguration,
};

enum class DataArchive {
  kLanguage,    // "clc/" language "/" configuration ":"
  kAnyVoice,    // "clc/" language "/" voice "/" configuration ":"
  kVoice,       // as kAnyVoice, but as kLanguage for a voice with "uni" in its name
  kVoiceModel,  // as kVoice, with "/" and the family of a set "voicemodel" before the ":"
};

struct DataNameStyle {
  DataPrefix prefix = DataPrefix::kOwn;
  DataArchive archive = DataArchive::kLanguage;
  bool always_packaged = false;  // whatever "fedatapackaging" says
  bool keep_case = false;        // otherwise the whole name is put in lower case
};

// Reads the parameters at each call; an unset one is empty.
class DataNames {
 public:
  using Pieces = std::initializer_list<std::string_view>;

  explicit DataNames(const ParamContainer& params) : params_(params) {}

  std::string_view language() const { return params_.TextOr(kLangCodeParameter); }
  std::string_view voice() const { return params_.TextOr(kVoiceParameter); }
  std::string_view configuration() const { return params_.TextOr(kFeCfgParameter); }
  bool packaged() const { return params_.TextOr("fedatapackaging") == "clc"; }
  // Such a voice has no front-end data of its own.
  bool has_universal_voice() const;
  std::string_view Prefix(DataPrefix rule) const;

  // The parameter container's failure for the first of the parameters that is not set.
  ErrorCode Require(Pieces parameters) const;

  // Replaces `name`; `own_name` is joined as it is.
  ErrorCode Build(mrblstring& name, Pieces own_name, DataNameStyle style = {}) const;
  // A statistical model, always packaged: kind, language "/", the voice and "/" for a model of the
  // voice, configuration "/" model; in the voice's archive, or for a model of the language in its.
  ErrorCode BuildModel(mrblstring& name, std::string_view kind, std::string_view model,
                       bool of_voice) const;

 private:
  ErrorCode AppendArchive(mrblstring& name, DataArchive archive) const;

  const ParamContainer& params_;
};

}  // namespace kx
