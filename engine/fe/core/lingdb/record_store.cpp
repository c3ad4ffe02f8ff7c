#include "fe/core/lingdb/record_store.h"

#include <cstring>

namespace kx {
namespace {

constexpr u32 kMaxRecordId = std::numeric_limits<RecordId>::max();
constexpr u32 kMaxTableSize = kMaxRecordId + 1;

struct Setting {
  std::string_view name;
  u32 fallback;

  u32 Read(const ResourceBundle& rsrc) const {
    return rsrc.paramc != nullptr ? rsrc.paramc->UIntOr(name, fallback) : fallback;
  }
};
constexpr Setting kInitialTableSize{"lingdbrecordinitialsize", 128};
constexpr Setting kTableStep{"lingdbrecordgrowbysize", 128};
constexpr Setting kMaxRecords{"lingdbmaxrecords", std::numeric_limits<u32>::max()};
constexpr Setting kInitialPoolSize{"lingdbrecpoolinitialsize", 10240};
constexpr Setting kPoolStep{"lingdbrecpoolgrowsize", 4096};

constexpr LogScope::Lines kLines{"LINGDB %s : Begin", "LINGDB %s : End (%x)"};

constexpr RecordType ParentTypeOf(RecordType type) {
  return type < std::size(LD_ChildParentD) ? LD_ChildParentD[type] : LD_NO_REC;
}

}  // namespace

RecordStore::RecordStore(const ResourceBundle& rsrc)
    : Component(rsrc, kModule),
      initial_table_size_(kInitialTableSize.Read(rsrc)),
      table_step_(kTableStep.Read(rsrc)),
      max_records_(kMaxRecords.Read(rsrc)),
      pool_(rsrc.heap, {kInitialPoolSize.Read(rsrc), kPoolStep.Read(rsrc)}) {}

ErrorCode RecordStore::ObjOpen() {
  LogScope scope(log(), "ObjOpen", {"LINGDB %s: Begin", "LINGDB %s: End (%x)"});
  KX_LOG(log(), kLogDetail,
         "endMallocdID=%u, growBySize=%u, maxRecords=%u, recPoolInitial=%u, recPoolGrow=%u, "
         "currentSentID=%u",
         initial_table_size_, table_step_, max_records_, pool_.sizes().initial, pool_.sizes().grow,
         next_id_);
  return scope.End(reset());
}

ErrorCode RecordStore::ObjReopen() {
  const LogScope scope(log(), "ObjReopen", kLines);
  return kOk;
}

ErrorCode RecordStore::ObjClose() {
  const LogScope scope(log(), "ObjClose", kLines);
  LogPoolUse("before FreePool");
  pool_ = RecordPool(heap(), pool_.sizes());
  return clear();
}

ErrorCode RecordStore::reset() {
  LogScope scope(log(), "LD_reset", kLines);
  if (next_id_ > kSentenceRecord + 1) return scope.End(log().Fail(Event::kNotEmpty, kLdNotEmpty));
  const ErrorCode result = has_sentence() ? kOk : CreateSentence();
  changed_ = false;
  return scope.End(result);
}

ErrorCode RecordStore::CreateSentence() {
  if (table_.empty() && table_.Resize(std::min(initial_table_size_, kMaxTableSize)).failed()) {
    return log().Fail(Event::kOutOfMemory, Reason::kOutOfMemory);
  }
  LogPoolUse("before ResetPool");
  pool_.Rewind();
  Record* sentence = nullptr;
  return CreateRecord(LD_SENTENCE_REC, sentence);
}

ErrorCode RecordStore::clear() {
  const LogScope scope(log(), "LD_clear", kLines);
  LogPoolUse("before ResetPool");
  pool_.Rewind();
  next_id_ = kSentenceRecord;
  changed_ = false;
  return kOk;
}

void RecordStore::LogPoolUse(const char* when) const {
  KX_LOG(log(), kLogDetail, "LD_Heap %s %s: alloc=%zu pool=%zu initial=%u grow=%u blocks=%zu",
         "records/fields", when, pool_.bytes_taken(), pool_.bytes_held(), pool_.sizes().initial,
         pool_.sizes().grow, pool_.block_count());
}

ErrorCode RecordStore::GrowTable() {
  const size_t size = std::clamp<size_t>(table_.size() + table_step_, next_id_ + 1, kMaxTableSize);
  KX_LOG(log(), kLogDetail, "LINGDB LD_reallocSentRecList : Begin (from %zu to %zu)", table_.size(),
         size);
  const ErrorCode result = kModule.Relabel(table_.Resize(size));
  KX_LOG(log(), kLogDetail, "LINGDB LD_reallocSentRecList : End (%x)", result.value());
  return log().Report(result, Event::kTableGrowthFailed);
}

ErrorCode RecordStore::CreateRecord(RecordType type, Record*& record) {
  if (next_id_ > std::min(max_records_, kMaxRecordId)) {
    return log().Fail(Event::kTooManyRecords, kLdTooManyRecords);
  }
  if (next_id_ >= table_.size()) KX_TRY(GrowTable());

  const size_t field_count = tts_kx_LD_FIELDOFFSETSD[type].size();
  u8* memory = static_cast<u8*>(pool_.Take(sizeof(Record) + field_count * sizeof(FieldValue)));
  if (memory == nullptr) return log().Fail(Event::kOutOfMemory, Reason::kOutOfMemory);
  auto* fields = reinterpret_cast<FieldValue*>(memory + sizeof(Record));
  std::uninitialized_default_construct_n(fields, field_count);
  record = ::new (memory) Record{fields, RecordId(next_id_), type};
  table_[next_id_++] = record;
  changed_ = true;
  return kOk;
}

// The new record goes behind `prev`, or to the front of the list.
ErrorCode RecordStore::CreateInList(Record& parent, RecordType type, RecordId prev, RecordId& id) {
  Record* record = nullptr;
  KX_TRY(CreateRecord(type, record));
  RecordId& link = prev != kNoRecord ? table_[prev]->next : parent.FirstChild(type);
  record->parent = parent.id;
  record->prev = prev;
  record->next = std::exchange(link, record->id);
  if (record->next != kNoRecord) table_[record->next]->prev = record->id;
  id = record->id;
  return kOk;
}

ErrorCode RecordStore::createChild(RecordType type, RecordId parent_id, RecordId& id) {
  Record* parent = nullptr;
  KX_TRY(LookUp(parent_id, parent));
  if (type <= LD_SENTENCE_REC) {
    return log().Fail(Event::kBadChildType, kLdBadChildType, {"childType", u32{type}});
  }
  if (parent->type != ParentTypeOf(type)) {
    return log().Fail(Event::kBadParentForCreate, kLdBadParentForCreate,
                      {"childType", u32{type}, "parentType", u32{parent->type}});
  }
  return CreateInList(*parent, type, kNoRecord, id);
}

ErrorCode RecordStore::createNext(RecordId record_id, RecordId& id) {
  Record* record = nullptr;
  KX_TRY(LookUp(record_id, record));
  if (record_id == kSentenceRecord) {
    return log().Fail(Event::kNothingAfterSentence, kLdNothingAfterSentence);
  }
  return CreateInList(*table_[record->parent], record->type, record_id, id);
}

ErrorCode RecordStore::createPrev(RecordId record_id, RecordId& id) {
  Record* record = nullptr;
  KX_TRY(LookUp(record_id, record));
  if (record_id == kSentenceRecord) {
    return log().Fail(Event::kNothingBeforeSentence, kLdNothingBeforeSentence);
  }
  return CreateInList(*table_[record->parent], record->type, record->prev, id);
}

ErrorCode RecordStore::deleteRec(RecordId record_id) {
  changed_ = true;
  Record* record = nullptr;
  KX_TRY(LookUp(record_id, record));
  if (record_id == kSentenceRecord) {
    return log().Fail(Event::kNotInAList, kLdNotInAList,
                      {"recordType", u32{record->type}, "record", record_id});
  }
  RecordId& link = record->prev != kNoRecord ? table_[record->prev]->next
                                             : table_[record->parent]->FirstChild(record->type);
  link = record->next;
  if (record->next != kNoRecord) table_[record->next]->prev = record->prev;
  Forget(*record);
  return kOk;
}

// Recurses no deeper than the kinds of record nest.
void RecordStore::Forget(Record& record) {
  for (RecordId id : record.first_children) {
    while (id != kNoRecord) {
      Record& child = *table_[id];
      id = child.next;
      Forget(child);
    }
  }
  table_[record.id] = nullptr;
}

ErrorCode RecordStore::LookUp(RecordId id, Record*& record) const {
  record = id != kNoRecord && id < next_id_ ? table_[id] : nullptr;
  if (record != nullptr) return kOk;
  log().OutPublic(Event::kUnknownRecord, {"record", id});
  return kModule.Error(kLdUnknownRecord);
}

ErrorCode RecordStore::Follow(RecordId from, RecordId Record::*link, RecordId& id) const {
  id = kNoRecord;
  Record* record = nullptr;
  KX_TRY(LookUp(from, record));
  id = record->*link;
  return kOk;
}

ErrorCode RecordStore::findParent(RecordId record_id, RecordId& id) const {
  return Follow(record_id, &Record::parent, id);
}

ErrorCode RecordStore::findNextCommonParent(RecordId record_id, RecordId& id) const {
  return Follow(record_id, &Record::next, id);
}

ErrorCode RecordStore::findPrevCommonParent(RecordId record_id, RecordId& id) const {
  return Follow(record_id, &Record::prev, id);
}

ErrorCode RecordStore::StepInSentence(const char* method, RecordId from, RecordId Record::*link,
                                      RecordId& id) const {
  KX_TRY(Follow(from, link, id));
  const RecordType type = table_[from]->type;
  if (id != kNoRecord || type == LD_WORD_REC || type == LD_TOKEN_REC) return kOk;
  return log().Fail(Event::kBadRecordType, kLdBadRecordType,
                    {"method", method, "recordType", u32{type}, "record", from});
}

ErrorCode RecordStore::nextInSent(RecordId record_id, RecordId& id) const {
  return StepInSentence("LD_nextInSent", record_id, &Record::next, id);
}

ErrorCode RecordStore::prevInSent(RecordId record_id, RecordId& id) const {
  return StepInSentence("LD_prevInSent", record_id, &Record::prev, id);
}

ErrorCode RecordStore::FirstChild(const char* method, RecordType type, RecordId parent_id,
                                  RecordId& id) const {
  id = type == LD_SENTENCE_REC ? kSentenceRecord : kNoRecord;
  if (type == LD_SENTENCE_REC) return kOk;
  Record* parent = nullptr;
  KX_TRY(LookUp(parent_id, parent));
  if (parent->type != ParentTypeOf(type)) {
    return log().Fail(Event::kBadParentForFind, kLdBadParentForFind,
                      {"method", method, "childKey", u32{type}, "parentRecordType",
                       u32{parent->type}, "parentRecord", parent_id});
  }
  id = parent->FirstChild(type);
  return kOk;
}

ErrorCode RecordStore::enquireChild(RecordType type, RecordId parent_id, RecordId& id) const {
  return FirstChild("LD_enquireChild", type, parent_id, id);
}

ErrorCode RecordStore::findChild(RecordType type, RecordId parent_id, RecordId& id) const {
  KX_TRY(FirstChild("LD_findChild", type, parent_id, id));
  if (id != kNoRecord) return kOk;
  return log().Fail(Event::kNoChild, kLdNoChild,
                    {"childKey", u32{type}, "parentRecordType", u32{ParentTypeOf(type)},
                     "parentRecord", parent_id});
}

ErrorCode RecordStore::findDirect(RecordType type, u16 number, RecordId& id) const {
  id = kNoRecord;
  if (type != LD_SENTENCE_REC && type != LD_WORD_REC) {
    return log().Fail(Event::kBadTypeForFindDirect, kLdBadRecordType, {"recordType", u32{type}});
  }
  KX_TRY(findChild(type, kSentenceRecord, id));
  if (type == LD_SENTENCE_REC) return kOk;
  for (u32 at = 1; at != number && id != kNoRecord; ++at) id = table_[id]->next;
  return kOk;
}

ErrorCode RecordStore::LookUpField(const char* method, RecordId id, FieldId field,
                                   Place& place) const {
  KX_TRY(LookUp(id, place.record));
  const std::span<const FieldInfo> fields = tts_kx_LD_FIELDOFFSETSD[place.record->type];
  if (field >= fields.size()) {
    return log().Fail(
        Event::kBadField, kLdBadField,
        {"method", method, "recordType", u32{place.record->type}, "record", id, "fieldID", field});
  }
  place.info = &fields[field];
  place.value = &place.record->fields[field];
  return kOk;
}

ErrorCode RecordStore::LookUpSetField(const char* method, RecordId id, FieldId field,
                                      Place& place) const {
  KX_TRY(LookUpField(method, id, field, place));
  if (place.value->is_set) return kOk;
  return log().Fail(Event::kFieldNotSet, kLdFieldNotSet,
                    {"recordType", u32{place.record->type}, "record", id, "field", field});
}

ErrorCode RecordStore::writeField(RecordId record_id, FieldId field, u16 count, const void* data,
                                  u16& written) {
  written = 0;
  Place place;
  KX_TRY(LookUpField("LD_writeField", record_id, field, place));
  FieldValue& value = *place.value;
  value.is_set = true;
  if (place.info->is_scalar()) {
    written = std::min<u16>(count, 1);
    if (data == nullptr) value.scalar = 0;
    if (data != nullptr) std::memmove(&value.scalar, data, written * place.info->element_size);
    value.data = &value.scalar;
    value.count = 1;
  } else {
    value.data = CopyArray(*place.info, count, data);
    if (value.data == nullptr) return kModule.Error(Reason::kOutOfMemory);
    value.count = written = count;
  }
  changed_ = true;
  return kOk;
}

void* RecordStore::CopyArray(const FieldInfo& info, u16 count, const void* data) {
  const size_t size = size_t{count} * info.element_size;
  void* copy = pool_.Take(size);
  if (copy == nullptr || data == nullptr) return copy;
  std::memcpy(copy, data, size);
  const bool whole =
      info.form != FieldForm::kMarkers || CopyMarkerStrings({static_cast<MarkerT*>(copy), count});
  return whole ? copy : nullptr;
}

bool RecordStore::CopyMarkerStrings(std::span<MarkerT> markers) {
  for (MarkerT& marker : markers) {
    if (!IsStringMarkerType(marker.type)) continue;
    const std::string_view text = marker.text();
    char* copy = static_cast<char*>(pool_.Take(text.size() + 1));
    if (copy == nullptr) return false;
    text.copy(copy, text.size());
    marker.arg = copy;
  }
  return true;
}

ErrorCode RecordStore::readField(RecordId record_id, FieldId field, u16 max_count, void* buffer,
                                 u16& count) const {
  count = 0;
  Place place;
  KX_TRY(LookUpSetField("LD_readField", record_id, field, place));
  if (place.value->data == nullptr) {
    return log().Fail(Event::kUnknownRecord, kLdUnknownRecord,
                      {"method", "LD_readField", "recordType", u32{place.record->type}, "record",
                       record_id, "fieldID", field});
  }
  count = std::min(max_count, place.value->count);
  if (count > 0) std::memmove(buffer, place.value->data, size_t{count} * place.info->element_size);
  return kOk;
}

ErrorCode RecordStore::readDirectField(RecordId record_id, FieldId field, void*& data,
                                       u16& count) const {
  data = nullptr;
  count = 0;
  Place place;
  KX_TRY(LookUpSetField("LD_readDirectField", record_id, field, place));
  if (place.value->data == nullptr) {
    return log().Fail(Event::kUnknownRecord, kLdUnknownRecord,
                      {"recordType", u32{place.record->type}, "record", record_id, "field", field});
  }
  data = place.value->data;
  count = place.value->count;
  return kOk;
}

ErrorCode RecordStore::enquireField(RecordId record_id, FieldId field, u16& is_set) const {
  is_set = 0;
  Place place;
  KX_TRY(LookUpField("LD_enquireField", record_id, field, place));
  is_set = place.value->is_set ? 1 : 0;
  return kOk;
}

ErrorCode RecordStore::getDBChangedStatus(bool& changed) const {
  changed = changed_;
  return kOk;
}

ErrorCode RecordStore::resetDBChangedStatus() {
  changed_ = false;
  return kOk;
}

}  // namespace kx
