// Voices whose output a test can write down. Each byte of the UTF-8 text, but for a blank, becomes
// 200 / rate samples of the value
//
//   the voice's level + the byte + 10 * (volume - 80) + (pitch - 100)
//
// and a marker: a text unit for ".", a bookmark for a digit, a pause for ",", a prompt for "!", the
// eight-byte phoneme "abcdefgh" for "^", a word for a capital, else a phoneme with the byte as its
// id. "?" fails the request with kBadData. A resource "text/x-tone" adds its number to the level.
//
//   voice  language            model  kHz  level
//   Ann    English (ENU, 1033) tone   22   1000   and a pipeline for phonemes, level 5000
//   Bob    English             tone   22   2000
//   Bob    English             full    8   2500
//   Cleo   French (FRF, 1036)  other  22   3000
//
// An analysis finds a unit up to each ".", a bookmark at each digit and the volume 50 at each "+".
// With the parameter "test.piece" the text reaches the voice-switch stage in pieces of that size.
#pragma once

#include <map>
#include <string>

#include "common/base/types.h"
#include "datakit/byte_writer.h"

namespace kx::test {

std::string ToneHeaders();
// By broker id: phoneme maps that know "a" (as "a"), "t" (as "t&S"), "#" and "x" (as "1").
std::map<std::string, datakit::Bytes> ToneData();

// The samples of a text at the default rate, volume and pitch.
std::vector<i16> Tone(int level, std::string_view text);

}  // namespace kx::test
