/*
 * Keeps parameters as records in the order they were added, and converts them to and from a byte
 * buffer. Lookups scan for the first record with the id. A current value lives in the record or in
 * a word of the caller's, and goes through the record's Get and Set, so both kinds behave alike.
 * Loading checks the size of the whole buffer before it applies any pair.
 */
#include "objects/model/param_db.h"

#include "common/base/byte_reader.h"

namespace kx::ooc {
namespace {

constexpr Status kCorrupt = DataError("The paramDB buffer is corrupt");
constexpr size_t kPairSize = 2 * sizeof(u32);

template <class T>
Status AppendBoth(Vector<u8>& buffer, T first, T second) {
  return buffer.Append(std::bit_cast<std::array<u8, 2 * sizeof(T)>>(std::array{first, second}));
}

}  // namespace

Status ParamDB::Record::Update() {
  if (computation == nullptr) return kOk;
  u32 value = 0;
  // A failed computation leaves the old value in place.
  KX_TRY(computation->Compute(id, value));
  Set(value);
  return kOk;
}

const ParamDB::Record* ParamDB::Find(u32 id) const {
  for (const Record& record : records_) {
    if (record.id == id) return &record;
  }
  return nullptr;
}

Status ParamDB::AddParam(u32 id, u32 value, Kind kind, bool is_public) {
  KX_TRY(records_.Add({kind, id, value, value, is_public}));
  // The record already holds `value`; this also writes it to the caller's word when there is a
  // reference.
  records_.back().Set(value);
  return kOk;
}

void ParamDB::RemoveParam(u32 id) {
  // Only the first match goes, so a later record with the same id takes effect.
  if (const Record* record = Find(id)) records_.Remove(record - records_.begin());
}

u32 ParamDB::GetParam(u32 id) const { return HasParam(id) ? Find(id)->Get() : 0; }

u32 ParamDB::GetFactoryParam(u32 id) const { return HasParam(id) ? Find(id)->factory_value : 0; }

void ParamDB::SetParam(u32 id, u32 value) {
  if (Record* record = Find(id)) record->Set(value);
}

void ParamDB::SetFactoryParam(u32 id, u32 value) {
  if (Record* record = Find(id)) record->factory_value = value;
}

void ParamDB::ResetAllParamsToFactorySetting() {
  for (Record& record : records_) record.Set(record.factory_value);
}

bool ParamDB::IsParamValueValid(u32 id, u32 value) const {
  const Record* record = Find(id);
  // An unknown id accepts no value at all.
  return record != nullptr &&
         (record->check != nullptr ? record->check(value) : value == record->Get());
}

bool ParamDB::IsComputedParam(u32 id) const {
  return HasParam(id) && Find(id)->computation != nullptr;
}

Status ParamDB::UpdateComputedParam(u32 id) { return HasParam(id) ? Find(id)->Update() : kOk; }

Status ParamDB::UpdateAllComputedParams() {
  // Records before a failing one keep their new values.
  for (Record& record : records_) KX_TRY(record.Update());
  return kOk;
}

Status ParamDB::FetchParams(Listing listing, Vector<u32>& ids) const {
  ids.Clear();
  for (const Record& record : records_) {
    // This applies to the computable listing too, which therefore leaves out private parameters.
    if (listing != Listing::kAll && !record.is_public) continue;
    if (listing == Listing::kComputable && record.computation == nullptr) continue;
    KX_TRY(ids.Add(record.id));
  }
  return kOk;
}

Status ParamDB::FetchBinaryBuffer(Vector<u8>& buffer) const {
  buffer.Clear();
  const u16 count = u16(records_.size());
  // 65536 records would give a `count` of 0, so this has to precede the test for an empty table.
  if (count != records_.size()) return Code::kLimit;
  if (count == 0) return kOk;
  KX_TRY(AppendBoth(buffer, count, count));
  for (const Record& record : records_) KX_TRY(AppendBoth(buffer, record.id, record.Get()));
  for (const Record& record : records_) KX_TRY(AppendBoth(buffer, record.id, record.factory_value));
  return kOk;
}

Status ParamDB::LoadParams(ByteSpan buffer, bool add_unknown) {
  ByteReader in(buffer);
  const u16 current_count = in.U16();
  const u16 factory_count = in.U16();
  const ByteSpan current_pairs = in.Bytes(current_count * kPairSize);
  const ByteSpan factory_pairs = in.Bytes(factory_count * kPairSize);
  // Two current pairs and one factory pair need 4 + 16 + 8 = 28 bytes.
  if (!in.ok()) return kCorrupt;

  // Factory pairs set the current value as well, so they must go first: with factory 5 and current
  // 7, the parameter ends at 7 and resets to 5.
  KX_TRY(LoadPairs(factory_pairs, true, add_unknown));
  KX_TRY(LoadPairs(current_pairs, false, add_unknown));
  for (Record& record : records_) {
    // Without factory pairs, private parameters take what they now hold as their factory value,
    // while public ones keep theirs.
    if (factory_count == 0 && !record.is_public) record.factory_value = record.Get();
  }
  return kOk;
}

Status ParamDB::LoadPairs(ByteSpan pairs, bool are_factory_values, bool add_unknown) {
  for (ByteReader in(pairs); !in.at_end();) {
    const u32 id = in.U32();
    const u32 value = in.U32();
    if (Record* record = Find(id)) {
      // A parameter without a check takes any stored value here, although IsParamValueValid would
      // accept only its current one.
      if (record->check != nullptr && !record->check(value)) return kCorrupt;
      record->Set(value);
      if (are_factory_values) record->factory_value = value;
    } else if (add_unknown) {
      KX_TRY(AddPrivateParam(id, value, {tts_kx_ParameterCheck_NoCheck}));
    }
  }
  return kOk;
}

}  // namespace kx::ooc
