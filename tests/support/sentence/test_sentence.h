// A short way to write a sentence into a linguistic database, and to read it back.
//
//   TestLingdb db(runtime.rsrc);
//   db.Write({.words = {{WORD_PHRASE, "Hello, you.", {{LD_W_TNTAG, "T"}}},
//                       {"Hello,", {{LD_W_PHON, "h@-'lO"}, {LD_W_SILDUR, 200}}},
//                       {"you."}},
//             .markers = {{.type = MARKER_INSERT_PAUSE, .cur_pos = 7, .arg = 300}}});
//   ...
//   EXPECT_THAT(DescribeWords(db.sentence(), {LD_W_SILDUR}),
//               ElementsAre("PHRASE[Hello, you.]", "DCT[Hello,] SILDUR=200", "DCT[you.]"));
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/runtime/shared_object.h"
#include "common/sentence/sentence.h"

namespace kx::test {

// A field and its value.
template <RecordType kKind>
struct FieldSpec {
  FieldSpec(TextField<kKind> field, std::string text)
      : write([=](const Record<kKind>& record) { return record.Set(field, text); }) {}
  template <class T>
  FieldSpec(ScalarField<kKind, T> field, std::type_identity_t<T> value)
      : write([=](const Record<kKind>& record) { return record.Set(field, value); }) {}
  template <class T>
  FieldSpec(ArrayField<kKind, T> field, std::vector<std::type_identity_t<T>> values)
      : write([=](const Record<kKind>& record) { return record.SetArray(field, values); }) {}

  std::function<ErrorCode(const Record<kKind>&)> write;
};

// A word or token. Its span is given, or is where its text is found next: behind the last spoken
// word or basic token. The other tokens are looked for from the start of the last basic one.
template <class Type, RecordType kKind, Type kUsualType>
struct RecordSpec {
  using Fields = std::vector<FieldSpec<kKind>>;

  RecordSpec(std::string text, Fields fields = {}) : text(text), fields(fields) {}
  RecordSpec(Type type, std::string text, Fields fields = {})
      : type(type), text(text), fields(fields) {}
  RecordSpec(Type type, size_t from, size_t to, Fields fields = {})
      : type(type), span({from, to}), fields(fields) {}

  Type type = kUsualType;
  std::string text;
  std::optional<std::pair<size_t, size_t>> span;
  Fields fields;
};
using WordSpec = RecordSpec<WordType, LD_WORD_REC, WORD_DCT>;
using TokenSpec = RecordSpec<TokenType, LD_TOKEN_REC, TOKEN_ALPHA>;

struct SentenceSpec {
  // Without it: the spoken words with blanks between them, else the basic tokens.
  std::string text = {};
  std::vector<WordSpec> words = {};
  std::vector<TokenSpec> tokens = {};
  // A MARKER_SYNC over the text is put in front, unless they begin with one.
  std::vector<MarkerT> markers = {};
  // LD_SE_EOS is 0 unless it is given here.
  std::vector<FieldSpec<LD_SENTENCE_REC>> fields = {};
};

// Replaces what the database holds. Fails the test when it cannot.
void WriteSentence(const Sentence& sentence, const SentenceSpec& spec);

// A line for each record: type, text and those of the given fields that are set, as in
// "DCT[cat] PHON='k@t POS=N" or "USER_TN[1 May] TNTAG=date". Arrays read "1,2,3".
std::vector<std::string> DescribeWords(const Sentence& sentence,
                                       const std::vector<FieldId>& fields = {});
std::vector<std::string> DescribeTokens(const Sentence& sentence,
                                        const std::vector<FieldId>& fields = {});

// Type, argument, current position and, unless 0, length: "SYNC@0+11", "INSERT_PAUSE(300)@7".
std::vector<std::string> DescribeMarkers(std::span<const MarkerT> markers);

const iLingDB& LingdbTable();

// An open database; its table is registered as "LINGDB" where the bundle has an object container.
class TestLingdb {
 public:
  explicit TestLingdb(const ResourceBundle& rsrc);

  SafeHandle handle() const { return object_.handle(); }
  Sentence sentence() const { return {LingdbTable(), handle()}; }
  Sentence Write(const SentenceSpec& spec) const {
    WriteSentence(sentence(), spec);
    return sentence();
  }

 private:
  OwnedObject<iLingDB> object_;
  ObjectRegistration registration_;
};

}  // namespace kx::test
