// What "uselect/bet1" hands to the synthesis stages: six streams, written a block of phonemes at a
// time. A sentence that is cut into blocks repeats the last phoneme of a block, without its
// markers, as the first of the next.
#pragma once

#include "common/base/types.h"

namespace kx {

// The BlockState byte, a symbol for each phoneme, and a NUL.
inline constexpr char kUsPhonemesContentType[] = "text/x-brevatone-usphonemes;charset=tts";
// A u8 for each phoneme: how many records of the marker stream belong to it.
inline constexpr char kUsMarkersContentType[] = "application/x-brevatone-usmarkers-u8;version=4.0";
// A u16 for each phoneme: the milliseconds of a silence, else 0.
inline constexpr char kUsDursContentType[] = "application/x-brevatone-usdurs;version=4.0";
// A u32 for each half of a phoneme: its global unit id. The units of a voice are numbered first,
// then those of each add-on.
inline constexpr char kUsIdsContentType[] = "application/x-brevatone-usids;version=4.0";
// PitchRatios for each half of a phoneme.
inline constexpr char kTargF0ContentType[] = "application/x-brevatone-targf0;version=4.0";
// A u8 for each phoneme: its plosive class.
inline constexpr char kUsPlosivesContentType[] = "application/x-brevatone-usplosives;version=4.0";

// Bits of a block's first byte.
struct BlockState {
  enum : u8 { kStartsSentence = 1, kMiddle = 2, kEndsSentence = 4 };
};

// The pitch that a unit is to have at its ends, in thousandths of its recorded pitch.
struct PitchRatios {
  static constexpr u16 kUnchanged = 1000;

  bool operator==(const PitchRatios&) const = default;

  u16 start = kUnchanged;
  u16 end = kUnchanged;
};

}  // namespace kx
