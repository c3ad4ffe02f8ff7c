#include "fe/support/data_names.h"

#include "common/base/strings.h"

namespace kx {
namespace {

constexpr std::string_view kUniversal = "uni";

std::string_view ModelFamily(std::string_view voice_model) {
  for (const std::string_view family : {"bet2", "bet3", "bet4"}) {
    if (Contains(voice_model, family)) return family;
  }
  return "bet1";
}

}  // namespace

bool DataNames::has_universal_voice() const { return Contains(voice(), kUniversal); }

std::string_view DataNames::Prefix(DataPrefix rule) const {
  const bool external =
      rule == DataPrefix::kByConfiguration &&
      (configuration() == "zolmarml" ||
       (StartsWithNoCase(voice(), language()) && Slice(voice(), language().size()) == kUniversal));
  return params_.TextOr(external ? "feextcfgdataprefix" : "fedataprefix");
}

ErrorCode DataNames::Require(Pieces parameters) const {
  std::string_view value;
  for (const std::string_view parameter : parameters) KX_TRY(params_.ParamGetStr(parameter, value));
  return kOk;
}

ErrorCode DataNames::Build(mrblstring& name, Pieces own_name, DataNameStyle style) const {
  KX_TRY(name.Assign(Prefix(style.prefix)));
  if (style.always_packaged || packaged()) KX_TRY(AppendArchive(name, style.archive));
  KX_TRY(name.AppendAll(own_name));
  if (!style.keep_case) MakeLower(name.span());
  return kOk;
}

ErrorCode DataNames::BuildModel(mrblstring& name, std::string_view kind, std::string_view model,
                                bool of_voice) const {
  return Build(name,
               {kind, language(), "/", of_voice ? voice() : "", of_voice ? "/" : "",
                configuration(), "/", model},
               {.archive = of_voice ? DataArchive::kVoice : DataArchive::kLanguage,
                .always_packaged = true});
}

ErrorCode DataNames::AppendArchive(mrblstring& name, DataArchive archive) const {
  const bool with_voice = archive == DataArchive::kAnyVoice ||
                          (archive != DataArchive::kLanguage && !has_universal_voice());
  const std::string_view model =
      archive == DataArchive::kVoiceModel ? params_.TextOr("voicemodel") : "";
  KX_TRY(name.AppendAll({"clc/", language(), "/"}));
  if (with_voice) KX_TRY(name.AppendAll({voice(), "/"}));
  KX_TRY(name.Append(configuration()));
  if (!model.empty()) KX_TRY(name.AppendAll({"/", ModelFamily(model)}));
  return name.AppendChar(':');
}

}  // namespace kx
