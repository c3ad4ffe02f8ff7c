// The channel of synthesis behind a KX_HINSTANCE: its own services, its engine object, its voice
// and the application's output. parameters.h and requests.h hold the operations on it.
#pragma once

#include "core/api/api_class.h"
#include "core/api/instance_state.h"
#include "core/api/output_handler.h"
#include "core/api/voice_selection.h"
#include "core/lipsync/lipsync.h"
#include "interfaces/phonmap.h"

namespace kx {

// What kx_ttsSetParamList changes only when the whole list has succeeded.
struct InstanceSettings {
  bool keeps_pipeline() const { return init_mode == KX_INITMODE_KEEP_LOADED; }

  VoiceRecord voice;
  u16 init_mode = KX_INITMODE_KEEP_LOADED;
  u16 text_mode = KX_TEXTMODE_STANDARD;
};

class ApiInstanceRecord {
 public:
  // The kind of record in the table of live records.
  static constexpr u32 kTag = FourCC("JBOh");

  struct Contexts {
    void* heap;
    void* log;
    void* callback;
  };

  static ErrorCode Open(ApiClassRecord& owner, Contexts contexts, KX_HINSTANCE& handle);
  // Destroys the record, unless it is busy.
  ErrorCode Close();

  ApiInstanceRecord(ApiClassRecord& owner, Heap heap, Contexts contexts);

  bool is_live() const { return record_tag_ == kLive; }
  KX_HINSTANCE handle() { return {this, live_.tag()}; }
  const ApiClassRecord& owner() const { return owner_; }
  const ResourceBundle& rsrc() const { return rsrc_; }
  ParamContainer& params() { return params_; }
  Log log() const { return {rsrc_, KxDrelApiModule}; }
  InstanceState& state() { return state_; }
  ObjectRef<ITtsEg> engine() const { return engine_; }
  OutputHandler& output() { return output_; }

  // Has the engine break off the running request, and notes that it is stopping.
  ErrorCode Interrupt();

  ErrorCode SetOutDevice(const KX_OUTDEVINFO& device);
  ErrorCode ResourceLoad(const ResourceRequest& request, KX_HRESOURCE& resource);
  ErrorCode ResourceUnload(KX_HRESOURCE resource);
  ErrorCode SetTsoLog(std::string_view file_name, std::string_view directory);
  ErrorCode GetLipSyncInfo(u16 phoneme_id, KX_LIPSYNC& lip_sync);

  // The stream service that holds the text of the open cooperative request, if there is one.
  OwnedObject<ISynthStream>& cooperative_input() { return cooperative_input_; }
  // Whether the engine object holds the open cooperative request between two calls.
  bool& engine_cooperates() { return engine_cooperates_; }
  InstanceSettings& settings() { return settings_; }
  // The content type that KX_PARAM_TYPE_OF_CHAR chose. Loading a voice may have changed it since,
  // so the next request sets it once more. A constant, or empty.
  std::string_view& chosen_input_type() { return chosen_input_type_; }

 private:
  static constexpr u32 kLive = FourCC("JBOs");
  static constexpr u32 kReleased = 0x8cb0bdb5;

  ErrorCode OpenServices();
  ErrorCode OpenEngine();
  ErrorCode SetDefaults();
  ErrorCode CloseEngine();
  ErrorCode CountVoiceLanguages(u16& count);

  u32 record_tag_ = kLive;
  LiveRecord live_;
  ApiClassRecord& owner_;
  PlatformLog platform_log_;
  ResourceBundle rsrc_;
  LogObject log_;
  Owned<Broker> broker_;
  InstanceState state_;
  ParamContainer params_;
  ObjectContainer objects_;
  ObjectRegistration streams_registration_;
  ObjectRegistration lingdb_registration_;
  OutputHandler output_;
  ObjectRef<ITtsEg> engine_;  // opened last, so only Close has to close it
  SharedObject<IPhonmap> phonmap_;
  Owned<LipSync> lipsync_;
  Vector<char> voice_languages_;
  OwnedObject<ISynthStream> cooperative_input_;
  bool engine_cooperates_ = false;
  InstanceSettings settings_;
  std::string_view chosen_input_type_;
};

}  // namespace kx
