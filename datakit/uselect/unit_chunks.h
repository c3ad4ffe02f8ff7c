// The part of the voice writer that deals with the units.
#pragma once

#include "datakit/uselect/usel_voice_writer.h"

namespace kx::datakit {

u32 SettingOf(const UselVoiceSpec& voice, VbParam setting);

// Where a feature lies in a unit's record.
struct FeaturePlace {
  int offset;
  int shift;
};

// The features are packed in their order, and none crosses a byte.
std::vector<FeaturePlace> PlaceFeatures(const std::vector<UselFeature>& features);

void WriteUnitChunks(const UselVoiceSpec& voice, RiffWriter& riff);

}  // namespace kx::datakit
