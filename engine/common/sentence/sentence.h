// The typed view of the linguistic database, through which stages read and change a sentence.
//
//   const Sentence sentence(*table, lingdb);
//   for (Word word : sentence.Words()) {
//     if (word.IsSpoken() && word.Text(LD_W_PHON).empty()) KX_TRY(word.Set(LD_W_PRM, "0"));
//   }
//
// Sentence, Word and Token are small handles, passed by value. Reading never fails and never logs:
// an unset field, like every field of "no record", is empty or 0. Where an unset field is an error,
// say `KX_TRY(word.Require(LD_W_POS))` first.
//
// Texts and arrays are views into the database. They last until it is cleared, even when their
// field is written again or their record is deleted, and so may be the source of a write.
#pragma once

#include <optional>
#include <type_traits>

#include "common/base/strings.h"
#include "interfaces/lingdb.h"

namespace kx {

class Sentence;

// A record of any kind, with untyped access to its fields.
class AnyRecord {
 public:
  AnyRecord() = default;
  AnyRecord(const iLingDB& table, SafeHandle lingdb, RecordId id)
      : table_(&table), lingdb_(lingdb), id_(id) {}

  RecordId id() const { return id_; }
  // False for "no record", which is what a step beyond either end of a list gives.
  explicit operator bool() const { return id_ != kNoRecord; }
  bool operator==(const AnyRecord& other) const { return id_ == other.id_; }

  bool Has(FieldId field) const;
  // The database's failure and event when the field is not set.
  ErrorCode Require(FieldId field) const;

 protected:
  struct Elements {
    void* data = nullptr;  // null: not set
    u16 count = 0;
  };
  using Step = ErrorCode (*)(SafeHandle, RecordId, RecordId&);

  Elements Stored(FieldId field) const;
  ErrorCode Write(FieldId field, const void* elements, size_t count) const;
  ErrorCode WriteText(FieldId field, std::string_view text) const;

  AnyRecord WithId(RecordId id) const;
  AnyRecord Neighbour(Step iLingDB::*step) const;
  AnyRecord FirstChild(RecordType type) const;
  ErrorCode CreateNeighbour(Step iLingDB::*create, AnyRecord& created) const;
  ErrorCode CreateChild(RecordType type, AnyRecord& created) const;
  ErrorCode DeleteRecord() const;

  const iLingDB* table_ = nullptr;
  SafeHandle lingdb_;
  RecordId id_ = kNoRecord;
};

// Typed access to the fields of one kind of record.
template <RecordType kRecord>
class Record : public AnyRecord {
 public:
  using AnyRecord::AnyRecord;
  explicit Record(const AnyRecord& record) : AnyRecord(record) {}

  template <class T>
  std::optional<T> Find(ScalarField<kRecord, T> field) const {
    const Elements stored = Stored(field);
    return stored.data != nullptr ? std::optional(*static_cast<T*>(stored.data)) : std::nullopt;
  }
  template <class T>
  T Get(ScalarField<kRecord, T> field) const {
    return Find(field).value_or(T{});
  }

  // The stored elements, which may be changed in place. Those of a text include its terminator.
  template <class T>
  std::span<T> Array(ArrayField<kRecord, T> field) const {
    const Elements stored = Stored(field);
    return {static_cast<T*>(stored.data), stored.count};
  }

  std::string_view Text(TextField<kRecord> field) const {
    const std::span<char> bytes = Array(field);
    return bytes.empty() ? "" : UpToNul({bytes.data(), bytes.size()});
  }
  // Never null.
  const char* CStr(TextField<kRecord> field) const {
    const std::string_view text = Text(field);
    return text.size() < Array(field).size() ? text.data() : "";
  }

