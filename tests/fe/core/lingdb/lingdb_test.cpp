/*
 * Tests the record database through its function table. A long run of random creates, writes and
 * deletes is mirrored in plain maps and vectors, and the two are compared after each round.
 * Further tests fix the codes and events of refused calls, the limit on record ids, what a field
 * write copies, the word walks with callbacks, and how memory is reused or refused. Many
 * expectations rest on the ids: the sentence is record 1 and new records count up from 2.
 */
#include "fe/core/lingdb/lingdb.h"

#include <gmock/gmock.h>

#include <random>

#include "fe/core/lingdb/field_table.h"
#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

struct Lingdb : testing::Test {
  RecordId Child(RecordType type, RecordId parent) {
    RecordId id = kNoRecord;
    EXPECT_OK(ld.createChild(db.handle(), type, parent, id));
    return id;
  }

  TestRuntime runtime;
  TestLingdb db{runtime.rsrc};
  const iLingDB& ld = LingdbTable();
};

// The database as plain lists.
struct Model {
  struct Node {
    RecordType type;
    RecordId parent;
    std::map<RecordType, std::vector<RecordId>> children = {};
    // No value means the field was never written, which the database tells apart from an empty
    // text.
    std::optional<std::string> text = {};
  };

  // Needs the nodes of id and of its parent, so it has to run before Erase.
  std::vector<RecordId>& ListOf(RecordId id) {
    return nodes.at(nodes.at(id).parent).children[nodes.at(id).type];
  }
  // Drops the whole subtree but leaves id in its parent's list, which the caller has to clean up.
  // The node itself goes last because the loop is still walking its children.
  void Erase(RecordId id) {
    for (const auto& [type, list] : nodes.at(id).children) {
      for (const RecordId child : list) Erase(child);
    }
    nodes.erase(id);
  }

  std::map<RecordId, Node> nodes{{kSentenceRecord, {LD_SENTENCE_REC, kNoRecord}}};
  RecordId next_id = 2;
};

// A text field of each kind of record.
constexpr FieldId kTextField[] = {0, LD_SE_TEXT, LD_W_POS, LD_T_NORM, SI_W_END_POS, SYMBOL};

// Goes one past the last id given out, so that an unused id is refused just like a deleted one. In
// a list of children, found carries the walk: enquireChild sets it to the first,
// findNextCommonParent to the next, and it has to end at kNoRecord, also for a list that deletes
// have emptied.
void ExpectSame(const iLingDB& ld, SafeHandle db, Model& model) {
  for (RecordId id = 1; id <= model.next_id; ++id) {
    RecordId found = kNoRecord;
    ASSERT_EQ(ld.findParent(db, id, found), model.nodes.contains(id) ? 0 : 0x89203e11);
    if (!model.nodes.contains(id)) continue;
    const Model::Node& node = model.nodes.at(id);
    EXPECT_EQ(found, node.parent);
    for (const auto& [type, list] : node.children) {
      ASSERT_OK(ld.enquireChild(db, type, id, found));
      for (size_t i = 0; i < list.size(); ++i) {
        ASSERT_EQ(found, list[i]);
        ASSERT_OK(ld.findPrevCommonParent(db, list[i], found));
        EXPECT_EQ(found, i == 0 ? kNoRecord : list[i - 1]);
        ASSERT_OK(ld.findNextCommonParent(db, list[i], found));
      }
      EXPECT_EQ(found, kNoRecord);
    }
    char buffer[6000];
    u16 count = 0;
    EXPECT_EQ(ld.readField(db, id, kTextField[node.type], sizeof buffer, buffer, count),
              node.text ? 0 : 0x89203e0e);
    EXPECT_EQ(std::string(buffer, count), node.text.value_or(""));
  }
}

