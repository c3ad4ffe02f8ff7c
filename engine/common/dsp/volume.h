// The engine's volume scale: levels 0 to 100, shared by the back ends and the audio inserter.
#pragma once

#include <array>
#include <span>

#include "common/base/types.h"

namespace kx {

inline constexpr u32 kUnityVolumeLevel = 80;
inline constexpr u32 kMaxVolumeLevel = 100;

// The Q15 gain of each level. Twenty levels double it, and level 0 mutes.
inline constexpr std::array<u16, kMaxVolumeLevel + 1> aVolPar2Amplif{
    0,     2048,  2215,  2294,  2372,  2458,  2543,  2634,  2726,  2821,  2920,  3024,  3129,
    3241,  3352,  3470,  3591,  3719,  3850,  3984,  4096,  4270,  4420,  4574,  4735,  4902,
    5076,  5253,  5439,  5629,  5839,  6032,  6242,  6462,  6691,  6924,  7169,  7422,  7681,
    7953,  8192,  8519,  8821,  9129,  9450,  9781,  10125, 10482, 10849, 11233, 11649, 12035,
    12458, 12897, 13349, 13818, 14303, 14807, 15325, 15866, 16384, 17000, 17596, 18215, 18854,
    19519, 20204, 20912, 21649, 22409, 23248, 24012, 24857, 25729, 26633, 27570, 28540, 29543,
    30578, 31656, 32767, 33917, 35110, 36345, 37623, 38944, 40326, 41729, 43197, 44714, 46398,
    47909, 49596, 51339, 53142, 55009, 56942, 58945, 61015, 63158, 65534,
};

// Scales the samples in place, clipping at plus and minus 32767. The unity level leaves them
// untouched; a level above the maximum counts as the maximum.
void tts_kx_vol_ScaleToLevel(std::span<i16> samples, u32 level);

}  // namespace kx