  template <class T>
  ErrorCode Set(ScalarField<kRecord, T> field, std::type_identity_t<T> value) const {
    return Write(field, &value, 1);
  }
  // These store a copy. More than 65535 elements, a text's terminator counted, give kNoRoom.
  ErrorCode Set(TextField<kRecord> field, std::string_view text) const {
    return WriteText(field, text);
  }
  template <class T>
  ErrorCode SetArray(ArrayField<kRecord, T> field,
                     std::span<const std::type_identity_t<T>> elements) const {
    return Write(field, elements.data(), elements.size());
  }
};

// What words and tokens have alike: a type, a span of the sentence text and a place in a list.
template <class Self, class Kind, RecordType kRecord>
class SpanRecord : public Record<kRecord> {
 public:
  using Record<kRecord>::Record;

  Kind Type() const { return this->Get(kType); }
  bool Is(Kind type) const { return this->Find(kType) == type; }
  u16 From() const { return this->Get(kFrom); }
  u16 To() const { return this->Get(kTo); }
  // The record's span of the sentence text, as far as it lies inside.
  std::string_view Orthography() const {
    const std::span<char> text =
        Record<LD_SENTENCE_REC>(this->WithId(kSentenceRecord)).Array(LD_SE_TEXT);
    const u16 from = From();
    return UpToNul(Slice({text.data(), text.size()}, from, std::max(from, To()) - from));
  }

  ErrorCode SetSpan(size_t from, size_t to) const {
    if (std::max(from, to) > kMaxFieldCount) return kLingdbModule.Error(Reason::kNoRoom);
    KX_TRY(this->Set(kFrom, u16(from)));
    return this->Set(kTo, u16(to));
  }

  Self Next() const { return Self(this->Neighbour(&iLingDB::findNextCommonParent)); }
  Self Prev() const { return Self(this->Neighbour(&iLingDB::findPrevCommonParent)); }

  // A new neighbour with no field set, or with its type and span. `created` may be this handle.
  ErrorCode InsertAfter(Self& created) const {
    return this->CreateNeighbour(&iLingDB::createNext, created);
  }
  ErrorCode InsertBefore(Self& created) const {
    return this->CreateNeighbour(&iLingDB::createPrev, created);
  }
  ErrorCode InsertAfter(Kind type, size_t from, size_t to, Self& created) const {
    KX_TRY(InsertAfter(created));
    return created.Describe(type, from, to);
  }
  ErrorCode InsertBefore(Kind type, size_t from, size_t to, Self& created) const {
    KX_TRY(InsertBefore(created));
    return created.Describe(type, from, to);
  }

  // Every handle of a deleted record is dead, that of a running range-for too. To delete during a
  // walk:
  //   for (Word word = sentence.FirstWord(); word;) {
  //     if (Unwanted(word)) KX_TRY(word.DeleteAndAdvance()); else word = word.Next();
  //   }
  ErrorCode Delete() const { return this->DeleteRecord(); }
  ErrorCode DeleteAndAdvance() {
    const RecordId next = Next().id();
    KX_TRY(Delete());
    this->id_ = next;
    return kOk;
  }

 private:
  friend class Sentence;

  static constexpr ScalarField<kRecord, Kind> kType{LD_W_TYPE};
  static constexpr ScalarField<kRecord, u16> kFrom{LD_W_FROMPOS};
  static constexpr ScalarField<kRecord, u16> kTo{LD_W_TOPOS};
  static_assert(kType == LD_T_TYPE && kFrom == LD_T_FROMPOS && kTo == LD_T_TOPOS);

  ErrorCode Describe(Kind type, size_t from, size_t to) const {
    KX_TRY(this->Set(kType, type));
    return SetSpan(from, to);
  }
};

// One symbol of a word that came as speech input.
class SpeechInputToken : public Record<LD_SI_TOKEN_REC> {
 public:
  using Record::Record;

  SpeechInputToken Next() const {
    return SpeechInputToken(Neighbour(&iLingDB::findNextCommonParent));
  }
};

class Word : public SpanRecord<Word, WordType, LD_WORD_REC> {
 public:
  using SpanRecord::SpanRecord;

