// How long each state of a sentence lasts, and where the sentence is cut into chunks.
#pragma once

#include "be/parametric/models/voice.h"

namespace kx {

struct PhoneModel {
  std::array<u32, kMaxStates> state_frames{};
  u32 frames = 0;
  bool starts_chunk = false;
};

// `phones` has an entry for each phoneme of the layers. The voice's frame size must be positive.
void FindDurations(const Bet3Voice& voice, const UsextractLayers& layers,
                   std::span<PhoneModel> phones);

void MarkChunkBreaks(const VParam& param, const UsextractLayers& layers,
                     std::span<PhoneModel> phones);

}  // namespace kx
