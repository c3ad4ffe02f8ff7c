// The records of the linguistic database, their lists and their fields. The operations are those of
// iLingDB.
#pragma once

#include "common/runtime/component.h"
#include "fe/core/lingdb/field_table.h"
#include "fe/core/lingdb/record_pool.h"
#include "interfaces/lingdb.h"

namespace kx {

// Records are kept in table_ under their ids and refer to one another by id, not by pointer. A
// list of children starts at an id in its parent and runs on through next and prev. The store
// reports by ErrorCode and hands ids and counts back through reference parameters.
class RecordStore : public Component {
 public:
  enum class Event {
    kOutOfMemory = 20000,
    kNotEmpty = 20003,
    kTableGrowthFailed = 20004,
    kBadChildType = 20005,
    kBadParentForCreate = 20006,
    kNothingAfterSentence = 20007,
    kNothingBeforeSentence = 20008,
    kBadParentForFind = 20010,
    kNoChild = 20011,
    kBadRecordType = 20012,
    kBadTypeForFindDirect = 20013,
    kBadField = 20016,
    kFieldNotSet = 20017,
    kNotInAList = 20018,
    kTooManyRecords = 20019,
    kUnknownRecord = 20020,
  };

  static constexpr ModuleInfo kModule = kLingdbModule;

  explicit RecordStore(const ResourceBundle& rsrc);

  ErrorCode ObjOpen();
  ErrorCode ObjReopen();
  ErrorCode ObjClose();

  ErrorCode reset();
  ErrorCode clear();

  ErrorCode createChild(RecordType type, RecordId parent_id, RecordId& id);
  ErrorCode createNext(RecordId record_id, RecordId& id);
  ErrorCode createPrev(RecordId record_id, RecordId& id);
  ErrorCode deleteRec(RecordId record_id);

  ErrorCode findParent(RecordId record_id, RecordId& id) const;
  ErrorCode findChild(RecordType type, RecordId parent_id, RecordId& id) const;
  ErrorCode enquireChild(RecordType type, RecordId parent_id, RecordId& id) const;
  ErrorCode findNextCommonParent(RecordId record_id, RecordId& id) const;
  ErrorCode findPrevCommonParent(RecordId record_id, RecordId& id) const;
  ErrorCode nextInSent(RecordId record_id, RecordId& id) const;
  ErrorCode prevInSent(RecordId record_id, RecordId& id) const;
  ErrorCode findDirect(RecordType type, u16 number, RecordId& id) const;

  ErrorCode writeField(RecordId record_id, FieldId field, u16 count, const void* data,
                       u16& written);
  ErrorCode readField(RecordId record_id, FieldId field, u16 max_count, void* buffer,
                      u16& count) const;
  ErrorCode readDirectField(RecordId record_id, FieldId field, void*& data, u16& count) const;
  ErrorCode enquireField(RecordId record_id, FieldId field, u16& is_set) const;

  ErrorCode getDBChangedStatus(bool& changed) const;
  ErrorCode resetDBChangedStatus();

 protected:
  // next_id_ starts at kSentenceRecord, so it is greater only once the sentence has taken that
  // first id.
  bool has_sentence() const { return next_id_ > kSentenceRecord; }
  bool changed() const { return changed_; }

 private:
  // data may point at this object's own scalar. A plain copy would therefore still point into the
  // object it was copied from, so a value has to stay where it is or have data set again.
  struct FieldValue {
    void* data = nullptr;  // `scalar`, or elements in the pool; null after a refused write
    u32 scalar = 0;
    u16 count = 0;
    bool is_set = false;
  };

  // fields, id and type have no initial value, so whoever makes a record must set them before it
  // is looked at.
  struct Record {
    FieldValue* fields;
    RecordId id;
    RecordType type;
    RecordId parent = kNoRecord;
    RecordId next = kNoRecord;
    RecordId prev = kNoRecord;
    // Slot 1 is for tokens and slot 0 for children of any other type, so the two lists of a
    // sentence do not mix. FirstChild returns a reference, through which the head of a list can
    // also be replaced.
    std::array<RecordId, 2> first_children{};

    // Only the sentence has children of two kinds.
    RecordId& FirstChild(RecordType kind) { return first_children[kind == LD_TOKEN_REC ? 1 : 0]; }
  };

  // A field of a record, as a look-up finds it.
  struct Place {
    // All three pointers are null until a look-up has filled them.
    Record* record = nullptr;
    const FieldInfo* info = nullptr;
    FieldValue* value = nullptr;
  };

  ErrorCode CreateSentence();
  ErrorCode CreateRecord(RecordType type, Record*& record);
  ErrorCode CreateInList(Record& parent, RecordType type, RecordId prev, RecordId& id);
  ErrorCode GrowTable();
  void Forget(Record& record);

  // The record comes back open to change although the method is const, since table_ holds pointers
  // and its constness does not reach the records.
  ErrorCode LookUp(RecordId id, Record*& record) const;
  ErrorCode LookUpField(const char* method, RecordId id, FieldId field, Place& place) const;
  ErrorCode LookUpSetField(const char* method, RecordId id, FieldId field, Place& place) const;
  // link chooses the id to go along, such as &Record::next or &Record::parent, so that one body
  // can serve several directions.
  ErrorCode Follow(RecordId from, RecordId Record::*link, RecordId& id) const;
  ErrorCode StepInSentence(const char* method, RecordId from, RecordId Record::*link,
                           RecordId& id) const;
  ErrorCode FirstChild(const char* method, RecordType type, RecordId parent_id, RecordId& id) const;

  void* CopyArray(const FieldInfo& info, u16 count, const void* data);
  bool CopyMarkerStrings(std::span<MarkerT> markers);
  void LogPoolUse(const char* when) const;

  u32 initial_table_size_;
  u32 table_step_;
  u32 max_records_;
  RecordPool pool_;
  // The index is the id itself, so a deleted record leaves a gap, and an entry must be tested for
  // null before use.
  Vector<Record*> table_{heap()};  // by id; null for a deleted record
  u32 next_id_ = kSentenceRecord;
  bool changed_ = false;
};

}  // namespace kx
