/*
 * Keeps one stage's handle on a shared voice and swaps it when the parameters name another. Choose
 * works out a broker id by building candidate ids and probing for their files; Open then takes
 * that id, loads or shares the voice and publishes its versions. The owner's bundle supplies the
 * sharing and the loading services, while the stage's own bundle supplies the parameters and the
 * log.
 */
#include "be/uselect/voice/voice_holder.h"

#include "be/uselect/voice/codes.h"
#include "common/runtime/voice_parameters.h"

namespace kx::uselect {

void VoiceHolder::ShareWithin(const ResourceBundle* class_rsrc) {
  // The pointer is kept, so the class's bundle must outlive this holder. It affects only voices
  // opened afterwards.
  if (class_rsrc != nullptr && class_rsrc->objc != nullptr) owner_ = class_rsrc;
}

ErrorCode VoiceHolder::Choose(mrblstring& broker_id) const {
  std::string_view name;
  KX_TRY(rsrc_.paramc->ParamGetStr(kVoiceParameter, name));
  return ChooseFor(name, voice_.name(), broker_id);
}

ErrorCode VoiceHolder::Open(std::string_view broker_id) {
  // The id is read after this, so it must not be a view into the held voice's own strings.
  Close();
  SharedVoice voice;
  KX_TRY(voice.Open(*owner_, broker_id, [&](UselVoice& fresh) {
    KX_TRY(fresh.name.Assign(rsrc_.paramc->TextOr(kVoiceParameter)));
    return LoadVoice(*owner_, rsrc_, broker_id, fresh);
  }));
  // Published before the handle is stored, so a failure here drops the local handle and leaves the
  // holder empty.
  KX_TRY(PublishVersions(voice->raw_data_version, voice->reduction_version));
  voice_ = std::move(voice);
  return kOk;
}

// An add-on is shared under its plain id, even when it is read from a configuration's own file.
ErrorCode VoiceHolder::OpenAddon(std::string_view name, SharedVoice& addon) const {
  mrblstring plain_id(rsrc_.heap);
  KX_TRY(CreateBrokerString(name, VoiceVariant::kPlain, plain_id));
  return addon.Open(*owner_, plain_id, [&](UselVoice& fresh) {
    mrblstring file(rsrc_.heap);
    // The file is looked for inside the load step, and the voice's broker_id then names the file
    // read, which can differ from the id it is shared under.
    KX_TRY(ChooseFor(name, "", file));
    return LoadVoice(*owner_, rsrc_, file, fresh);
  });
}

ErrorCode VoiceHolder::CreateBrokerString(std::string_view name, VoiceVariant variant,
                                          mrblstring& id) const {
  std::string_view configuration, reduction;
  // Name x, configuration c and reduction r give uselect/x/c/r when configured and uselect/x/r
  // when plain. The configuration is read only for the first, so a plain id does not depend on it.
  KX_TRY(id.AssignAll({"uselect/", name, "/"}));
  if (variant == VoiceVariant::kConfigured) {
    KX_TRY(rsrc_.paramc->ParamGetStr(kFeCfgParameter, configuration));
    KX_TRY(id.AppendAll({configuration, "/"}));
  }
  KX_TRY(rsrc_.paramc->ParamGetStr(kReductionParameter, reduction));
  return id.Append(reduction);
}

ErrorCode VoiceHolder::CheckForDataFile(std::string_view broker_id) const {
  // The reader is a temporary that goes at the end of the statement; only the outcome of opening
  // with the right form and version counts.
  return mrblriff_reader(rsrc_).ObjOpen(RiffSource::kBrokerQuietly, broker_id, UselVoice::kForm,
                                        UselVoice::kVersion);
}

ErrorCode VoiceHolder::ChooseFor(std::string_view name, std::string_view held,
                                 mrblstring& broker_id) const {
  return ChooseVoiceData(
      held,
      [&](VoiceVariant variant, mrblstring& id) { return CreateBrokerString(name, variant, id); },
      [&](std::string_view id) { return CheckForDataFile(id); }, broker_id);
}

// They describe the held voice, which outlasts the request that may have opened it.
ErrorCode VoiceHolder::PublishVersions(std::string_view raw_data,
                                       std::string_view reduction) const {
  ErrorCode result = rsrc_.paramc->ParamSetStrPermanent("uselectrawdataversion", raw_data);
  // The second parameter is set even when the first fails, and the first failure is the one
  // returned.
  result.KeepFirstFailure(rsrc_.paramc->ParamSetStrPermanent("uselectreductionversion", reduction));
  return result;
}

}  // namespace kx::uselect