TEST_F(Lingdb, RandomOperationsAgreeWithPlainListsAndValuesStayInPlace) {
  std::mt19937 random(6);
  const SafeHandle h = db.handle();
  for (int round = 0; round < 4; ++round) {
    Model model;
    // Pairs a view into the database with a copy of what it showed. The views are compared before
    // clear and must hold until then, even if the field was written again or its record deleted.
    std::vector<std::pair<std::string_view, std::string>> read_in_place;
    for (int step = 0; step < 1500; ++step) {
      const RecordId id = std::next(model.nodes.begin(), random() % model.nodes.size())->first;
      Model::Node& node = model.nodes.at(id);
      // 0 to 2 create a child, 3 and 4 write the text, 5 and 6 add a sibling behind or before, 7
      // deletes. The sentence can have no sibling and cannot be deleted, so for it 5 to 7 do
      // nothing.
      const u32 operation = random() % 8;
      RecordId created = kNoRecord;
      if (operation < 3) {
        const auto type = RecordType(2 + random() % 4);
        if (LD_ChildParentD[type] != node.type) continue;
        ASSERT_EQ(Child(type, id), model.next_id);
        // createChild puts the new record before its siblings of the same type.
        node.children[type].insert(node.children[type].begin(), model.next_id);
        model.nodes[model.next_id++] = {type, id};
      } else if (operation < 5) {
        node.text = std::string(random() % (step % 5 == 0 ? 6000 : 20), char('a' + step % 26));
        u16 count = u16(node.text->size());
        void* data = nullptr;
        ASSERT_OK(ld.writeField(h, id, kTextField[node.type], count, node.text->data(), count));
        ASSERT_OK(ld.readDirectField(h, id, kTextField[node.type], data, count));
        read_in_place.emplace_back(std::string_view(static_cast<char*>(data), count), *node.text);
      } else if (id != kSentenceRecord && operation < 7) {
        const bool after = operation == 5;
        ASSERT_OK((after ? ld.createNext : ld.createPrev)(h, id, created));
        ASSERT_EQ(created, model.next_id++);
        std::vector<RecordId>& list = model.ListOf(id);
        // after counts as 1 or 0, so the new record goes in behind id or at its place.
        list.insert(std::find(list.begin(), list.end(), id) + after, created);
        model.nodes[created] = {node.type, node.parent};
      } else if (id != kSentenceRecord) {
        ASSERT_OK(ld.deleteRec(h, id));
        std::erase(model.ListOf(id), id);
        model.Erase(id);
      }
    }
    ExpectSame(ld, h, model);
    for (const auto& [view, text] : read_in_place) EXPECT_EQ(view, text);
    // reset is refused while the database holds records, so clear comes first.
    ASSERT_OK(ld.clear(h));
    ASSERT_OK(ld.reset(h));
  }
}

TEST_F(Lingdb, RefusalsHaveTheirCodeAndEvent) {
  const SafeHandle h = db.handle();
  const RecordId word = Child(LD_WORD_REC, 1);
  const RecordId layer = Child(LD_SI_LAYER_REC, word);
  RecordId id = 0;
  u16 count = 0;
  // A refused call must log exactly one event; clearing the log lets the next call start with
  // none.
  const auto expect = [&](ErrorCode code, u32 value, u32 event) {
    EXPECT_EQ(code, value);
    EXPECT_THAT(runtime.log.EventIds(), ElementsAre(event));
    runtime.log.Clear();
  };
  expect(ld.reset(h), 0x89203e00, 20003);
  expect(ld.createChild(h, LD_SENTENCE_REC, word, id), 0x89203e02, 20005);
  expect(ld.createChild(h, LD_TOKEN_REC, word, id), 0x89203e03, 20006);
  expect(ld.createChild(h, RecordType(200), word, id), 0x89203e03, 20006);
  expect(ld.createNext(h, 1, id), 0x89203e04, 20007);
  expect(ld.createPrev(h, 1, id), 0x89203e05, 20008);
  expect(ld.enquireChild(h, LD_WORD_REC, word, id), 0x89203e07, 20010);
  expect(ld.findChild(h, LD_TOKEN_REC, 1, id), 0x89203e08, 20011);
  expect(ld.nextInSent(h, layer, id), 0x89203e09, 20012);
  expect(ld.findDirect(h, LD_TOKEN_REC, 1, id), 0x89203e09, 20013);
  expect(ld.enquireField(h, word, 19, count), 0x89203e0d, 20016);
  expect(ld.readField(h, word, LD_W_OOV, 1, &id, count), 0x89203e0e, 20017);
  expect(ld.deleteRec(h, 1), 0x89203e0f, 20018);
  expect(ld.deleteRec(h, 0), 0x89203e11, 20020);
  EXPECT_EQ(db.sentence().FirstWord().id(), word);

  bool changed = false;
  const char* name = nullptr;
  const ObjectInterface* table = nullptr;
  EXPECT_EQ(ld.getDBChangedStatus(kNullHandle, changed), 0x89202008);
  EXPECT_EQ(ld.resetDBChangedStatus(kNullHandle), 0x89202008);
  EXPECT_EQ(ld.loadXML(h), 0x89202001);
  EXPECT_EQ(ld.getWordType(h, 17, name), 0x89202007);
  EXPECT_EQ(tts_kx_lingdb_GetInterface(2, table), 0x89202001);
}

TEST_F(Lingdb, RecordsEndAtTheSetLimitOrTheLastId) {
  // The limit is set before the database it applies to is opened. Ids include the sentence: with
  // 10, nine tokens fit, and 100000 still stops at 65535, the largest 16-bit number. After the
  // refused Append the token keeps its last good id.
  for (const auto& [limit, last_id] : {std::pair(10u, 10), std::pair(100000u, 65535)}) {
    ASSERT_OK(runtime.params.ParamSetUInt("lingdbmaxrecords", limit));
    const TestLingdb limited(runtime.rsrc);
    Token token;
    ErrorCode code;
    while (code.ok()) code = limited.sentence().Append(token);
    EXPECT_EQ(code, 0x89203e10);
    EXPECT_EQ(token.id(), last_id);
  }
  EXPECT_THAT(runtime.log.EventIds(), ElementsAre(20019, 20019));
}

