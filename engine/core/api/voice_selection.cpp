// The search for a language in the pipeline descriptions, and the spelling of pipeline names.
#include "core/api/voice_selection.h"

#include <cstdio>
#include <optional>

#include "common/base/numbers.h"
#include "common/runtime/voice_parameters.h"
#include "core/api/api_common.h"

namespace kx {
namespace {

std::optional<InstalledLanguage> LanguageOf(const Broker& broker, std::string_view pipeline) {
  TagIterator parameters;
  if (broker.TagIteratorOpen(pipeline, "PARAMETERS/*", parameters, Report::kQuietly).failed()) {
    return std::nullopt;
  }
  InstalledLanguage language;
  std::optional<std::string_view> id;
  for (BrokerTag tag; parameters.Next(tag).ok();) {
    if (tag.name == "language") language.name = tag.text;
    if (tag.name == "langcode") language.code = tag.text;
    if (tag.name == "langid") id = tag.text;
  }
  if (language.name.empty() || language.code.empty()) return std::nullopt;
  language.id = u16(tts_kx_cstdlib_atoi(id.value_or(language.name)));
  return language;
}

template <class Predicate>
ErrorCode FindLanguage(const Broker& broker, InstalledLanguage& found, Predicate fits) {
  ComponentTableIterator pipelines;
  KX_TRY(broker.ComponentTableIteratorOpen("pipeline/*", pipelines));
  for (BrokerComponentRow row; pipelines.Next(row).ok();) {
    const std::optional<InstalledLanguage> language = LanguageOf(broker, row.broker_string);
    if (language && fits(*language)) {
      found = *language;
      return kOk;
    }
  }
  return ApiError(Reason::kNotFound);
}

}  // namespace

ErrorCode FindLanguageByName(const Broker& broker, std::string_view name,
                             InstalledLanguage& found) {
  return FindLanguage(broker, found, [&](const auto& it) { return EqualsNoCase(it.name, name); });
}

ErrorCode FindLanguageByCode(const Broker& broker, std::string_view code,
                             InstalledLanguage& found) {
  return FindLanguage(broker, found, [&](const auto& it) { return EqualsNoCase(it.code, code); });
}

ErrorCode FindLanguageById(const Broker& broker, u16 id, InstalledLanguage& found) {
  return FindLanguage(broker, found, [&](const auto& it) { return it.id == id; });
}

ErrorCode VoiceRecord::Resolve(ObjectRef<ICompQuery> query, const ResourceBundle& rsrc) {
  VoiceRequest request{.frequency = SampleRateInHz(frequency_khz), .output_type = "pcm"};
  CopyCut(language, request.language);
  CopyCut(voice, request.voice);
  CopyCut(voice_model, request.voicemodel);
  CopyCut(document_type, request.doc_type);
  KX_TRY(query.Call(&ICompQuery::FindVoice, rsrc.broker, rsrc.paramc, request));
  CopyCut(request.language, language);
  CopyCut(request.voice, voice);
  CopyCut(request.voicemodel, voice_model);
  CopyCut(request.doc_type, document_type);
  frequency_khz = u16(request.frequency / kHzPerKhz);
  return ComposePipelineName(*rsrc.broker);
}

ErrorCode VoiceRecord::ComposePipelineName(const Broker& broker) {
  const bool names_model = voice_model[0] != '\0' && !EqualsNoCase(voice_model, "full");
  const int length =
      std::snprintf(pipeline, sizeof pipeline, "pipeline/%s/%s/%u%s%s/%s/pcm", language, voice,
                    frequency_khz, names_model ? "/" : "", names_model ? voice_model : "",
                    kind == RequestKind::kPhonemes ? "phon2speech" : document_type);
  if (size_t(length) >= sizeof pipeline) return ApiError(Reason::kNoRoom);

  std::string_view tag;
  const ErrorCode found = broker.TagQuery(pipeline, "BROKERSTRING", tag);
  if (found.Is(Reason::kOutOfMemory) || found.is_platform_failure()) return found;
  if (found.failed()) return ApiError(Reason::kFailure);
  broker.TagRelease(tag);
  return kOk;
}

}  // namespace kx
