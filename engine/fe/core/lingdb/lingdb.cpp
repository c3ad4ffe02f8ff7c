// The operations that look at a whole sentence, on top of the record store, and the table.
#include "fe/core/lingdb/lingdb.h"

#include "fe/core/lingdb/consistency.h"
#include "fe/core/lingdb/dump.h"
#include "fe/core/lingdb/record_store.h"

namespace kx {
namespace {

class Lingdb : public RecordStore {
 public:
  static constexpr u32 kTag = 45762;
  static constexpr Event kOutOfMemoryEvent = Event::kOutOfMemory;
  static constexpr LogScope::Lines kLogLines = LogScope::kSilent;  // the store writes its own

  using RecordStore::RecordStore;

  ErrorCode dumpDB(u16 module_id, std::string_view title, bool only_if_changed) {
    return Dump(kPlainDump, module_id, title, only_if_changed);
  }
  ErrorCode dumpDBNew(u16 module_id, std::string_view title, bool only_if_changed) {
    return Dump(kXmlDump, module_id, title, only_if_changed);
  }

  ErrorCode NotSupported() const { return kModule.Error(Reason::kNotSupported); }
  ErrorCode DoNothing() const { return kOk; }

  template <const auto& kNames>
  ErrorCode GetName(u32 value, const char*& name) const {
    name = NameIn(kNames, value);
    return value < std::size(kNames) ? kOk : kModule.Error(Reason::kBadArgument);
  }

  ErrorCode checkBEConsistency(u32 checks, u32 repairs, RecordId* record, ConsistencyProblem* text);
  ErrorCode traverseWordRecsFromTokenRec(RecordId& cursor, RecordCallback visit, void* user);
  ErrorCode traverseWordRecs(RecordId sentence, RecordCallback start, RecordCallback visit,
                             RecordCallback after_step, RecordCallback end, void* user);

 private:
  Sentence View();
  ErrorCode Dump(DumpStyle style, u16 module_id, std::string_view title, bool only_if_changed);
};

constexpr iLingDB kTable = [] {
  auto table = MakeObjectInterface<Lingdb, iLingDB>();
#define KX_BIND(name) table.name = kSlot<Lingdb, &Lingdb::name>
  KX_BIND(reset);
  KX_BIND(clear);
  KX_BIND(createChild);
  KX_BIND(createNext);
  KX_BIND(createPrev);
  KX_BIND(findParent);
  KX_BIND(findChild);
  KX_BIND(findNextCommonParent);
  KX_BIND(nextInSent);
  KX_BIND(findPrevCommonParent);
  KX_BIND(prevInSent);
  KX_BIND(findDirect);
  KX_BIND(enquireChild);
  KX_BIND(writeField);
  KX_BIND(readField);
  KX_BIND(readDirectField);
  KX_BIND(enquireField);
  KX_BIND(deleteRec);
  KX_BIND(dumpDB);
  KX_BIND(dumpDBNew);
  KX_BIND(getDBChangedStatus);
  KX_BIND(resetDBChangedStatus);
  KX_BIND(checkBEConsistency);
  KX_BIND(traverseWordRecsFromTokenRec);
  KX_BIND(traverseWordRecs);
#undef KX_BIND
  table.loadXML = table.getWordClass = kSlot<Lingdb, &Lingdb::NotSupported>;
  table.getPronMethod = kSlot<Lingdb, &Lingdb::DoNothing>;
  table.getRecordType = kSlot<Lingdb, &Lingdb::GetName<LD_RECORDTYPE_LOOKUP>>;
  table.getTokenType = kSlot<Lingdb, &Lingdb::GetName<LD_TOKENTYPE_LOOKUP>>;
  table.getWordType = kSlot<Lingdb, &Lingdb::GetName<LD_WORDTYPE_LOOKUP>>;
  return table;
}();

Sentence Lingdb::View() { return {kTable, HandleOf(*this)}; }

ErrorCode Lingdb::Dump(DumpStyle style, u16 module_id, std::string_view title,
                       bool only_if_changed) {
  if (!log().IsOn(style.level) || log().GetLogLevel() < style.level) return kOk;
  ModuleInfo module = kModule;
  if (module_id != 0) module.id = module_id;
  const Log out(rsrc(), module);

  if (!title.empty()) out.OutText(style.level, "%.*s\n", KX_SV(title));
  if (only_if_changed && !changed()) {
    out.OutText(style.level, "LingDB unchanged since last call\n");
    return kOk;
  }
  if (only_if_changed) KX_TRY(resetDBChangedStatus());
  if (has_sentence()) DumpSentence(View(), style, out, heap());
  return kOk;
}

ErrorCode Lingdb::checkBEConsistency(u32 checks, u32 repairs, RecordId* record,
                                     ConsistencyProblem* text) {
  Inconsistency first;
  RecordId first_word = kNoRecord;
  ErrorCode result = enquireChild(LD_WORD_REC, kSentenceRecord, first_word);
  if (first_word != kNoRecord) result = CheckSentence(View(), checks, repairs, heap(), first);
  if (record != nullptr) *record = first.record;
  if (text != nullptr) CopyCut(first.text, *text);
  return result;
}

ErrorCode Lingdb::traverseWordRecsFromTokenRec(RecordId& cursor, RecordCallback visit, void* user) {
  if (visit == nullptr) return kModule.Error(Reason::kBadArgument);
  while (cursor != kNoRecord) {
    const ErrorCode answer = visit(HandleOf(*this), cursor, user);
    if (answer.reason() == kLdStopTraversal) return nextInSent(cursor, cursor);
    KX_TRY(answer);
    KX_TRY(nextInSent(cursor, cursor));
  }
  return kOk;
}

ErrorCode Lingdb::traverseWordRecs(RecordId sentence, RecordCallback start, RecordCallback visit,
                                   RecordCallback after_step, RecordCallback end, void* user) {
  RecordId cursor = kNoRecord;
  const auto call = [&](RecordCallback callback) {
    return callback != nullptr ? callback(HandleOf(*this), cursor, user) : kOk;
  };
  KX_TRY(findChild(LD_WORD_REC, sentence, cursor));
  KX_TRY(call(start));
  while (cursor != kNoRecord) {
    KX_TRY(call(visit));
    KX_TRY(nextInSent(cursor, cursor));
    KX_TRY(call(after_step));
  }
  return call(end);
}

}  // namespace

ErrorCode tts_kx_lingdb_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<Lingdb>(kTable, version, table);
}

}  // namespace kx
