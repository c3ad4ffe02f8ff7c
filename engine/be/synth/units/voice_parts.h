// The speech data of a unit voice and of its add-ons, whose units are numbered one after the other.
#pragma once

#include "be/synth/support/settings.h"
#include "common/runtime/log.h"
#include "common/runtime/shared_object.h"
#include "interfaces/unit_lookup.h"

namespace kx::synth {

enum class SynthMode { kWsola, kPsola };

struct VoicePart {
  explicit VoicePart(Heap heap) : name(heap) {}

  mrblstring name;  // of the add-on
  // One of these two is open; polyphones only for PSOLA.
  OwnedObject<ILookup> units;
  OwnedObject<IRhelp2Lookup> polyphones;
  OwnedObject<IPmkLookup> pitch_marks;  // for PSOLA
  u32 unit_count = 0;
};

// A unit by its number within a part.
struct UnitRef {
  ErrorCode GetUnitData(UnitDataRecord& data) const {
    return part->units.Call(&ILookup::GetUnitData, id, data);
  }

  const VoicePart* part = nullptr;
  u32 id = 0;
};

// Whether `second` was recorded directly behind `first`.
bool FollowsInRecording(const UnitDataRecord& first, const UnitDataRecord& second);

class VoiceParts {
 public:
  // Fonts are shared through the objects of `owner`, or without one of `rsrc`.
  VoiceParts(const ResourceBundle& rsrc, const ResourceBundle* owner, SynthMode mode);

  // Gives the broker string of the voice that the parameters name; `held` when that is to stay.
  static ErrorCode Choose(const ResourceBundle& rsrc, std::string_view held, mrblstring& chosen);

  // Opens the voice and its add-ons, and follows their list from then on.
  ErrorCode Open(std::string_view broker_string);

  // An id behind the last part is one that this part does not have.
  UnitRef splitGID(u32 global_id) const;
  // Lets go of the ranges that the decoders have mapped.
  void ReleaseDecoders();

  // For the list of add-ons.
  ErrorCode ParamLearnChange(std::string_view, std::string_view list) { return UpdateAddons(list); }

 private:
  ErrorCode UpdateAddons(std::string_view list);
  ErrorCode OpenAddon(std::string_view name);
  ErrorCode AddPart(std::string_view name, std::string_view broker_string);
  ErrorCode OpenSpeech(VoicePart& part, std::string_view broker_string) const;
  ErrorCode OpenPitchMarks(VoicePart& part, std::string_view broker_string) const;
  template <class Table>
  ErrorCode OpenReader(std::string_view component, std::string_view data_name,
                       OwnedObject<Table>& reader) const;

  const ResourceBundle& rsrc_;
  const ResourceBundle* owner_;
  SynthMode mode_;
  Vector<VoicePart> parts_;  // the voice first
  mrblstring list_parameter_;
  ParamSubscription subscription_;
};

}  // namespace kx::synth
