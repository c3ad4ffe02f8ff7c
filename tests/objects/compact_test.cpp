#include <random>

#include "datakit/objects/compact_store.h"
#include "objects/compact/dictionary_store.h"
#include "objects/compact/loading.h"
#include "objects/compact/transcription_spec.h"
#include "tests/support/test_heap.h"

namespace kx::ooc {
namespace {

using datakit::Bytes;
using datakit::SymbolKey;
using Lookup = CDSHash::Lookup;

class CompactTest : public testing::Test {
 protected:
  template <class T>
  Status Load(T& structure, ByteSpan bytes, ReaderOptions options = {}) {
    MemoryStream stream(bytes);
    return ConFromStream(structure, heap.heap(), stream, options);
  }

  // The value and the matched length.
  std::pair<std::string, u32> Find(const CDSBase& store, std::u16string_view key, Lookup lookup) {
    mrblstring value(heap);
    CDSBase::Output output;
    store.GetOutputString(key, lookup, value, output).Ignore();
    return {std::string(value), output.matched_length};
  }

  test::TestHeap heap;
  const datakit::CompactStore words{{{u"a", "eI"},
                                     {u"and", "{nd\t@nd"},
                                     {u"ant", ""},
                                     {u"band", "{nd\t@nd"},
                                     {u"東京", "\xe6\x9d\xb1"}}};
};

TEST(BitMap, ReadsInBothNumberings) {
  const u8 bytes[] = {0xab, 0xcd};
  EBitMap bits(bytes, 4);
  EXPECT_EQ(bits.GetNBitAddress(8), 0xbcu);
  EXPECT_EQ(bits.GetNBits(8), 0xdau);
  bits.AlignAddr(3);
  EXPECT_TRUE(bits.address() == 16 && bits.ok());
  bits.GetBitIncAddr();
  EXPECT_FALSE(bits.ok());
}

// The keys {1,0}, {1,2,3,0} and {4,1,0}, with one code for all fields: "1" is 0, "01" is 2, "001"
// is 1, "0001" is 3 and "0000" is 5.
TEST_F(CompactTest, ReadsATableAssembledByHand) {
  using datakit::ByteWriter;
  using Writer = BinBlockStreamWriter;
  const Bytes tree = {9, 0, 8, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 3, 4, 2, 5, 1, 6, 0, 7};
  const Bytes leaves = {4, 0, 0x20, 0x31, 0x05, 0, 0};
  // Branch: type 2, END, offset 2, link 2 records ahead, count 1. Two chains (base 3): 1, END; 3,
  // END.
  const std::string records =
      "01"
      "1"
      "01"
      "01"
      "001"
      "0000"
      "001"
      "1"
      "0000"
      "0001"
      "1";
  Bytes states(4);
  for (size_t i = 0; i < records.size(); ++i) states[i / 8] |= (records[i] == '1') << i % 8;

  EHashTableFSM table(heap.heap());
  ASSERT_TRUE(Load(table, datakit::WriteBlockStream(
                              1, 8,
                              [&](Writer& writer) {
                                KX_TRY(writer.AddNestedStream(FourCC("FSFN"), 3, [](Writer& first) {
                                  KX_TRY(first.AddSection(FourCC("FNEN"), kVersion1,
                                                          ByteWriter().U16(1).U16(4).bytes()));
                                  KX_TRY(first.AddSection(FourCC("FNST"), kVersion1,
                                                          ByteWriter().U32(1).U32(2).bytes()));
                                  return first.AddSection(FourCC("FNHA"), kVersion1,
                                                          ByteWriter().U32(2).U32(1).bytes());
                                }));
                                KX_TRY(writer.AddSection(FourCC("FSBM"), kVersion1, states));
                                for (u32 id : EHashTableFSM::kDecoderSections) {
                                  KX_TRY(writer.AddNestedStream(id, 2, [&](Writer& code) {
                                    KX_TRY(code.AddSection(FourCC("HUTR"), kVersion1, tree));
                                    return code.AddSection(FourCC("HULE"), kVersion1, leaves);
                                  }));
                                }
                                return writer.AddSection(FourCC("FSCO"), kVersion1,
                                                         Bytes{0, 3, 0, 0, 0, 0, 2, 0, 0, 0, 0});
                              }))
                  .ok());
  EXPECT_EQ(table.Hash(SymbolKey{1, 0}), 0u);
  EXPECT_EQ(table.Hash(SymbolKey{1, 2, 3, 0}), 1u);
  EXPECT_EQ(table.Hash(SymbolKey{4, 1, 0}), 2u);
}

TEST_F(CompactTest, HashUnhashAndLongestMatchAgreeWithASortedList) {
  std::mt19937 random(4);
  const auto random_key = [&] {
    SymbolKey key(1 + random() % 7);
    for (u16& symbol : key) symbol = 1 + random() % (random() % 8 == 0 ? 400 : 3);
    return key;
  };
  std::set<SymbolKey> key_set;
  while (key_set.size() < 900) key_set.insert(random_key());
  const std::vector<SymbolKey> keys(key_set.begin(), key_set.end());

  for (datakit::AutomatonLayout layout :
       {datakit::AutomatonLayout{0, 0, 0}, {3, 1, 5}, {1, 9, 1000}}) {
    const Bytes bytes = datakit::WriteBlockStream(
        1, 8, [&](auto& writer) { return AddHashTable(writer, key_set, layout); });
    EHashTableFSM table(heap.heap());
    ASSERT_TRUE(Load(table, bytes).ok());
    EXPECT_TRUE(bytes == datakit::WriteBlockStream(
                             1, 8, [&](auto& writer) { return table.Archive(writer); }));

    Vector<u16> unhashed(heap);
    EXPECT_EQ(table.Unhash(keys.size(), unhashed).code(), Code::kData);
    for (u32 ordinal = 0; ordinal < keys.size(); ++ordinal) {
      ASSERT_TRUE(table.Unhash(ordinal, unhashed).ok());
      ASSERT_EQ(SymbolKey(unhashed.begin(), unhashed.end()), keys[ordinal]);
      for (SymbolKey asked : {keys[ordinal], random_key()}) {
        SymbolKey prefix = asked;
        while (!prefix.empty() && !key_set.contains(prefix)) prefix.pop_back();
        const bool whole = prefix == asked;
        const size_t expected = std::lower_bound(keys.begin(), keys.end(), prefix) - keys.begin();
        asked.push_back(0);
        const auto match = table.HashLongestMatch(asked);
        ASSERT_EQ(std::tuple(match.whole, match.ordinal, match.length),
                  std::tuple(whole, expected, prefix.size()));
      }
    }
  }
}

TEST_F(CompactTest, TheStoreGivesValuesForWholeKeysAndPrefixes) {
  CDSBase store(heap.heap());
  ASSERT_TRUE(Load(store, WriteCompactStore(words)).ok());
  EXPECT_EQ(std::tuple(store.GetNbrKeyEntries(), store.GetNbrValueEntries(), store.language()),
            std::tuple(5u, 4u, "ENU"));
  u32 ordinal = 0;
  for (const auto& [key, value] : words.entries) {
    EXPECT_EQ(Find(store, key, Lookup::kWholeKey), std::pair(value, u32(key.size())));
    Vector<u16> symbols(heap);
    Vector<char16_t> decoded(heap);
    ASSERT_TRUE(store.UnhashKey(ordinal++, symbols).ok() && store.DecodeKey(symbols, decoded).ok());
    EXPECT_EQ(std::u16string(decoded.begin(), decoded.end()), key);
  }
  EXPECT_EQ(Find(store, u"anx", Lookup::kWholeKey).second, 0u);
  EXPECT_EQ(Find(store, u"anx", Lookup::kLongestPrefix), std::pair(std::string("eI"), 1u));
  EXPECT_EQ(Find(store, u"xa", Lookup::kLongestPrefix).second, 0u);

  CDSHash keys_only(heap.heap());
  const Bytes archived = datakit::WriteBlockStream(
      CDSHash::kStreamType, 6, [&](auto& writer) { return store.Archive(writer); });
  ASSERT_TRUE(Load(keys_only, archived).ok());
  EXPECT_EQ(keys_only.GetNbrKeyEntries(), 5u);
  EXPECT_EQ(Load(keys_only, datakit::WriteArchive({})), DataError("Wrong Buffer Type"));
}

// Checksums are off, as they would be right in a hostile file.
TEST_F(CompactTest, DamagedAndUnfinishedStoresAreSurvived) {
  const Bytes whole = WriteCompactStore(words);
  for (size_t at = 0; at < whole.size(); ++at) {
    Bytes damaged = whole;
    damaged[at] ^= 1 << at % 8;
    CDSBase store(heap.heap());
    if (Load(store, damaged, {.check_checksums = false}).failed()) continue;
    for (const auto& entry : words.entries) Find(store, entry.first, Lookup::kLongestPrefix);
  }

  MemoryStream half(ByteSpan(whole).first(whole.size() / 2));
  BinBlockStreamReader reader(heap.heap());
  Owned<CDSBase> store;
  bool interrupted = false;
  ASSERT_TRUE(reader.Con(half).ok() &&
              CreateFromStreamInterruptible(reader, store, interrupted).ok());
  EXPECT_TRUE(interrupted && !store);
}

TEST_F(CompactTest, TranscriptionSpecsAreComparedAndTranscriptionsLogged) {
  const TranscriptionSpec engine{"ENU|GED", "1", "5.2"};
  const std::pair<TranscriptionSpec, std::string_view> cases[] = {
      {{"ged"}, ""},
      {{"ENU|FRF"}, "Invalid language"},
      {{}, "Invalid language"},
      {{"ENU", "2"}, "Invalid language version"},
      {{"ENU", "1", "5.3"}, "Invalid engine version"},
      {{"ENUGED"}, "languages must be 3 letter codes separated with a pipe symbol |"}};
  for (const auto& [dictionary, text] : cases) {
    EXPECT_EQ(tts_kx_qzi_TranscriptionSpecCheckCompatibility(engine, dictionary).text(), text);
  }

  struct Recorder : IObjectLogger {
    explicit Recorder(Heap heap) : IObjectLogger(heap), text(heap) {}
    bool IsEnabled(u32) const override { return true; }
    Status LogBinaryData(u32, ByteSpan) override { return kOk; }
    Status LogTextArgVar(u32, const char* format, std::va_list args) override {
      return text.AppendVFormat(format, args);
    }
    mrblstring text;
  } logger(heap);
  const Transcription found[] = {{1, "eI"}, {2, "x"}};
  ASSERT_TRUE(tts_kx_qzi_LogPhoneticTranscriptions(logger, 0, "a", found).ok());
  EXPECT_EQ(logger.text, "Found 2 transcriptions for 'a': eI <non-phonetic>");
}

}  // namespace
}  // namespace kx::ooc
