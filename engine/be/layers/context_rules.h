// The voice's context rules, which change the weights of single phonemes.
#pragma once

#include "be/layers/layers.h"

namespace kx {

// Fails when a rule with an unknown action fires. An action on a slot that is not there is skipped.
ErrorCode ApplyContextRules(UsextractLayers& layers);

}  // namespace kx