TEST_F(Lingdb, ScalarsTakeOneElementAndMarkerStringsAreCopied) {
  const u16 numbers[] = {7, 8, 9};
  u16 count = 0;
  const RecordId word = Child(LD_WORD_REC, 1);
  ASSERT_OK(ld.writeField(db.handle(), word, LD_W_SILDUR, 3, numbers, count));
  EXPECT_EQ(count, 1);
  EXPECT_EQ(db.sentence().FirstWord().Get(LD_W_SILDUR), 7);
  EXPECT_OK(ld.readField(db.handle(), word, LD_W_SILDUR, 0, nullptr, count));
  EXPECT_EQ(count, 0);

  {
    // language and markers go out of scope at the end of the block, so the text read afterwards
    // has to be the database's own copy.
    const std::string language(40, 'x');
    const MarkerT markers[] = {{.type = MARKER_SET_LANG, .arg = language.c_str()},
                               {.type = MARKER_NLU},
                               {.type = MARKER_PHONEME_QZP, .arg = 97}};
    ASSERT_OK(db.sentence().SetArray(LD_SE_MARKERS, markers));
  }
  EXPECT_EQ(db.sentence().Markers()[0].text(), std::string(40, 'x'));
  EXPECT_STREQ(db.sentence().Markers()[1].arg.string(), "");
  EXPECT_EQ(db.sentence().Markers()[2].value(), 97u);
}

TEST_F(Lingdb, WordsAreFoundByNumberAndWalkedWithCallbacks) {
  db.Write({.words = {{"a"}, {"b"}, {"c"}}});
  RecordId id = 0;
  // Word numbers start at 1, which gives record 2; 0 and 4 lie outside the three words and give 0
  // without an error.
  for (const auto& [number, word] : {std::pair(0, 0), {1, 2}, {3, 4}, {4, 0}}) {
    EXPECT_OK(ld.findDirect(db.handle(), LD_WORD_REC, number, id));
    EXPECT_EQ(id, word);
  }

  std::vector<RecordId> seen;
  const RecordCallback note = [](SafeHandle, RecordId& cursor, void* user) {
    static_cast<std::vector<RecordId>*>(user)->push_back(cursor);
    return kOk;
  };
  EXPECT_OK(ld.traverseWordRecs(db.handle(), 1, note, note, note, note, &seen));
  // Two calls per word, then two more with cursor 0 once the words are used up.
  EXPECT_THAT(seen, ElementsAre(2, 2, 3, 3, 4, 4, 0, 0));

  const RecordCallback stop_at_b = [](SafeHandle, RecordId& cursor, void*) {
    return cursor == 3 ? ErrorCode(0x8b803e1c) : kOk;
  };
  // The assignment yields id itself, which serves as start and as result. This walk returns OK
  // with id on 4, the word behind b, although the callback gave an error for b; traverseWordRecs
  // below hands the same code to its caller.
  EXPECT_OK(ld.traverseWordRecsFromTokenRec(db.handle(), id = 2, stop_at_b, nullptr));
  EXPECT_EQ(id, 4);
  EXPECT_EQ(ld.traverseWordRecs(db.handle(), 1, nullptr, stop_at_b, nullptr, nullptr, nullptr),
            0x8b803e1c);
}

TEST_F(Lingdb, MemoryIsReusedAndItsRefusalIsAnOrdinaryFailure) {
  const auto fill = [](const Sentence& sentence) {
    KX_TRY(sentence.Clear());
    KX_TRY(sentence.Reset());
    Word word;
    for (int i = 0; i < 300; ++i) KX_TRY(sentence.Append(word, WORD_DCT, 0, 1));
    const std::string text(9000, 'x');
    const MarkerT markers[] = {{.type = MARKER_NLU, .arg = text.c_str()}};
    const ErrorCode written = sentence.SetArray(LD_SE_MARKERS, markers);
    // The outcome has to show in the field: it is there after a successful write and absent after
    // a refused one.
    EXPECT_EQ(sentence.Require(LD_SE_MARKERS), written.ok() ? 0 : 0x89203e11);
    return written;
  };
  runtime.heap.FailEachAllocation([&] {
    // Opened inside the lambda, so that opening meets refusals too and the object is gone when the
    // attempt ends.
    OwnedObject<iLingDB> object;
    KX_TRY(object.Open(&ld, kNullHandle, runtime.rsrc));
    return fill({ld, object.handle()});
  });

  ASSERT_OK(fill(db.sentence()));
  // The first fill has grown the memory as far as needed; Clear and Reset must keep it, so the
  // same content fits again without a further allocation.
  const size_t allocations = runtime.heap.allocations();
  ASSERT_OK(fill(db.sentence()));
  EXPECT_EQ(runtime.heap.allocations(), allocations);
}

}  // namespace
}  // namespace kx::test
