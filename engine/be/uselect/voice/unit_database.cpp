#include "be/uselect/voice/unit_database.h"

#include "be/uselect/voice/codes.h"

namespace kx::uselect {
namespace {

constexpr u32 kStartFlag = 1u << 31;
constexpr u32 kEndFlag = 1u << 30;
constexpr u32 kNextUnitBits = kEndFlag - 1;

constexpr size_t kShortRecordSize = 8;
constexpr size_t kLongRecordSize = 18;

void ReadThreeCodebooks(ByteReader& in, const VbParams& params, UnitRecording& unit) {
  for (auto* point : {&unit.start.earlier, &unit.start.later, &unit.end.earlier, &unit.end.later}) {
    for (u8& codeword : *point) codeword = in.U8();
  }
  unit.start.pitch = in.U8();
  unit.end.pitch = in.U8();
  if (params[VbParam::kJoinShifts] != 1) return;
  const u8 shifts = in.U8();
  unit.start.join_shift = shifts & 0xF;
  unit.end.join_shift = shifts >> 4;
}

void ReadOneCodebook(ByteReader& in, const VbParams& params, UnitRecording& unit) {
  unit.start.pitch = in.U8();
  unit.end.pitch = in.U8();
  unit.start.codeword = in.U8();
  unit.end.codeword = in.U8();
  if (UnitLayout(params[VbParam::kUnitLayout]) != UnitLayout::kOneCodebook) return;
  if (params[VbParam::kHasEnergies] != 0) unit.energies = in.U8();
  if (params[VbParam::kHasGradients] != 0) unit.gradients = in.U8();
}

}  // namespace

size_t RecordingSize(const VbParams& params) {
  switch (UnitLayout(params[VbParam::kUnitLayout])) {
    case UnitLayout::kThreeCodebooks:
      return kLongRecordSize + (params[VbParam::kJoinShifts] == 1);
    case UnitLayout::kOneCodebook:
      return kShortRecordSize + (params[VbParam::kHasEnergies] != 0) +
             (params[VbParam::kHasGradients] != 0);
    default:
      return kShortRecordSize;
  }
}

std::optional<PackedArray<u32>> TriphoneTable::Find(u32 key) const {
  const std::optional<size_t> index = uselect_Binary(keys, key);
  if (!index) return std::nullopt;
  const size_t start = offsets.GetOr(*index, 0);
  const size_t end = *index + 1 < keys.size() ? offsets.GetOr(*index + 1, 0) : units.size();
  return units.Slice(start, end - start);
}

ErrorCode UnitDatabase::ReadExtensions(ByteReader in) {
  extensions.Clear();
  while (in.remaining() >= sizeof(u32)) {
    const u32 unit = in.U32();
    const PackedArray<u32> successors = in.Array<u32>(in.U32());
    if (!in.Require(unit < unit_count)) return kBadVoiceData;
    KX_TRY(extensions.Add({unit, successors}));
  }
  return kOk;
}

bool UnitDatabase::IsSound() const {
  if (unit_count > 0 && recordings[unit_count - 1].empty()) return false;
  for (u32 index = 0; index < range_sizes.size(); ++index) {
    const auto [first, count] = Range(index);
    if (count > 0 && u64{first} + count > unit_count) return false;
  }
  return std::all_of(triphones.begin(), triphones.end(), [](const TriphoneTable& table) {
    return table.offsets.size() >= table.keys.size();
  });
}

UnitRecording UnitDatabase::Recording(u32 unit, const VbParams& params) const {
  ByteReader in(recordings[unit]);
  UnitRecording recording;
  u32 next = in.U32();
  if (UnitLayout(params[VbParam::kUnitLayout]) == UnitLayout::kThreeCodebooks) {
    ReadThreeCodebooks(in, params, recording);
  } else {
    ReadOneCodebook(in, params, recording);
  }
  if (params[VbParam::kJoinFlags] != 0) {
    recording.start.join_shift = (next & kStartFlag) != 0;
    recording.end.join_shift = (next & kEndFlag) != 0;
    next &= kNextUnitBits;
  }
  if (next < unit_count) recording.next = next;
  return recording;
}

PackedArray<u32> UnitDatabase::SuccessorsOf(u32 unit) const {
  const std::optional<size_t> index =
      uselect_Binary(extensions.size(), unit, [&](size_t at) { return extensions[at].unit; });
  return index ? extensions[*index].successors : PackedArray<u32>();
}

}  // namespace kx::uselect
