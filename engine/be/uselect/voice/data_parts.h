// The unit databases that a search can draw on: that of the voice, then those of its add-ons. Their
// units are numbered through, with global ids.
#pragma once

#include "be/uselect/voice/voice_holder.h"

namespace kx::uselect {

struct DataPart {
  const UnitDatabase* units = nullptr;
  u32 first_id = 0;
  mrblstring name;  // this and the next: only of an add-on
  SharedVoice addon;
};

// A unit of a part. It is valid until the parts change.
struct UnitRef {
  bool operator==(const UnitRef&) const = default;

  u32 id() const { return part->first_id + unit; }
  ByteSpan features() const { return part->units->features[unit]; }

  const DataPart* part = nullptr;
  u32 unit = 0;
};

class DataParts {
 public:
  explicit DataParts(const ResourceBundle& rsrc)
      : log_(rsrc, kUselectModule), params_(*rsrc.paramc), parts_(rsrc.heap) {}

  // The voice alone. It must stay until Clear.
  ErrorCode Reset(const UselVoice& voice);
  void Clear();
  // Drops the add-ons that the list does not name, and loads the others up to the first that fails.
  ErrorCode UpdateAddons(const VoiceHolder& holder, std::string_view list);

  const UselVoice& voice() const { return *voice_; }
  const DataPart& main() const { return parts_.front(); }
  std::span<const DataPart> all() const { return parts_; }

  // Nothing for an id beyond the last unit.
  std::optional<UnitRef> splitGID(u32 id) const;

 private:
  bool HasPart(std::string_view name) const;
  ErrorCode AddDataPart(const VoiceHolder& holder, std::string_view name);
  ErrorCode RemoveDataPart(size_t index);
  ErrorCode Publish(std::string_view prefix, std::string_view name, u32 value) const;

  Log log_;
  ParamContainer& params_;
  const UselVoice* voice_ = nullptr;
  Vector<DataPart> parts_;
};

}  // namespace kx::uselect
