// A stage's hold on the voice that the parameters name. One loaded voice serves all stages and all
// instances of an engine class.
#pragma once

#include "be/uselect/voice/usel_voice.h"
#include "be/voice_choice.h"
#include "common/runtime/param_container.h"
#include "common/runtime/shared_object.h"

namespace kx::uselect {

using SharedVoice = SharedData<UselVoice>;

class VoiceHolder {
 public:
  explicit VoiceHolder(const ResourceBundle& rsrc) : rsrc_(rsrc), owner_(&rsrc) {}
  VoiceHolder(const VoiceHolder&) = delete;
  VoiceHolder& operator=(const VoiceHolder&) = delete;
  ~VoiceHolder() { PublishVersions("", "").Ignore(); }

  // Voices are shared in the class's object container, where there is one.
  void ShareWithin(const ResourceBundle* class_rsrc);

  // The broker id of the voice to hold now; that of the held one when it is to be kept.
  ErrorCode Choose(mrblstring& broker_id) const;
  bool Holds(std::string_view broker_id) const { return voice_ && voice_.name() == broker_id; }
  // Lets go of the held voice first. After a failure none is held.
  ErrorCode Open(std::string_view broker_id);
  void Close() { voice_.Close(); }

  ErrorCode OpenAddon(std::string_view name, SharedVoice& addon) const;

  // Null when none is held.
  const UselVoice* get() const { return voice_.get(); }

 private:
  ErrorCode CreateBrokerString(std::string_view name, VoiceVariant variant, mrblstring& id) const;
  ErrorCode CheckForDataFile(std::string_view broker_id) const;
  ErrorCode ChooseFor(std::string_view name, std::string_view held, mrblstring& broker_id) const;
  ErrorCode PublishVersions(std::string_view raw_data, std::string_view reduction) const;

  const ResourceBundle& rsrc_;
  const ResourceBundle* owner_;
  SharedVoice voice_;
};

}  // namespace kx::uselect
