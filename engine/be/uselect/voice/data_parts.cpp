#include "be/uselect/voice/data_parts.h"

#include "be/uselect/voice/codes.h"
#include "interfaces/voice_addons.h"

namespace kx::uselect {
namespace {

// These steer the search and say nothing of how the units were described.
constexpr VbParam kFreeSettings[] = {VbParam::kMaxCandidates, VbParam::kPrefilterMode,
                                     VbParam::kBeam,          VbParam::kHistogramSlope,
                                     VbParam::kPitchKnee,     VbParam::kDurationKnee,
                                     VbParam::kPitchJoinKnee, VbParam::kDurationSpreadPercent,
                                     VbParam::kSpectrumKnee,  VbParam::kEarlyEmission,
                                     VbParam::kToolSetting};

// Reports the ways in which an add-on is unlike its voice.
class AddonComparison {
 public:
  AddonComparison(const Log& log, const UselVoice& voice, const UselVoice& addon)
      : log_(log), voice_(voice), addon_(addon) {
    CompareAlphabets();
    CompareDescriptions();
    CompareSettings();
  }

  bool is_incompatible() const { return incompatible_; }
  bool is_different() const { return different_; }

 private:
  void Require(bool same, const char* item) {
    if (!same) log_.OutPublic(Event::kIncompatibleAddon, {addon_.broker_id, item});
    incompatible_ |= !same;
  }
  void Expect(bool same, const char* item) {
    if (!same) log_.OutPublic(Event::kDifferentAddon, {addon_.broker_id, item});
    different_ |= !same;
  }

  void CompareAlphabets() {
    Require(voice_.alphabet == addon_.alphabet, "Alphabet");
    Require(voice_.structure_characters == addon_.structure_characters, "Diff");
    const NameList &tags = voice_.sentence_types, &other_tags = addon_.sentence_types;
    if (tags.size() != other_tags.size()) return Require(false, "TagAlphabet");
    for (size_t i = 0; i < tags.size(); ++i) Require(tags[i] == other_tags[i], "TagAlphabet");
  }

  void CompareDescriptions() {
    Expect(voice_.voicing_classes == addon_.voicing_classes, "VoicingType");
    Expect(voice_.vowel_classes == addon_.vowel_classes, "ConsonantVowel");
    Expect(voice_.plosive_classes == addon_.plosive_classes, "PlosiveType");
    Expect(voice_.safe_classes == addon_.safe_classes, "SafeType");
    Expect(voice_.sonorant_classes == addon_.sonorant_classes, "SonorantType");
    Expect(voice_.presel_count == addon_.presel_count && voice_.presel_slots == addon_.presel_slots,
           "PreselFeats");
    Expect(voice_.trans_count == addon_.trans_count && voice_.trans_slots == addon_.trans_slots,
           "TransFeats");
    if (const size_t size = voice_.codebooks.size; size != 0) {
      const auto used = [&](const UselVoice& of) {
        return Slice(AsText(of.codebooks.distances), 0,
                     voice_.CodebookTablesUsed(size) * size * size);
      };
      Expect(addon_.codebooks.size == size && used(voice_) == used(addon_),
             size == Codebooks::kSmall ? "CodeBook128" : "CodeBook256");
    }
  }

  void CompareSettings() {
    for (u32 index = 0; index < kVbParams; ++index) {
      const auto param = VbParam(index);
      const bool is_free = std::count(std::begin(kFreeSettings), std::end(kFreeSettings), param);
      if (is_free || voice_.params[param] == addon_.params[param]) continue;
      log_.OutPublic(Event::kDifferentAddon, {addon_.broker_id, "VBPARAM", "value", index});
      different_ = true;
    }
  }

  const Log& log_;
  const UselVoice& voice_;
  const UselVoice& addon_;
  bool incompatible_ = false;
  bool different_ = false;
};

u32 IdBehind(const DataPart& part) { return part.first_id + part.units->unit_count; }

}  // namespace

ErrorCode DataParts::Reset(const UselVoice& voice) {
  Clear();
  voice_ = &voice;
  return parts_.Add({&voice.units, 0, mrblstring(parts_.heap()), {}});
}

void DataParts::Clear() {
  parts_.Clear();
  voice_ = nullptr;
}

ErrorCode DataParts::UpdateAddons(const VoiceHolder& holder, std::string_view list) {
  // Other listeners run while parameters are set here, and may change the list.
  mrblstring names(parts_.heap());
  KX_TRY(names.Assign(list));
  for (size_t index = parts_.size(); index-- > 1;) {
    if (!ListsAddon(names, parts_[index].name)) KX_TRY(RemoveDataPart(index));
  }
  for (std::string_view name : AddonNames(names)) {
    if (!HasPart(name)) KX_TRY(AddDataPart(holder, name));
  }
  return kOk;
}

std::optional<UnitRef> DataParts::splitGID(u32 id) const {
  for (const DataPart& part : parts_) {
    if (id < IdBehind(part)) return UnitRef{&part, id - part.first_id};
  }
  return std::nullopt;
}

bool DataParts::HasPart(std::string_view name) const {
  return std::any_of(parts_.begin(), parts_.end(),
                     [&](const DataPart& part) { return part.name == name; });
}

ErrorCode DataParts::AddDataPart(const VoiceHolder& holder, std::string_view name) {
  DataPart part{nullptr, IdBehind(parts_.back()), mrblstring(parts_.heap()), {}};
  KX_TRY(part.name.Assign(name));
  KX_TRY(params_.ParamSetStr(kVoiceAddonParameter, name));
  KX_TRY(holder.OpenAddon(name, part.addon));
  part.units = &part.addon->units;

  const AddonComparison comparison(log_, *voice_, *part.addon);
  if (comparison.is_incompatible()) return kUselectModule.Error(Reason::kIncompatibleData);
  KX_TRY(parts_.Reserve(parts_.size() + 1));
  KX_TRY(Publish(kAddonOffsetPrefix, name, part.first_id));
  if (comparison.is_different()) KX_TRY(Publish(kAddonUsagePrefix, name, 1));
  return parts_.Add(std::move(part));
}

ErrorCode DataParts::RemoveDataPart(size_t index) {
  ErrorCode result = params_.ParamSetStr(kVoiceAddonParameter, parts_[index].name);
  parts_.Remove(index);
  for (; index < parts_.size(); ++index) {
    DataPart& moved = parts_[index];
    moved.first_id = IdBehind(parts_[index - 1]);
    result.KeepFirstFailure(Publish(kAddonOffsetPrefix, moved.name, moved.first_id));
  }
  return result;
}

// What is said of a part holds for as long as it is loaded, which may be beyond this request.
ErrorCode DataParts::Publish(std::string_view prefix, std::string_view name, u32 value) const {
  mrblstring parameter(parts_.heap());
  KX_TRY(parameter.AssignAll({prefix, name}));
  return params_.ParamSetUIntPermanent(parameter, value);
}

}  // namespace kx::uselect
