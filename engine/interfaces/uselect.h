// The table of "uselect/bet1", which is also the shared object "USELECT", and the inputs with which
// a stage before it can steer the choice of units.
#pragma once

#include <array>

#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kUselectObject = "USELECT";

// Every field is a NUL-terminated text.
struct AlphabetInformation {
  using BySymbol = std::array<char, 257>;

  BySymbol symbols{};  // ascending; the classes follow this order
  BySymbol voicing_classes{};
  BySymbol vowel_classes{};
  BySymbol plosive_classes{};
  BySymbol safe_classes{};
  std::array<char, 64> structure_characters{};
  std::array<char, 64> tones{};
  std::array<char, 1024> sentence_types{};  // each followed by a blank
};
static_assert(sizeof(AlphabetInformation) == 2437);

struct IUselect : ComponentInterface {
  static constexpr std::string_view kType = "IUselect";

  ErrorCode (*GetAlphabetInformation)(SafeHandle object, AlphabetInformation& info) = nullptr;
  // Always fails.
  ErrorCode (*SetUserInformation)(SafeHandle object, ByteSpan information) = nullptr;
  // "PRM" and "BND": whether the voice tells prominences, or boundaries, apart. "max-PRM": the
  // highest prominence among its units.
  ErrorCode (*QueryCapability)(SafeHandle object, std::string_view name, u32& value) = nullptr;
};

// The optional inputs. Each has one element for each half of each phoneme of a sentence.

// A u32: the global id of the unit to take, or kNoUnit.
inline constexpr char kUsFrozenContentType[] = "application/x-brevatone-usfrozen;version=4.0";
inline constexpr u32 kNoUnit = 0xFFFFFFFF;
// Added to an id, it makes the unit one more candidate and not the only one.
inline constexpr u32 kPreferredUnit = 0x80000000;

inline constexpr char kUsNoReuseBiasContentType[] =
    "application/x-brevatone-usnoreusebias;version=4.0";
// Units of the voice itself that are to cost more.
struct NoReuseBias {
  static constexpr size_t kMaxUnits = 100;

  u32 count = 0;
  std::array<u32, kMaxUnits> units{};
  std::array<u8, kMaxUnits> biases{};
};
static_assert(sizeof(NoReuseBias) == 504);

inline constexpr char kUsProsodyBiasContentType[] =
    "application/x-brevatone-usprosodybias;version=4.0";
// Asks for the pitch and duration of a reference unit, moved up or down.
struct ProsodyBias {
  struct Change {
    enum : u8 { kIgnore = 0, kRaise = 1, kLower = 2, kKeep = 3 };  // any other mode lowers

    u8 mode = kIgnore;
    u8 percent = 0;  // of the unit's distance from the voice's 95th percentile
  };

  u32 unit = 0;  // a global id
  Change pitch;
  Change duration;
};
static_assert(sizeof(ProsodyBias) == 8);

}  // namespace kx
