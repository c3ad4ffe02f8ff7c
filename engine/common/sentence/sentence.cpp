#include "common/sentence/sentence.h"

namespace kx {

bool AnyRecord::Has(FieldId field) const {
  u16 is_set = 0;
  return id_ != kNoRecord && table_->enquireField(lingdb_, id_, field, is_set).ok() && is_set != 0;
}

ErrorCode AnyRecord::Require(FieldId field) const {
  if (table_ == nullptr) return kLingdbModule.Error(kLdUnknownRecord);
  Elements stored;
  return table_->readDirectField(lingdb_, id_, field, stored.data, stored.count);
}

AnyRecord::Elements AnyRecord::Stored(FieldId field) const {
  Elements stored;
  const bool readable =
      Has(field) && table_->readDirectField(lingdb_, id_, field, stored.data, stored.count).ok();
  return readable ? stored : Elements{};
}

ErrorCode AnyRecord::Write(FieldId field, const void* elements, size_t count) const {
  if (table_ == nullptr) return kLingdbModule.Error(kLdUnknownRecord);
  if (count > kMaxFieldCount) return kLingdbModule.Error(Reason::kNoRoom);
  u16 written = 0;
  return table_->writeField(lingdb_, id_, field, u16(count), elements, written);
}

// A view has no terminator to copy, so the text goes into a zero-filled array one byte longer.
ErrorCode AnyRecord::WriteText(FieldId field, std::string_view text) const {
  KX_TRY(Write(field, nullptr, text.size() + 1));
  text.copy(static_cast<char*>(Stored(field).data), text.size());
  return kOk;
}

AnyRecord AnyRecord::WithId(RecordId id) const {
  return table_ != nullptr ? AnyRecord(*table_, lingdb_, id) : AnyRecord();
}

AnyRecord AnyRecord::Neighbour(Step iLingDB::*step) const {
  RecordId found = kNoRecord;
  if (id_ != kNoRecord) (table_->*step)(lingdb_, id_, found).Ignore();
  return WithId(found);
}

AnyRecord AnyRecord::FirstChild(RecordType type) const {
  RecordId found = kNoRecord;
  if (id_ != kNoRecord) table_->enquireChild(lingdb_, type, id_, found).Ignore();
  return WithId(found);
}

ErrorCode AnyRecord::CreateNeighbour(Step iLingDB::*create, AnyRecord& created) const {
  if (table_ == nullptr) return kLingdbModule.Error(kLdUnknownRecord);
  RecordId id = kNoRecord;
  KX_TRY((table_->*create)(lingdb_, id_, id));
  created = WithId(id);
  return kOk;
}

ErrorCode AnyRecord::CreateChild(RecordType type, AnyRecord& created) const {
  RecordId id = kNoRecord;
  KX_TRY(table_->createChild(lingdb_, type, id_, id));
  created = WithId(id);
  return kOk;
}

ErrorCode AnyRecord::DeleteRecord() const {
  if (table_ == nullptr) return kLingdbModule.Error(kLdUnknownRecord);
  return table_->deleteRec(lingdb_, id_);
}

Word Word::NextSpoken() const {
  Word word = Next();
  while (word && !word.IsSpoken()) word = word.Next();
  return word;
}

Word Word::PrevSpoken() const {
  Word word = Prev();
  while (word && !word.IsSpoken()) word = word.Prev();
  return word;
}

SpeechInputToken Word::FirstSpeechInputToken() const {
  const Word layer(FirstChild(LD_SI_LAYER_REC));
  return SpeechInputToken(layer.FirstChild(LD_SI_TOKEN_REC));
}

RecordRange<Word, &Word::NextSpoken> Sentence::SpokenWords() const {
  const Word first = FirstWord();
  return RecordRange<Word, &Word::NextSpoken>(first.IsSpoken() ? first : first.NextSpoken());
}

ErrorCode Sentence::Append(Word& last) const {
  return last ? last.InsertAfter(last) : CreateChild(LD_WORD_REC, last);
}

ErrorCode Sentence::Append(Token& last) const {
  return last ? last.InsertAfter(last) : CreateChild(LD_TOKEN_REC, last);
}

ErrorCode Sentence::Append(Word& last, WordType type, size_t from, size_t to) const {
  KX_TRY(Append(last));
  return last.Describe(type, from, to);
}

ErrorCode Sentence::Append(Token& last, TokenType type, size_t from, size_t to) const {
  KX_TRY(Append(last));
  return last.Describe(type, from, to);
}

bool LiesInPrompt(const Sentence& sentence, size_t position, PromptTag match) {
  constexpr std::string_view kPrompt = "prompt";
  for (const Word record : sentence.Words()) {
    if (record.From() > position) break;
    if (!record.Is(WORD_USER_TN) || record.To() < position) continue;
    const std::string_view tag = record.Text(LD_W_TNTAG);
    if (match == PromptTag::kExact ? tag == kPrompt : tag.starts_with(kPrompt)) return true;
  }
  return false;
}

}  // namespace kx
