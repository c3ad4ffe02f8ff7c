/*
 * Opens the data of a voice and its add-ons through readers that the broker hands out, and turns a
 * global unit id into a part and an id within it. The voice goes in first under an empty name,
 * which keeps it in place when add-ons are dropped. Open loads the add-ons already listed and then
 * subscribes, so later changes of the list run through the same UpdateAddons.
 */
#include "be/synth/units/voice_parts.h"

#include "be/synth/support/phoneme_block.h"
#include "common/broker/broker.h"
#include "common/runtime/voice_parameters.h"
#include "interfaces/voice_addons.h"

namespace kx::synth {
namespace {

constexpr u32 kReaderVersion = 1;

ErrorCode CheckForDataFile(const ResourceBundle& rsrc, std::string_view broker_string) {
  const ILookup* table = nullptr;
  KX_TRY(rsrc.broker->InterfaceQuery(kLookupComponentName, kReaderVersion, nullptr, table));
  bool exists = false;
  return table->CheckForDataFile(rsrc.handle(), broker_string, exists);
}

}  // namespace

bool FollowsInRecording(const UnitDataRecord& first, const UnitDataRecord& second) {
  constexpr i64 kTolerance = 3;
  // In i64, so a second unit that starts earlier gives a negative gap instead of wrapping. With a
  // first unit at 1000 lasting 50, a second at 1052 follows (gap 2), one at 1054 does not (gap 4).
  const i64 gap = i64{second.start} - first.start - first.duration;
  return gap >= -kTolerance && gap <= kTolerance;
}

VoiceParts::VoiceParts(const ResourceBundle& rsrc, const ResourceBundle* owner, SynthMode mode)
    : rsrc_(rsrc),
      owner_(owner),
      mode_(mode),
      parts_(rsrc.heap),
      list_parameter_(rsrc.heap),
      subscription_(rsrc, this) {}

ErrorCode VoiceParts::Choose(const ResourceBundle& rsrc, std::string_view held,
                             mrblstring& chosen) {
  // OpenAddon leaves this parameter set to the add-on it tried last, so it is emptied before names
  // are built for the voice itself.
  KX_TRY(rsrc.paramc->ParamSetStr(kVoiceAddonParameter, ""));
  std::string_view voice;
  KX_TRY(rsrc.paramc->ParamGetStr(kVoiceParameter, voice));
  const auto build = [&](VoiceVariant variant, mrblstring& name) {
    return CreateBrokerString(*rsrc.paramc, voice, variant, name);
  };
  const auto probe = [&](std::string_view name) { return CheckForDataFile(rsrc, name); };
  return ChooseVoiceData(held, build, probe, chosen);
}

ErrorCode VoiceParts::Open(std::string_view broker_string) {
  ParamContainer& params = *rsrc_.paramc;
  KX_TRY(AddPart("", broker_string));
  KX_TRY(AddonListParameter(params.TextOr(kVoiceParameter), list_parameter_));
  if (!params.Has(list_parameter_)) KX_TRY(params.ParamSetStr(list_parameter_, ""));
  KX_TRY(UpdateAddons(params.TextOr(list_parameter_)));
  return subscription_.Add(list_parameter_);
}

UnitRef VoiceParts::splitGID(u32 global_id) const {
  // Needs at least one part. With parts of 100 and 50 units, 120 becomes id 20 of the second, and
  // 170 stays there as id 70, beyond its count. The result points into parts_, so it must not be
  // kept across a change of the add-ons.
  UnitRef unit{parts_.begin(), global_id};
  for (; unit.part != &parts_.back() && unit.id >= unit.part->unit_count; ++unit.part) {
    unit.id -= unit.part->unit_count;
  }
  return unit;
}

void VoiceParts::ReleaseDecoders() {
  for (const VoicePart& part : parts_) {
    if (part.units) part.units.Call(&ILookup::DeInit).Ignore();
    if (part.polyphones) part.polyphones.Call(&IRhelp2Lookup::Deinit).Ignore();
  }
}

// ---- Add-ons ----

ErrorCode VoiceParts::UpdateAddons(std::string_view list) {
  // Dropping a part renumbers the units of those behind it, since splitGID counts through the
  // list.
  parts_.RemoveIf(
      [&](const VoicePart& part) { return !part.name.empty() && !ListsAddon(list, part.name); });
  for (const std::string_view name : AddonNames(list)) {
    const auto has_name = [&](const VoicePart& part) { return part.name == name; };
    // New parts go to the end, so their order is that of opening: with b open, the list c, b gives
    // voice, b, c.
    if (std::ranges::none_of(parts_, has_name)) KX_TRY(OpenAddon(name));
  }
  return kOk;
}

ErrorCode VoiceParts::OpenAddon(std::string_view name) {
  KX_TRY(rsrc_.paramc->ParamSetStr(kVoiceAddonParameter, name));
  mrblstring broker_string(rsrc_.heap);
  KX_TRY(CreateBrokerString(*rsrc_.paramc, name, VoiceVariant::kPlain, broker_string));
  return Log(rsrc_, kSynthModule)
      .Report(AddPart(name, broker_string), SynthEvent::kAddonNotOpened,
              {"brokerStr", broker_string});
}

// ---- Opening a part ----

ErrorCode VoiceParts::AddPart(std::string_view name, std::string_view broker_string) {
  // Filled as a local and moved in last, so a failure on the way leaves parts_ as it was.
  VoicePart part(rsrc_.heap);
  KX_TRY(part.name.Assign(name));
  KX_TRY(OpenSpeech(part, broker_string));
  if (mode_ == SynthMode::kPsola) KX_TRY(OpenPitchMarks(part, broker_string));
  return parts_.Add(std::move(part));
}

template <class Table>
ErrorCode VoiceParts::OpenReader(std::string_view component, std::string_view data_name,
                                 OwnedObject<Table>& reader) const {
  const Table* table = nullptr;
  KX_TRY(rsrc_.broker->InterfaceQuery(component, kReaderVersion, nullptr, table));
  return reader.OpenWith(table, &Table::ObjOpen, rsrc_.handle(), owner_, data_name);
}

ErrorCode VoiceParts::OpenSpeech(VoicePart& part, std::string_view broker_string) const {
  if (rsrc_.paramc->TextOr("coder") != kPolyphoneCoder) {
    KX_TRY(OpenReader(kLookupComponentName, broker_string, part.units));
    return part.units.Call(&ILookup::NrUnits, part.unit_count);
  }
  // The WSOLA joiner decodes through `units` alone, which a polyphone part leaves closed.
  if (mode_ == SynthMode::kWsola) return kSynthModule.Error(Reason::kNotSupported);
  KX_TRY(OpenReader(kRhelp2LookupComponentName, broker_string, part.polyphones));
  return part.polyphones.Call(&IRhelp2Lookup::NrUnits, part.unit_count);
}

ErrorCode VoiceParts::OpenPitchMarks(VoicePart& part, std::string_view broker_string) const {
  mrblstring name(rsrc_.heap);
  KX_TRY(name.AssignAll({broker_string, "/pmk"}));
  KX_TRY(OpenReader(kPmkLookupComponentName, name, part.pitch_marks));

  std::string_view expected;
  KX_TRY(part.pitch_marks.Call(&IPmkLookup::Fingerprint, expected));
  Vector<char> actual(rsrc_.heap);
  // One more for the terminator, as the comparison below reads the buffer as a C string.
  KX_TRY(actual.Resize(expected.size() + 1));
  const ErrorCode fits = part.units
                             ? part.units.Call(&ILookup::Fingerprint, actual.span())
                             : part.polyphones.Call(&IRhelp2Lookup::Fingerprint, actual.span());
  if (fits.ok() && expected == actual.data()) return kOk;
  return kSynthModule.Error(Reason::kIncompatibleData);
}

}  // namespace kx::synth
