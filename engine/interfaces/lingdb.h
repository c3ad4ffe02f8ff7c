// The operations of the linguistic database, component "lingdb". The shared object "LINGDB" carries
// this table; the handle of a request's database arrives as the argument of Process. Stages do not
// call the table themselves but use the view of common/sentence/sentence.h.
#pragma once

#include <array>

#include "interfaces/component_interface.h"
#include "interfaces/lingdb_records.h"

namespace kx {

inline constexpr ModuleInfo kLingdbModule{"LINGDB", "5.0", 146};
inline constexpr std::string_view kLingdbObject = "LINGDB";

// The most elements of an array field, and the highest text offset.
inline constexpr size_t kMaxFieldCount = 65535;

inline constexpr Reason kLdNotEmpty{0x1e00};
inline constexpr Reason kLdBadChildType{0x1e02};
inline constexpr Reason kLdBadParentForCreate{0x1e03};
inline constexpr Reason kLdNothingAfterSentence{0x1e04};
inline constexpr Reason kLdNothingBeforeSentence{0x1e05};
inline constexpr Reason kLdBadParentForFind{0x1e07};
inline constexpr Reason kLdNoChild{0x1e08};
inline constexpr Reason kLdBadRecordType{0x1e09};
inline constexpr Reason kLdBadField{0x1e0d};
inline constexpr Reason kLdFieldNotSet{0x1e0e};
inline constexpr Reason kLdNotInAList{0x1e0f};
inline constexpr Reason kLdTooManyRecords{0x1e10};
inline constexpr Reason kLdUnknownRecord{0x1e11};
// With this a callback ends traverseWordRecsFromTokenRec without an error.
inline constexpr Reason kLdStopTraversal{0x1e1c};

// What checkBEConsistency looks at in each spoken word.
enum ConsistencyCheck : u32 {
  kCheckProminence = 0x01,          // LD_W_PRM is set; the repair writes "1"
  kCheckProminenceByStress = 0x02,  // the same, but a word without a stress mark gets "0"
  kCheckUnstressedWords = 0x04,     // the same, and such a word has no other value
  kCheckAnnotation = 0x08,          // LD_W_NLU is set
  kCheckPhrases = 0x10,             // the WORD_PHRASE records cover the words and have types
  kCheckSpuriousStress = 0x20,      // prominence 0 has no stress mark
  kCheckMissingStress = 0x40,       // any other has one
};

enum ConsistencyRepair : u32 {
  kRepairSafe = 0x01,
  kRepairUnsafe = 0x02,  // stresses the first of several syllables
  kRepairAll = kRepairSafe | kRepairUnsafe,
};

using ConsistencyProblem = std::array<char, 100>;

// May move the cursor.
using RecordCallback = ErrorCode (*)(SafeHandle lingdb, RecordId& cursor, void* user);

struct iLingDB : ObjectInterface {
  static constexpr std::string_view kType = "iLingDB";

  // `clear` removes all records; `reset` creates the sentence, and refuses when there is more.
  ErrorCode (*reset)(SafeHandle db) = nullptr;
  ErrorCode (*clear)(SafeHandle db) = nullptr;

  // A new child goes to the front of its list.
  ErrorCode (*createChild)(SafeHandle db, RecordType type, RecordId parent, RecordId& id) = nullptr;
  ErrorCode (*createNext)(SafeHandle db, RecordId record, RecordId& id) = nullptr;
  ErrorCode (*createPrev)(SafeHandle db, RecordId record, RecordId& id) = nullptr;

