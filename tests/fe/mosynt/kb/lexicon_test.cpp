/*
 * Checks the loading of lexicon and symbol files and the lookup of entries, on files built in
 * memory. One trie is written by hand, the others by the data kit, and lookups are compared with a
 * multimap holding the same entries. Files go in through Add or its helpers, and Load must follow
 * before the lexicon can show their content.
 */
#include <random>

#include "datakit/riff_writer.h"
#include "fe/mosynt/kb/kb_file.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::LexiconKind;

struct Lexicons : testing::Test, test::TestAnalyser {
  // A morpheme lexicon in two parts with the same trie.
  void AddParts(const datakit::Bytes& trie, int kind = 1, int last_mark = 1234567890) {
    datakit::RiffWriter riff("MLEX");
    riff.Chunk("MLEX", [&] {
      riff.U16(kind).U16(0).U32(2).U32(0);
      // Only the mark behind the second part can be varied, so a wrong one is met after a good
      // first part.
      for (const int mark : {1234567890, last_mark}) {
        // The padding is one to four bytes, never none: a trie of 2 bytes gets 2 zeros, one of 20
        // gets 4.
        riff.U32(1).U32(0).U32(trie.size()).Append(trie).Zeros(4 - trie.size() % 4).U32(mark);
      }
    });
    Add({"mlex", riff.Finish()});
  }
  void AddWrongChunk(const char* short_name, const char* form) {
    datakit::RiffWriter riff(form);
    riff.Chunk("ELSE", [&] { riff.U32(0); });
    Add({short_name, riff.Finish()});
  }
  ErrorCode Load() { return lexicon.InitLex(rsrc(), LexKind::kMorphemes); }

  KbLex lexicon;
  TextArray<100> key;
};

TEST_F(Lexicons, ReadsATrieWrittenByHand) {
  // The root; "ab" with constituent 133 at a stored cost of 0; its sibling "c" without costs.
  AddParts({0, 8, 0, 0x36, 'a', 'b', 6, 0x81, 5, 0, 'x', 0, 0, 0x11, 'c', 7, 'y', 'z', 0, 0});
  ASSERT_OK(Load());
  const LexEntry entry = lexicon.Find("ab");
  // The stored cost of 0 reads as 1.
  EXPECT_EQ(std::tuple(entry.cons(), entry.GetEntryCost(), entry.GetEntryPhon()),
            std::tuple(133u, 1, "x"));
  entry.GetEntryGraph(key);
  EXPECT_EQ(key.view(), "???");
  EXPECT_FALSE(entry.GetNextEntry().IsValidEntry());
  EXPECT_FALSE(lexicon.Find("a").IsValidEntry());
  EXPECT_EQ(lexicon.Find("c").GetEntryPhon(), "yz");
}

TEST_F(Lexicons, AgreesWithAMultimap) {
  std::mt19937 random(1);
  const auto word = [&] {
    // Short words over three letters, the empty word included, give many shared beginnings and
    // repeated keys. The third letter lies outside ASCII.
    std::string text(random() % 9, ' ');
    for (char& ch : text) ch = "ab\xe4"[random() % 3];
    return text;
  };
  std::vector<datakit::LexiconEntry> entries;
  std::multimap<std::string, std::tuple<u32, std::string, i32>> reference;
  for (int i = 1; i <= 1500; ++i) {
    entries.push_back({word(), i * 13, word(), int(random() % 3 * 100 + 1)});
    // A multimap keeps equal keys in the order of insertion, so the chain of entries for a key
    // must come in the order in which they were written.
    reference.insert({entries.back().key, {i * 13, entries.back().phones, entries.back().cost}});
  }
  Add(datakit::WriteLexicon(LexiconKind::kMorphemes, entries));
  ASSERT_OK(Load());
  for (int i = 0; i < 1000; ++i) {
    const std::string wanted = word();
    LexEntry entry = lexicon.Find(wanted);
    for (auto [at, end] = reference.equal_range(wanted); at != end; ++at) {
      ASSERT_EQ(std::tuple(entry.cons(), entry.GetEntryPhon(), entry.GetEntryCost()), at->second);
      entry.GetEntryGraph(key);
      ASSERT_EQ(key.view(), wanted);
      entry = entry.GetNextEntry();
    }
    ASSERT_FALSE(entry.IsValidEntry());
  }
}

TEST_F(Lexicons, FindsNothingOutsideADamagedTrie) {
  std::mt19937 random(2);
  const auto file = datakit::WriteLexicon(LexiconKind::kMorphemes,
                                          {{"a", 1, "x"}, {"abab", 2, "y", 4}, {"b", 3, "z"}});
  for (int round = 0; round < 500; ++round) {
    auto damaged = file;
    // Hits one of the 28 bytes before the last four. In the layout of AddParts the last four hold
    // the closing mark, and a wrong mark fails the load.
    damaged.bytes[damaged.bytes.size() - 5 - random() % 28] = u8(random());
    Add(damaged);
    ASSERT_OK(Load());
    for (const char* wanted : {"a", "abab", "b"}) {
      // No result is compared here; what counts is that the chain ends and that each entry met can
      // be spelled out.
      for (LexEntry at = lexicon.Find(wanted); at.IsValidEntry(); at = at.GetNextEntry()) {
        at.GetEntryGraph(key);
      }
    }
  }
}

TEST_F(Lexicons, RefusesBadFilesAndDoesWithoutAbsentOnes) {
  EXPECT_TRUE(Load().failed());
  EXPECT_OK(lexicon.InitLex(rsrc(), LexKind::kFullForms));
  EXPECT_EQ(lexicon.loadLex(rsrc(), LexKind(8)), 0x8d602000);
  AddParts({0, 0}, 2);
  EXPECT_EQ(Load(), 0x8d602000);
  AddParts({0, 0}, 1, 42);
  EXPECT_EQ(Load(), 0x8d602000);
  // A file of the right form without the expected chunk loads without error but leaves the lexicon
  // empty.
  AddWrongChunk("mlex", "MLEX");
  EXPECT_OK(Load());
  EXPECT_FALSE(lexicon.loaded() || lexicon.Find("a").IsValidEntry());

  LoadSymbols();
  AddWrongChunk("proptablex", "PRLX");
  ASSERT_OK(symtab.LoadData(rsrc(), false));
  EXPECT_FALSE(symtab.PropTabAvailable());
  AddWrongChunk("atomtablex", "ATLX");
  EXPECT_EQ(symtab.LoadData(rsrc(), false), 0x8d602004);
}

TEST_F(Lexicons, BuildsBrokerStrings) {
  ASSERT_OK(install.params().ParamSetStr("fedataprefix", "Lang/"));
  ASSERT_OK(install.params().ParamSetStr("fedatapackaging", "clc"));
  mrblstring name(env.heap());
  ASSERT_OK(tts_kx_kbaux_BuildBrokerString(rsrc(), "sgram", name));
  EXPECT_EQ(name, "Lang/clc/enu/std:mosynt_sgram_enu");
  // The text around the name takes 28 characters, so 227 makes a string of 255, the longest
  // accepted, and 228 makes 256.
  EXPECT_OK(tts_kx_kbaux_BuildBrokerString(rsrc(), std::string(227, 'x'), name));
  EXPECT_EQ(tts_kx_kbaux_BuildBrokerString(rsrc(), std::string(228, 'x'), name), 0x8d602009);
}

}  // namespace
}  // namespace kx::mosynt
