// About two hundred words of Japanese for the parser's dictionary, with readings and costs.
#pragma once

#include "datakit/japanese/japanese_words.h"

namespace kx::test {

// Adds them to "word" and the readings of some characters to "char"; a surface that comes twice
// gets one entry with both readings.
void AddTestWords(datakit::DictionaryWriter& language);

}  // namespace kx::test
