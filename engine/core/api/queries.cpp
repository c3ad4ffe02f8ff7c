// Asking the component query, and converting its records.
#include "core/api/queries.h"

#include "core/api/voice_selection.h"

namespace kx {
namespace {

ErrorCode FindLanguage(const ApiClassRecord& engine, LanguageKey key, CompQueryLanguage& record) {
  Owned<Broker> broker;
  KX_TRY(ReportFailure(engine.log(),
                       Broker::ObjOpen(kApiProduct, engine.services().broker_class(), broker),
                       ApiEvent::kNoProductBroker));
  InstalledLanguage language;
  KX_TRY(key.name != nullptr ? FindLanguageByName(*broker, key.name, language)
                             : FindLanguageById(*broker, key.id, language));
  CopyCut(language.name, record.language);
  CopyCut(language.code, record.langcode);
  record.langid = language.id;
  return kOk;
}

ErrorCode Convert(const CompQueryLanguage& from, u16, KX_LANGUAGE& to) {
  to.id = from.langid;
  KX_TRY(CopyToField(from.language, to.name));
  KX_TRY(CopyToField(from.langcode, to.code));
  return CopyToField(from.langversion, to.version);
}

ErrorCode Convert(const CompQueryVoice& from, u16 language_id, KX_VOICEINFO& to) {
  to.language_id = language_id;
  KX_TRY(CopyToField(from.voice, to.voice));
  KX_TRY(CopyToField(from.language, to.language));
  KX_TRY(CopyToField(from.voiceversion, to.version));
  KX_TRY(CopyToField(from.age, to.age));
  return CopyToField(from.gender, to.gender);
}

ErrorCode Convert(const CompQuerySpeechDB& from, u16 language_id, KX_SPEECHDBINFO& to) {
  to.language_id = language_id;
  to.frequency = from.frequency_khz;
  KX_TRY(CopyToField(from.voiceversion, to.version));
  KX_TRY(CopyToField(from.language, to.language));
  KX_TRY(CopyToField(from.voice, to.voice));
  return CopyToField(from.voicemodel, to.voice_model);
}

// Calls the query's list operation `slot`, which takes `keys` and fills records of the type Found.
template <class Found, class Record, class Slot, class... Keys>
ErrorCode List(const ApiClassRecord& engine, u16 language_id, Record* records, u16& count,
               Slot slot, Keys... keys) {
  Vector<Found> found(engine.rsrc().heap);
  if (records != nullptr) KX_TRY(found.Resize(count));
  u32 available = 0;
  const ErrorCode result =
      engine.query().Call(slot, kApiProduct, keys..., found.span(), &available);
  count = u16(std::min<u32>(available, UINT16_MAX));
  if (result.failed() && !result.Is(Reason::kNoRoom)) return result;
  found.Truncate(available);
  for (size_t i = 0; i < found.size(); ++i) KX_TRY(Convert(found[i], language_id, records[i]));
  return result;
}

// The query tells of a missing entry with a failure or with a notice.
ErrorCode RequireFound(ErrorCode answer) {
  return answer.reason() == Reason::kNotFound ? ApiError(Reason::kNotFound) : answer;
}

}  // namespace

ErrorCode GetLanguageList(const ApiClassRecord& engine, KX_LANGUAGE* records, u16& count) {
  return List<CompQueryLanguage>(engine, 0, records, count, &ICompQuery::GetLanguageList);
}

ErrorCode GetVoiceList(const ApiClassRecord& engine, LanguageKey key, KX_VOICEINFO* records,
                       u16& count) {
  CompQueryLanguage language;
  KX_TRY(FindLanguage(engine, key, language));
  return List<CompQueryVoice>(engine, language.langid, records, count, &ICompQuery::GetVoiceList,
                              language.language);
}

ErrorCode GetSpeechDBList(const ApiClassRecord& engine, LanguageKey key, const char* voice,
                          KX_SPEECHDBINFO* records, u16& count) {
  CompQueryLanguage language;
  KX_TRY(FindLanguage(engine, key, language));
  return List<CompQuerySpeechDB>(engine, language.langid, records, count,
                                 &ICompQuery::GetSpeechDBList, language.language, voice);
}

ErrorCode GetXtsInfo(const ApiClassRecord& engine, LanguageKey key, std::span<char> text) {
  text[0] = '\0';
  CompQueryLanguage language;
  KX_TRY(FindLanguage(engine, key, language));
  char entry[KX_TEXT_SIZE]{};
  KX_TRY(RequireFound(engine.query().Call(&ICompQuery::GetXTSInfo, kApiProduct, &language,
                                          std::span<char>(entry))));
  return CopyToField(entry, text);
}

ErrorCode GetClmInfo(const ApiClassRecord& engine, LanguageKey key, KX_CLMINFO& info) {
  info = {};
  CompQueryLanguage language;
  KX_TRY(FindLanguage(engine, key, language));
  CompQueryClmInfo found;
  KX_TRY(RequireFound(engine.query().Call(&ICompQuery::GetCLMInfo, kApiProduct, &language, found)));
  KX_CLMINFO converted{};
  KX_TRY(CopyToField(found.file_version, converted.file_version));
  KX_TRY(CopyToField(found.source_version, converted.source_version));
  KX_TRY(CopyToField(found.language_entry, converted.language_entry));
  info = converted;
  return kOk;
}

}  // namespace kx
