// Chooses the two Pade approximations of exp() that the MLSA filter is built from.
#pragma once

#include <array>
#include <optional>

#include "common/base/types.h"

namespace kx::mlsa {

inline constexpr size_t kMinPadeOrder = 2;
inline constexpr size_t kMaxPadeOrder = 7;

enum class PadeKind : u8 { kPlain = 0, kChebyshev = 1 };

struct PadeChoice {
  u8 order;
  u8 range;  // of the exponent that a Chebyshev approximation is fitted to
  PadeKind kind;

  bool operator==(const PadeChoice&) const = default;
};

struct FilterConfig {
  PadeChoice first;   // the stage for b[1]
  PadeChoice second;  // the stage for b[2] and up

  bool operator==(const FilterConfig&) const = default;
};

// The coefficients of x, x^2, ..., in the formats of kPadeBits; 0 beyond the order.
using PadeRow = std::array<i16, kMaxPadeOrder>;
inline constexpr std::array<int, kMaxPadeOrder> kPadeBits{15, 15, 16, 18, 18, 18, 18};

// The configuration for a quality level: from the voice's `settings`, or without any the built-in.
std::optional<FilterConfig> mlsa_filter_consult(u32 level, u32 rate, std::string_view settings);

// `settings` are five records of 16 characters, one for each level's letter in "XLMHU". A record
// such as "L:{3,4,1,3,5,1};" gives order, range and kind of the first stage, then of the second.
std::optional<FilterConfig> mlsa_filter_mlp_fill(u32 level, std::string_view settings);

// Null when there is no such approximation.
const PadeRow* mlsa_pickPadeApproximation(PadeChoice choice);

// The frequency warping for a sample rate, Q24; 0 for a rate that has none.
i32 tts_kx_getAlpha(u32 rate);

}  // namespace kx::mlsa