  bool IsSpoken() const { return IsSpokenWordType(Type()); }
  // The nearest spoken word behind or before this record.
  Word NextSpoken() const;
  Word PrevSpoken() const;
  // Of the word's first speech-input layer.
  SpeechInputToken FirstSpeechInputToken() const;
};

class Token : public SpanRecord<Token, TokenType, LD_TOKEN_REC> {
 public:
  using SpanRecord::SpanRecord;
};

// The records from `first` to the end of their list. A step is taken after the loop body, so
// records that the body inserts behind the current one are visited too.
template <class R, auto kStep = &R::Next>
class RecordRange {
 public:
  struct End {};

  explicit RecordRange(R first) : current_(first) {}

  RecordRange begin() const { return *this; }
  End end() const { return {}; }
  R operator*() const { return current_; }
  void operator++() { current_ = (current_.*kStep)(); }
  bool operator==(End) const { return !current_; }

  // These walk the list.
  size_t Count() const {
    size_t count = 0;
    for ([[maybe_unused]] R record : *this) ++count;
    return count;
  }
  R Last() const {
    R last = current_;
    for (R record : *this) last = record;
    return last;
  }

 private:
  R current_;
};

class Sentence : public Record<LD_SENTENCE_REC> {
 public:
  Sentence() = default;
  // `lingdb` is the handle that a stage's Process receives. A database that is cleared has no
  // sentence to read until it is Reset().
  Sentence(const iLingDB& table, SafeHandle lingdb) : Record(table, lingdb, kSentenceRecord) {}

  const iLingDB& table() const { return *table_; }
  SafeHandle handle() const { return lingdb_; }

  using Record::Text;
  std::string_view Text() const { return Text(LD_SE_TEXT); }
  bool IsEndOfStream() const { return Get(LD_SE_EOS) == 1; }

  // May be changed in place. To add or remove some, edit a copy and SetArray(LD_SE_MARKERS, copy),
  // which copies their strings too.
  std::span<MarkerT> Markers() const { return Array(LD_SE_MARKERS); }

  Word FirstWord() const { return Word(FirstChild(LD_WORD_REC)); }
  Token FirstToken() const { return Token(FirstChild(LD_TOKEN_REC)); }
  RecordRange<Word> Words() const { return RecordRange(FirstWord()); }
  RecordRange<Token> Tokens() const { return RecordRange(FirstToken()); }
  RecordRange<Word, &Word::NextSpoken> SpokenWords() const;

  Word WordWithId(RecordId id) const { return Word(WithId(id)); }
  Token TokenWithId(RecordId id) const { return Token(WithId(id)); }

  // Creates a record behind `last`, or at the front of its list when `last` is no record, and moves
  // `last` on to it. So a list is built by
  //   Word word;
  //   for (...) KX_TRY(sentence.Append(word, WORD_DCT, from, to));
  ErrorCode Append(Word& last) const;
  ErrorCode Append(Token& last) const;
  ErrorCode Append(Word& last, WordType type, size_t from, size_t to) const;
  ErrorCode Append(Token& last, TokenType type, size_t from, size_t to) const;

  // `checks` are ConsistencyCheck bits, `repairs` ConsistencyRepair bits.
  ErrorCode CheckConsistency(u32 checks, u32 repairs) const {
    return table_->checkBEConsistency(lingdb_, checks, repairs, nullptr, nullptr);
  }

  // Clear removes every record; Reset then creates the empty sentence for the next text.
  ErrorCode Clear() const { return table_->clear(lingdb_); }
  ErrorCode Reset() const { return table_->reset(lingdb_); }
};

// A spoken word that no prompt has replaced.
inline bool IsRealWord(Word word) {
  const WordType type = word.Type();
  return type == WORD_DCT || type == WORD_CROSSTOKEN || type == WORD_USER;
}

enum class PromptTag { kExact, kPrefix };

// Whether the position lies in, or at the end of, a normalisation region of the type "prompt".
bool LiesInPrompt(const Sentence& sentence, size_t position, PromptTag match = PromptTag::kExact);

}  // namespace kx
