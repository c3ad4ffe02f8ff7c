// The tables of the readers of a unit voice: "synth_lkp" for the speech of its units, or
// "synth_rhelp2_lkp" when that is stored as polyphones, and "synth_pmk_lkp" for their pitch marks.
//
// All open a data file by its broker string. What they read from it is shared by all who open that
// string with the same `owner`: the resource bundle of the caller's class, or null for `rsrc`.
#pragma once

#include <array>

#include "common/base/vector.h"
#include "common/runtime/resource_bundle.h"
#include "interfaces/component_interface.h"

namespace kx {

inline constexpr std::string_view kLookupComponentName = "synth_lkp";
inline constexpr std::string_view kRhelp2LookupComponentName = "synth_rhelp2_lkp";
inline constexpr std::string_view kPmkLookupComponentName = "synth_pmk_lkp";

// The coder of polyphone voices.
inline constexpr std::string_view kPolyphoneCoder = "1175mrf22";

// Times are tenths of a millisecond in the font's recording; tts_kx_Convert2Samples gives samples.
struct UnitDataRecord {
  u32 unit = 0;
  u32 start = 0;
  u32 duration = 0;
  bool join_break = false;
};

struct ILookup : ObjectInterface {
  static constexpr std::string_view kType = "ILookup";

  ErrorCode (*ObjOpen)(SafeHandle rsrc, const ResourceBundle* owner, std::string_view data_name,
                       SafeHandle& lookup) = nullptr;

  // Prepares to decode a range of samples, in place of any earlier one. Init cuts a range at the
  // end of the speech, and Init_II refuses it with kBadData.
  ErrorCode (*Init)(SafeHandle lookup, u32 first_sample, u32 sample_count) = nullptr;
  ErrorCode (*Init_II)(SafeHandle lookup, u32 first_sample, u32 sample_count) = nullptr;
  ErrorCode (*DeInit)(SafeHandle lookup) = nullptr;
  // The next samples of the range; fewer than `out` holds when the range or the speech ends.
  ErrorCode (*Decode)(SafeHandle lookup, std::span<i16> out, u32& samples_produced) = nullptr;

  // kBadArgument for a unit that the font does not have.
  ErrorCode (*GetUnitData)(SafeHandle lookup, u32 unit, UnitDataRecord& record) = nullptr;

  // These three give kNotSupported when the value is 0.
  ErrorCode (*Freq)(SafeHandle lookup, u16& sample_rate) = nullptr;
  ErrorCode (*AvgSpeed)(SafeHandle lookup, u16& words_per_minute) = nullptr;
  ErrorCode (*NrUnits)(SafeHandle lookup, u32& count) = nullptr;

  // Needs no lookup. A missing font raises no public event.
  ErrorCode (*CheckForDataFile)(SafeHandle rsrc, std::string_view data_name,
                                bool& exists) = nullptr;

  // Fills `out` from any place, with zeros beyond the end of the speech. Requests that move forward
  // decode each frame once. It takes the place of a range prepared with Init.
  ErrorCode (*GetDecodedData)(SafeHandle lookup, u32 first_sample, std::span<i16> out) = nullptr;
  // The text that the font's pitch marks must repeat. It is always terminated, and kNotSupported
  // when it had to be cut.
  ErrorCode (*Fingerprint)(SafeHandle lookup, std::span<char> text) = nullptr;
};

// Samples of the recording before and behind a unit.
struct UnitContext {
  u32 left = 0;
  u32 right = 0;
};

struct IRhelp2Lookup : ObjectInterface {
  static constexpr std::string_view kType = "IRhelp2Lookup";

  ErrorCode (*ObjOpen)(SafeHandle rsrc, const ResourceBundle* owner, std::string_view data_name,
                       SafeHandle& lookup) = nullptr;

  // Decodes a unit with as much of the wanted context as its polyphone has; `context` is cut to
  // that. kNoRoom when the total does not fit `out`.
  ErrorCode (*LoadUnitData)(SafeHandle lookup, u32 unit, UnitContext& context, std::span<i16> out,
                            u32& total) = nullptr;
  ErrorCode (*Deinit)(SafeHandle lookup) = nullptr;

  // As in ILookup.
  ErrorCode (*NrUnits)(SafeHandle lookup, u32& count) = nullptr;
  ErrorCode (*Fingerprint)(SafeHandle lookup, std::span<char> text) = nullptr;
};

struct PitchMark {
  static constexpr u16 kVoiced = 1;

  i16 position = 0;  // samples from the unit's start; may be negative
  u16 period = 0;    // samples up to the next mark
  u16 type = 0;

  bool operator==(const PitchMark&) const = default;
};

// Keep one and reuse it from unit to unit.
struct PitchMarkRecord {
  static constexpr size_t kMaxMarks = 10000;

  explicit PitchMarkRecord(Heap heap) : marks(heap) {}

  i16 unit_length = 0;  // samples
  Vector<PitchMark> marks;
};

using PitchDeciles = std::array<u16, 9>;

struct IPmkLookup : ObjectInterface {
  static constexpr std::string_view kType = "IPmkLookup";

  ErrorCode (*ObjOpen)(SafeHandle rsrc, const ResourceBundle* owner, std::string_view data_name,
                       SafeHandle& lookup) = nullptr;

  // The record is empty for a unit without marks or beyond the last, and after a failure.
  ErrorCode (*UnitPeriInfo)(SafeHandle lookup, u32 unit, PitchMarkRecord& record) = nullptr;

  // The texts last as long as the lookup. Without a fingerprint the result is kNotSupported.
  ErrorCode (*Preamble)(SafeHandle lookup, std::string_view& text) = nullptr;
  ErrorCode (*Deciles)(SafeHandle lookup, PitchDeciles& deciles) = nullptr;
  ErrorCode (*Fingerprint)(SafeHandle lookup, std::string_view& text) = nullptr;
};

}  // namespace kx
