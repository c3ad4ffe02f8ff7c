#include "fe/prosody/phrasing/fe_phrasing.h"

#include "fe/prosody/common/pauses.h"
#include "fe/prosody/phrasing/nlu_pos_map.h"
#include "fe/prosody/phrasing/region_phrasing.h"

namespace kx {
namespace prosody {
namespace {

class Phrasing : public Component {
 public:
  static constexpr ModuleInfo kModule = kPhrasingModule;
  static constexpr u32 kTag = 62343;
  static constexpr PhrasingEvent kOutOfMemoryEvent = PhrasingEvent::kOutOfMemory;

  explicit Phrasing(const ResourceBundle& rsrc) : Component(rsrc, kModule) {}

  ErrorCode ObjOpen() {
    KX_TRY(lingdb_.Open(rsrc(), kLingdbObject));
    KX_TRY(rules_.Open(rsrc()));
    KX_TRY(dictionaries_.Open(rsrc()));
    KX_TRY(params().ParamSetUInt(kProminenceActiveParameter, 1));
    return nlu_pos_map_.Load(dictionaries_);
  }

  ErrorCode ObjReopen() { return nlu_pos_map_.Load(dictionaries_); }

  ErrorCode ProcessStart(SafeHandle) { return kOk; }

  ErrorCode Process(SafeHandle lingdb, ProcessResult& result) {
    result = RESULTS_FULL;
    return region_phrasing_.Process(Sentence(*lingdb_.table(), lingdb));
  }

  ErrorCode ProcessEnd() { return kOk; }

 private:
  SharedObject<iLingDB> lingdb_;
  RuleEngine rules_;
  Dictionaries dictionaries_;
  RegionPhrasing region_phrasing_{*this, rules_, dictionaries_};
  NluPosMap nlu_pos_map_{heap(), log()};
};

constexpr ComponentInterface IFePhrasing = MakeStageInterface<Phrasing>();

}  // namespace
}  // namespace prosody

ErrorCode tts_kx_fe_phrasing_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<prosody::Phrasing>(prosody::IFePhrasing, version, table);
}

}  // namespace kx
