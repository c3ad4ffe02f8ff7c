// The units of a voice or of an add-on: recorded halves of phonemes, numbered from 0. The records
// stay in the file. An add-on is read with the voice's layout, whatever its own is, so every access
// tolerates records that are missing or short.
#pragma once

#include "be/layers/voice_config.h"
#include "interfaces/uselect.h"

namespace kx::uselect {

enum class Half : u8 { kLeft, kRight };
inline constexpr Half kHalves[] = {Half::kLeft, Half::kRight};

using VbParams = decltype(UsextractVoiceConfig::params);

constexpr u8 ByteOf(ByteSpan bytes, size_t index) {
  return index < bytes.size() ? bytes[index] : 0;
}

// The first index in [0, count) whose `key_at(index)` is `key`; the keys ascend.
template <class KeyAt>
std::optional<size_t> uselect_Binary(size_t count, u32 key, KeyAt key_at) {
  size_t low = 0;
  for (size_t high = count; low < high;) {
    const size_t middle = low + (high - low) / 2;
    if (key_at(middle) < key) {
      low = middle + 1;
    } else {
      high = middle;
    }
  }
  return low < count && key_at(low) == key ? std::optional(low) : std::nullopt;
}

inline std::optional<size_t> uselect_Binary(PackedArray<u32> ascending, u32 key) {
  return uselect_Binary(ascending.size(), key, [&](size_t index) { return ascending[index]; });
}

// One record of the same size for each unit.
struct UnitRecords {
  ByteSpan operator[](u32 unit) const {
    const size_t start = unit * record_size;
    return start + record_size <= bytes.size() ? bytes.subspan(start, record_size) : ByteSpan();
  }

  ByteSpan bytes;
  size_t record_size = 0;
};

// The values of VbParam::kUnitLayout; any other is like kPlain.
enum class UnitLayout : u32 { kPlain = 0, kThreeCodebooks = 1, kOneCodebook = 2 };

inline constexpr size_t kCodebooks = 3;

// What a unit's recording is like at one of its ends.
struct UnitEdge {
  u8 pitch = 0;       // on the scale of pitch.h; 0 when unknown
  u8 join_shift = 0;  // or the join flag
  u8 codeword = 0;    // UnitLayout::kOneCodebook
  // UnitLayout::kThreeCodebooks: the spectrum at two points in time.
  std::array<u8, kCodebooks> earlier{};
  std::array<u8, kCodebooks> later{};
};

struct UnitRecording {
  u32 next = kNoUnit;  // the unit behind it in the recording
  UnitEdge start;
  UnitEdge end;
  // Four bits for a left half, then four for a right half.
  u8 energies = 0;
  u8 gradients = 0;
};

// The bytes that a UnitRecording takes with these settings.
size_t RecordingSize(const VbParams& params);

struct UnitRange {
  u32 first = 0;
  u32 count = 0;
};

// The units that were recorded between two neighbours.
struct TriphoneTable {
  std::optional<PackedArray<u32>> Find(u32 key) const;

  PackedArray<u32> keys;     // ascending
  PackedArray<u32> offsets;  // into `units`, for each key
  PackedArray<u32> units;
};

struct UnitDatabase {
  // The units that may follow `unit` almost as if they had been recorded behind it.
  struct Extension {
    u32 unit;
    PackedArray<u32> successors;  // ascending
  };

  explicit UnitDatabase(Heap heap) : extensions(heap) {}

  ErrorCode ReadExtensions(ByteReader in);
  // Whether the tables agree with one another and with the unit count.
  bool IsSound() const;

  UnitRange Range(u32 index) const {
    return {range_starts.GetOr(index, kNoUnit), range_sizes.GetOr(index, 0)};
  }
  UnitRecording Recording(u32 unit, const VbParams& params) const;
  PackedArray<u32> SuccessorsOf(u32 unit) const;

  u32 unit_count = 0;
  PackedArray<u16> range_sizes;
  PackedArray<u32> range_starts;
  UnitRecords features;   // the values of the preselection features
  UnitRecords syllables;  // the first seven bytes of a SyllableContext
  UnitRecords recordings;
  PackedArray<u32> predecessors;
  Vector<Extension> extensions;  // by ascending unit
  EnumArray<Half, TriphoneTable, 2> triphones{};
};

inline bool tts_kx_uselect_IsNextUnit(PackedArray<u32> successors, u32 unit) {
  return uselect_Binary(successors, unit).has_value();
}

}  // namespace kx::uselect