  // These give kNoRecord where there is none; only findChild fails then. The "InSent" steps fail at
  // the end of a list of anything but words or tokens.
  ErrorCode (*findParent)(SafeHandle db, RecordId record, RecordId& id) = nullptr;
  ErrorCode (*findChild)(SafeHandle db, RecordType type, RecordId parent, RecordId& id) = nullptr;
  ErrorCode (*findNextCommonParent)(SafeHandle db, RecordId record, RecordId& id) = nullptr;
  ErrorCode (*nextInSent)(SafeHandle db, RecordId record, RecordId& id) = nullptr;
  ErrorCode (*findPrevCommonParent)(SafeHandle db, RecordId record, RecordId& id) = nullptr;
  ErrorCode (*prevInSent)(SafeHandle db, RecordId record, RecordId& id) = nullptr;
  // The sentence, or the word with this number, counted from 1.
  ErrorCode (*findDirect)(SafeHandle db, RecordType type, u16 number, RecordId& id) = nullptr;
  ErrorCode (*enquireChild)(SafeHandle db, RecordType type, RecordId parent,
                            RecordId& id) = nullptr;

  // Stores a copy, also of the strings of markers. Null `data` stands for zeros.
  ErrorCode (*writeField)(SafeHandle db, RecordId record, FieldId field, u16 count,
                          const void* data, u16& written) = nullptr;
  ErrorCode (*readField)(SafeHandle db, RecordId record, FieldId field, u16 max_count, void* buffer,
                         u16& count) = nullptr;
  // The value in place; it lasts until the database is cleared.
  ErrorCode (*readDirectField)(SafeHandle db, RecordId record, FieldId field, void*& data,
                               u16& count) = nullptr;
  ErrorCode (*enquireField)(SafeHandle db, RecordId record, FieldId field, u16& is_set) = nullptr;
  // With all its descendants.
  ErrorCode (*deleteRec)(SafeHandle db, RecordId record) = nullptr;

  // Into the log, under `module_id` unless that is 0: dumpDB at level 100, dumpDBNew at level 0 and
  // XML-escaped. `title` may be empty.
  ErrorCode (*dumpDB)(SafeHandle db, u16 module_id, std::string_view title,
                      bool only_if_changed) = nullptr;
  ErrorCode (*dumpDBNew)(SafeHandle db, u16 module_id, std::string_view title,
                         bool only_if_changed) = nullptr;
  ErrorCode (*getDBChangedStatus)(SafeHandle db, bool& changed) = nullptr;
  ErrorCode (*resetDBChangedStatus)(SafeHandle db) = nullptr;

  // Reserved: getPronMethod does nothing, the other two answer kNotSupported.
  ErrorCode (*loadXML)(SafeHandle db) = nullptr;
  ErrorCode (*getPronMethod)(SafeHandle db) = nullptr;
  ErrorCode (*getWordClass)(SafeHandle db) = nullptr;

  // These and getWordType give kBadArgument for a value without a name.
  ErrorCode (*getRecordType)(SafeHandle db, u32 type, const char*& name) = nullptr;
  ErrorCode (*getTokenType)(SafeHandle db, u32 type, const char*& name) = nullptr;

  // Problems are no failure. `record` and `problem`, which may be null, tell the first one.
  ErrorCode (*checkBEConsistency)(SafeHandle db, u32 checks, u32 repairs, RecordId* record,
                                  ConsistencyProblem* problem) = nullptr;

  ErrorCode (*traverseWordRecsFromTokenRec)(SafeHandle db, RecordId& cursor, RecordCallback visit,
                                            void* user) = nullptr;
  // Any of the callbacks may be null.
  ErrorCode (*traverseWordRecs)(SafeHandle db, RecordId sentence, RecordCallback start,
                                RecordCallback visit, RecordCallback after_step, RecordCallback end,
                                void* user) = nullptr;
  ErrorCode (*getWordType)(SafeHandle db, u32 type, const char*& name) = nullptr;
};

// What the runner of a pipeline does behind each stage.
inline void DumpIfChanged(const iLingDB& table, SafeHandle lingdb, std::string_view title) {
  bool changed = false;
  if (table.dumpDB == nullptr || table.getDBChangedStatus(lingdb, changed).failed()) return;
  if (changed) table.dumpDB(lingdb, 0, title, true).Ignore();
}

}  // namespace kx
