#include "core/audio/fetch/speech_bases.h"

#include "common/base/numbers.h"
#include "common/broker/broker.h"
#include "common/dsp/unit_time.h"
#include "interfaces/audio_fetch.h"

namespace kx {
namespace {

using Event = AudioFetchEvent;

bool HasRate(const ObjectRef<ILookup>& lookup, u32 rate) {
  u16 own_rate = 0;
  return lookup.Call(&ILookup::Freq, own_rate).ok() && own_rate == rate;
}

ErrorCode FindUnit(const ObjectRef<ILookup>& lookup, u64 number, UnitDataRecord& unit) {
  u32 count = 0;
  if (lookup.Call(&ILookup::NrUnits, count).failed() || number >= count) {
    return kAudioFetchModule.Error(Reason::kBadArgument);
  }
  return lookup.Call(&ILookup::GetUnitData, u32(number), unit);
}

}  // namespace

ErrorCode SpeechBases::Load(u32 engine_rate, AudioVarLenBuf& task) {
  std::string_view rest = Slice(task.uri, kSpeechBaseScheme.size());
  if (!Contains(rest, '#')) {
    return log_.Fail(Event::kNoUnitInUri, Reason::kBadArgument, {"uri", task.uri});
  }
  const std::string_view name = TakeField(rest, '#');
  const u64 number = tts_kx_cstdlib_strtoul(rest, nullptr, 10);
  if (lookups_.Find(name) == nullptr) {
    KX_TRY(
        log_.Report(Open(name, engine_rate), Event::kCannotOpenSpeechBase, {"speechbase", name}));
  }
  task.lookup = *lookups_.Find(name);

  UnitDataRecord unit;
  const ErrorCode found = FindUnit(task.lookup, number, unit);
  KX_TRY(log_.Report(found, Event::kNoSuchUnit,
                     {"speechbase", name, "unitID", number, "qzError", found}));
  task.unit_offset = u32(tts_kx_Convert2Samples(engine_rate, i32(unit.start)));
  task.sample_count = u32(tts_kx_Convert2Samples(engine_rate, i32(unit.duration)));
  return kOk;
}

ErrorCode SpeechBases::Open(std::string_view name, u32 engine_rate) {
  const ILookup* table = nullptr;
  KX_TRY(rsrc_.broker->InterfaceQuery("synth_lkp", 1, nullptr, table));
  OwnedObject<ILookup> lookup;
  KX_TRY(lookup.OpenWith(table, &ILookup::ObjOpen, rsrc_.handle(), owner_, name));
  if (!HasRate(lookup, engine_rate)) {
    return log_.Fail(Event::kWrongRate, Reason::kIncompatibleData, {"speechbase", name});
  }
  return lookups_.Insert(name, std::move(lookup));
}

void SpeechBases::KeepOnlyRate(u32 engine_rate, AudioTasks& tasks) {
  for (auto task = tasks.begin(); task != tasks.end();) {
    const bool stays = !task->value.lookup || HasRate(task->value.lookup, engine_rate);
    task = stays ? ++task : tasks.IteratorRemove(task);
  }
  for (auto base = lookups_.begin(); base != lookups_.end();) {
    base = HasRate(base->value, engine_rate) ? ++base : lookups_.IteratorRemove(base);
  }
}

}  // namespace kx
