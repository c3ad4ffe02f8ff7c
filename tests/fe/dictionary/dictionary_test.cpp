/*
 * Builds dictionary files in memory with DictionaryWriter, installs them in a TestInstall and
 * compares what is read back with what was written. The Dictionaries tests go through the view and
 * the IFeDctLkp service of a TestDictionaries, so data and parameters must be in place before it
 * is constructed or before ObjReopen is called. The DctRom tests drive the reader of a single file
 * directly: open_DctRom, then init_DctRom for one sub-dictionary, then look-ups whose entries are
 * fetched from the reader. Random data come from fixed seeds, so a failing run can be repeated.
 */
#include <gmock/gmock.h>

#include <random>

#include "common/datafiles/part_file.h"
#include "common/dctrom/dct_rom.h"
#include "tests/support/dictionary/test_dictionaries.h"
#include "tests/support/sentence/test_sentence.h"

namespace kx::test {
namespace {

using datakit::DictionaryWriter;
using testing::ElementsAre;
using Texts = std::vector<std::string>;

// Copies the texts into strings of their own, so the result outlives the next look-up into the
// same entries.
Texts TextsOf(const DctEntries& entries) {
  Texts texts;
  for (const DctEntry entry : entries) texts.emplace_back(entry.text);
  return texts;
}

// Few different bytes, so that texts share their beginnings and keys recur.
std::string RandomText(std::mt19937& random, std::string_view bytes, size_t max_length) {
  // Lengths run from 1 to max_length, which must not be 0 because it is the divisor.
  std::string text(1 + random() % max_length, ' ');
  for (char& byte : text) byte = bytes[random() % bytes.size()];
  return text;
}

std::string RandomKey(std::mt19937& random) {
  // The explicit length 5 keeps the zero byte in the alphabet instead of ending it there. About
  // one key in twenty may reach 255 bytes, the others stop at 4 and therefore often repeat.
  return RandomText(random, {"aA\0\x82\xff", 5}, random() % 20 == 0 ? 255 : 4);
}

struct RandomDictionary {
  RandomDictionary(std::mt19937& random, datakit::SubDictionaryWriter& writer) {
    for (int i = 0; i < 600; ++i) {
      // Dropping the first byte with substr(1) allows empty values, so ordinary ones have 0 to 5
      // bytes; the 12 entries whose index divides by 50 may have up to 699. A multimap keeps equal
      // keys in the order of insertion, the same order in which the writer receives them.
      const auto added = model.emplace(
          RandomKey(random), RandomText(random, "x\t\xfe", i % 50 == 0 ? 700 : 6).substr(1));
      writer.Add(added->first, added->second);
    }
  }
  Texts At(const std::string& key) const {
    Texts texts;
    for (auto [at, end] = model.equal_range(key); at != end; ++at) texts.push_back(at->second);
    return texts;
  }

  std::multimap<std::string, std::string> model;
};

TEST(Dictionaries, RandomDataAgreeWithAMultimapInEverySource) {
  std::mt19937 random(10);
  DictionaryWriter language, voice, system, lid;
  // For each source, `whole` is the sub-dictionary with the plain name, and `first` and `second`
  // are numbered parts of it. The language leaves out part 1 to show that a gap does not end the
  // search, and "E1" shows that the case of a name does not matter. Names in the common data end
  // in "C", which the caller does not pass.
  const struct {
    const char* name;
    DctSource source;
    RandomDictionary whole, first, second;
  } sources[] = {
      {"d",
       DctSource::kLanguage,
       {random, language["d"]},
       {random, language["d0"]},
       {random, language["d2"]}},
      {"e",
       DctSource(65535),
       {random, language["e"]},
       {random, language["e0"]},
       {random, language["E1"]}},
      {"d", DctSource::kVoice, {random, voice["d"]}, {random, voice["d0"]}, {random, voice["d1"]}},
      {"d",
       DctSource::kCommon,
       {random, system["dC"]},
       {random, system["d0C"]},
       {random, system["d1C"]}},
      {"merwfrq",
       DctSource::kCommon,
       {random, lid["merwfrqC"]},
       {random, lid["merwfrq0C"]},
       {random, lid["merwfrq1C"]}},
  };
  TestInstall install;
  // The voice must be set before the dictionaries are opened. Its data lie under the lower-case
  // form of the name given here.
  ASSERT_OK(install.params().ParamSetStr("voice", "Ann"));
  install.AddData("voicedct/enu/ann", voice.Finish());
  install.AddData("sysdct", system.Finish());
  install.AddData("lid", lid.Finish());
  const TestDictionaries dictionaries(install, language);
  const Dictionaries& view = dictionaries.view();

  for (const auto& s : sources) {
    // Neither of these can be in a model, whose keys have 1 to 255 bytes. An absent key is still a
    // successful look-up, with no entries.
    Texts keys{"", std::string(256, 'a')};
    for (const auto& [key, entry] : s.whole.model)
      keys.insert(keys.end(), {key, RandomKey(random)});
    for (const std::string& key : keys) {
      DctEntries entries;
      ASSERT_OK(view.Lookup(s.name, key, entries, s.source));
      ASSERT_EQ(TextsOf(entries), s.whole.At(key));
      // Parts are alternatives and are not merged: a key in both parts yields the entries of the
      // first alone, and the second is asked only when the first lacks the key.
      const Texts in_parts = s.first.At(key).empty() ? s.second.At(key) : s.first.At(key);
      // The 3 is the number of parts, so numbers 0 to 2 are tried; with a smaller count "d2" would
      // not be reached.
      ASSERT_OK(view.PartLookup(s.name, key, 3, entries, s.source));
      ASSERT_EQ(TextsOf(entries), in_parts);
      // With no parts to search, the entries left by the call before must be cleared.
      ASSERT_OK(view.PartLookup(s.name, key, 0, entries, s.source));
      ASSERT_TRUE(entries.empty());
      if (s.source != DctSource::kLanguage) continue;
      ASSERT_OK(view.PartLookupAddon(s.name, key, 3, entries));
      ASSERT_EQ(TextsOf(entries), in_parts);
    }
  }
  EXPECT_TRUE(view.Exists("merwfrq"));
  EXPECT_FALSE(view.Exists("f"));
  EXPECT_TRUE(view.ExistsForLid("merwfrq", DctSource::kCommon));
  EXPECT_FALSE(view.ExistsForLid("merwfrq", DctSource::kLanguage));
  // Absent keys and gaps between the parts are ordinary results and must leave no event in the
  // log.
  EXPECT_TRUE(install.log.events.empty());
}

TEST(Dictionaries, EntriesAreCopiesThatCostNoAllocationAndMayBeTheNextKey) {
  DictionaryWriter language;
  // The fields are stored joined as "next/N", so Field(1) is "N" and the value is "next", which is
  // the key looked up in "b" below.
  language["a"].SetSeparator('/').AddFields("key", {"next", "N"});
  language["b"].Add("first", std::string(900, 'x')).Add("next", "found");
  language["femwtn"].AddFields("new", {"2"}).AddFields("new", {"3"}).AddFields("US", {"4"});
  TestInstall install;
  const TestDictionaries dictionaries(install, language);
  const Dictionaries& view = dictionaries.view();

  DctLkpResult result;
  ASSERT_OK(dictionaries.service().Call(&IFeDctLkp::LookupUtf, "a", "key", result));
  // Spoils the caller's result on purpose. If it shared memory with the dictionary, the look-up of
  // "key" below would no longer give "next" as the key for "b".
  result.entries[0][0] = '\0';
  DctEntries entries;
  const size_t allocations = install.heap.allocations();
  ASSERT_OK(view.Lookup("a", "key", entries));
  EXPECT_EQ(install.heap.allocations(), allocations);
  EXPECT_EQ(entries[0].Field(1), "N");
  // The key points into the very entries that the call refills, so it has to be used up before
  // they are overwritten.
  ASSERT_OK(view.Lookup("b", entries.value(), entries));
  EXPECT_EQ(entries.value(), "found");

  // "New" reaches the entries stored in lower case, while "US" below reaches the one stored in
  // capitals.
  ASSERT_OK(view.LookupMultiword("femwtn", "New", "normal", entries));
  EXPECT_THAT(TextsOf(entries), ElementsAre("2", "3"));
  ASSERT_OK(view.LookupMultiword("femwtn", "US", "normal", entries));
  EXPECT_THAT(TextsOf(entries), ElementsAre("4"));
  // A sub-dictionary that the asked source does not have is an error, unlike a key that is absent
  // from an existing one.
  EXPECT_EQ(view.Lookup("a", "key", entries, DctSource::kCommon), 0x89802007);
}

// Random words share less than those of a language, so a real dictionary of this size is smaller.
TEST(Dictionaries, AFullLexiconTakesUnderThreeMegabytes) {
  std::mt19937 random(130);
  DictionaryWriter language;
  datakit::SubDictionaryWriter& lexicon = language["g2p"];
  std::string word(8, ' ');
  for (int i = 0; i < 130'000; ++i) {
    for (char& letter : word) letter = char('a' + random() % 26);
    // The fifth letter is left out: "abcdefgh" gets the fields "'abcd-fgh", "N" and an empty one.
    lexicon.Add(word, "'" + word.substr(0, 4) + "-" + word.substr(5) + "\tN\t");
  }
  TestInstall install;
  const TestDictionaries dictionaries(install, language);
  DctEntries entries;
  // After the loop `word` still holds the last word added, so this key is sure to exist.
  ASSERT_OK(dictionaries.view().Lookup("g2p", word, entries));
  EXPECT_EQ(entries[0].Field(1), "N");
  EXPECT_LT(install.heap.peak_bytes(), 3'000'000u);
  EXPECT_LT(language.Finish().size(), 3'000'000u);
}

TEST(Dictionaries, CanonicalFormsKeepTheCharacterCount) {
  DictionaryWriter language;
  language.CanonicalMap("normal", {{U'’', U'\''}, {U'X', 0xd800}})
      .CanonicalMap("tr", {{U'I', U'ı'}});
  TestInstall install;
  const TestDictionaries dictionaries(install, language);
  for (const auto& [map, expected] :
       {std::pair("unknown", "éi'X\xff😀ж"), std::pair("tr", "éı’x\xff😀ж")}) {
    mrblstring text(install.heap);
    ASSERT_OK(text.Assign("ÉI’X\xff😀Ж"));
    ASSERT_OK(dictionaries.view().MakeCanonicalWord(map, text));
    EXPECT_EQ(text.view(), expected);
  }
}

TEST(Dictionaries, VersionsBefore525AreOld) {
  // Components compare as numbers, so 5.10.0 is newer than 5.2.5. 1.0.0 is not reported as old
  // although its number is lower. A missing or non-numeric component gives an error and event
  // 41006, and `old` stays false.
  const std::tuple<const char*, u32, bool> cases[] = {
      {"5.2.4", 0, true},          {"4.9.9", 0, true},  {"5.2.5", 0, false},
      {"5.10.0", 0, false},        {"1.0.0", 0, false}, {"5.2", 0x89802000, false},
      {"5.2.x", 0x89802000, false}};
  for (const auto& [version, code, expected] : cases) {
    TestInstall install;
    const TestDictionaries dictionaries(install,
                                        DictionaryWriter().Setting("versioninfo", version));
    bool old = false;
    EXPECT_EQ(dictionaries.view().HasOldData(old), code);
    EXPECT_EQ(old, expected) << version;
    EXPECT_EQ(install.log.HasEvent(41006), code != 0);
  }
}

TEST(Dictionaries, TokensAreRunsThatEndAtRegionMarkers) {
  TestInstall install;
  const TestDictionaries dictionaries(install, {});
  const TestLingdb db(install.rsrc());
  // The text starts at position 100, so 120 is byte 20, the "c": the Ü, the § and the « take two
  // bytes each. MARKER_SET_TN there splits "abcd", whereas the word marker at 119, before the "b",
  // splits nothing. The underscore joins the blank before it, and the invalid last byte counts as
  // a letter.
  const Sentence sentence = db.Write({.text = "Über50%... _§ «abcd\xff",
                                      .markers = {{.type = MARKER_SYNC, .cur_pos = 100},
                                                  {.type = MARKER_WORD, .cur_pos = 119},
                                                  {.type = MARKER_SET_TN, .cur_pos = 120}}});
  ASSERT_OK(dictionaries.view().Tokenize(db.handle(), sentence.Markers()));
  EXPECT_THAT(DescribeTokens(sentence),
              ElementsAre("ALPHA[Über]", "DIGIT[50]", "PUNCT[%]", "PUNCT[...]", "WSPACE[ _]",
                          "ALPHA[§]", "WSPACE[ ]", "PUNCT[«]", "ALPHA[ab]", "ALPHA[cd\xff]"));
}

TEST(Dictionaries, ReopeningFollowsLanguageAndConfiguration) {
  TestInstall install;
  install.AddData(
      "dct/dun/big",
      DictionaryWriter().Setting("punctuation", "¡.").DataBlock("xlit", {1, 2}).Finish());
  const TestDictionaries dictionaries(install, {});
  const Dictionaries& view = dictionaries.view();
  ByteSpan block;
  EXPECT_TRUE(view.IsPunctuation(",x"));
  EXPECT_FALSE(view.IsPunctuation(""));
  // A block that the data lack and an empty block name give different codes.
  EXPECT_EQ(view.GetDataBlock("xlit", block), 0x89802014);
  EXPECT_EQ(view.GetDataBlock("", block), 0x89802007);

  ASSERT_OK(install.params().ParamSetStr("langcode", "DUN"));
  // There are no data for the new language under the default configuration, so reopening fails and
  // logs two events. Once "fecfg" names the configuration, the same service opens "dct/dun/big",
  // and the view obtained earlier shows the new data.
  EXPECT_TRUE(dictionaries.service().Call(&IFeDctLkp::ObjReopen).failed());
  EXPECT_THAT(install.log.EventIds(), ElementsAre(41001, 41002));
  ASSERT_OK(install.params().ParamSetStr("fecfg", "big"));
  ASSERT_OK(dictionaries.service().Call(&IFeDctLkp::ObjReopen));
  // The configured punctuation replaces the default set, so the comma no longer counts. Just the
  // beginning of the text is tested, and the x behind it does not matter.
  EXPECT_FALSE(view.IsPunctuation(",x"));
  EXPECT_TRUE(view.IsPunctuation("¡x"));
  ASSERT_OK(view.GetDataBlock("XLIT", block));
  EXPECT_EQ(AsText(block), "\1\2");
}

TEST(Dictionaries, RefusedMemoryIsNeverTakenForAnAbsentKey) {
  TestInstall install;
  install.AddData("sysdct", [] {
    DictionaryWriter system;
    system["xC"].Add("key", "value");
    return system.Finish();
  }());
  const TestDictionaries dictionaries(install, DictionaryWriter().Setting("punctuation", "."));
  install.heap.FailEachAllocation([&] {
    // The service is opened inside the body, so that refusals also strike while it loads.
    OwnedObject<IFeDctLkp> service;
    KX_TRY(service.Open(dictionaries.service().table(), kNullHandle, install.rsrc()));
    DctLkpResult result{.count = 1};
    KX_TRY(service.Call(&IFeDctLkp::LookupUtf, "x", "key", result));
    // Reached only when the look-up reports success. A refused allocation passed off as an absent
    // key would show up here as a count of 0.
    EXPECT_EQ(result.count, 1);
    return kOk;
  });
}

TEST(DctRom, FindsFoldedKeysAndRefusesOrSurvivesEveryDamagedByte) {
  DictionaryWriter writer;
  for (int i = 0; i < 20; ++i) writer["xtscfg"].Add("xts_" + std::to_string(i), "on");
  const datakit::Bytes good = writer.Finish();
  TestInstall install;
  std::set<u32> outcomes;
  // The round after the last byte leaves the file undamaged, and it is the one round that goes on
  // to the exact checks below the `continue`.
  for (size_t at = 0; at <= good.size(); ++at) {
    datakit::Bytes file = good;
    if (at < file.size()) file[at] ^= 0xff;
    const std::string name = "d" + std::to_string(at);
    install.AddData(name, file);
    DctRom rom(install.rsrc());
    ErrorCode code = rom.open_DctRom(name);
    if (code.ok()) code = rom.init_DctRom("XTSCFG");
    outcomes.insert(code.ok() ? rom.DctLookup("XTS_9", DctRom::Case::kFolded) : code.value());
    if (at < file.size()) continue;
    EXPECT_EQ(rom.entry(), "on");
    EXPECT_EQ(rom.GetMaxOutLen(), 2);
    // Without folding, the capitals do not match the stored "xts_9", and the answer is 20.
    EXPECT_EQ(rom.DctLookup("XTS_9"), 20u);
  }
  // Damage may lead to further outcomes as well; these five must each have occurred at least once.
  EXPECT_THAT(outcomes, testing::IsSupersetOf({0u, 10u, 20u, 0x89802014u, 0x89802019u}));
}

// A sub-dictionary and a data block too large to be read whole when the data are not mapped.
struct LargeDictionary {
  LargeDictionary() {
    std::mt19937 random(7);
    DictionaryWriter writer;
    for (int i = 0; i < 6000; ++i) {
      keys.push_back("w" + std::to_string(random()));
      writer["g2p"].Add(keys.back(), RandomText(random, "ab\t", 30).substr(1));
    }
    datakit::Bytes block(3 * PartFile::kMinPagedSize);
    // The pattern repeats after 1280 bytes (1280 * 7 / 5 = 1792 = 7 * 256), not after a power of
    // two, so a page put in the wrong place would change the block.
    for (size_t i = 0; i < block.size(); ++i) block[i] = u8(i * 7 / 5);
    file = writer.DataBlock("table", block).Finish();
  }

  std::vector<std::string> keys;
  datakit::Bytes file;
};

// Every 25th key, keys between them and beyond both ends, and the data block, each with its result.
Texts LookUpAll(const LargeDictionary& dictionary, const datakit::Bytes& file, bool mapped) {
  TestInstall install;
  install.offers_mapping = mapped;
  install.AddData("d", file);
  DctRom rom(install.rsrc());
  ErrorCode code = rom.open_DctRom("d");
  if (code.ok()) code = rom.init_DctRom("G2P");
  // A failed start is a result too, so that damaged files can be compared between the two ways of
  // reading.
  if (code.failed()) return {"init failed"};
  Texts results;
  std::vector<std::string> probes{"", "a", "w", "w~", "x"};
  for (size_t i = 0; i < dictionary.keys.size(); i += 25) {
    probes.push_back(dictionary.keys[i]);
    probes.push_back(dictionary.keys[i] + "0");
  }
  for (const std::string& key : probes) {
    std::string result = std::to_string(rom.DctLookup(key));
    for (const char* entry : rom.entries()) result += std::string("|") + entry;
    results.push_back(result);
  }
  ByteSpan block;
  code = rom.GetDataBlock("table", block);
  results.push_back(code.ok() ? std::string(AsText(block)) : "no block");
  return results;
}

TEST(DctRom, ALargePartReadInPagesAnswersAsOneMappedWholeSoundOrDamaged) {
  const LargeDictionary dictionary;
  const datakit::Bytes& good = dictionary.file;
  const Texts sound = LookUpAll(dictionary, good, true);
  EXPECT_EQ(LookUpAll(dictionary, good, false), sound);
  // Every 25th of 6000 keys makes 240, and those are the probes that may be found. The block's
  // text does not count, as it begins with the byte 0 and not with the digit.
  EXPECT_EQ(std::count_if(sound.begin(), sound.end(), [](auto& r) { return r[0] == '0'; }), 240);
  EXPECT_EQ(sound.back().size(), 3 * PartFile::kMinPagedSize);

  // The sub-dictionary's size word, header and block index, then bytes throughout the file.
  const std::string_view text = AsText(good);
  std::vector<size_t> damaged;
  for (size_t at = text.find("DCT1") - 4; damaged.size() < 64; ++at) damaged.push_back(at);
  for (size_t at = 0; at < good.size(); at += 997) damaged.push_back(at);
  for (const size_t at : damaged) {
    datakit::Bytes file = good;
    file[at] ^= 0x5a;
    // No particular answer is demanded of a damaged file, just the same one whether it is mapped
    // or read in pages.
    EXPECT_EQ(LookUpAll(dictionary, file, false), LookUpAll(dictionary, file, true)) << at;
  }
}

TEST(DctRom, ALargePartIsReadWhereLookUpsReachAndFailsCleanlyWhenItCannotBe) {
  const LargeDictionary dictionary;
  TestInstall install;
  install.AddData("d", dictionary.file);
  const ResourceBundle& rsrc = install.rsrc();
  install.heap.FailEachAllocation([&] {
    DctRom rom(rsrc);
    KX_TRY(rom.open_DctRom("d"));
    KX_TRY(rom.init_DctRom("g2p"));
    // The key exists, so any other answer must come from a refused allocation, and the reader has
    // to name that as the reason.
    if (rom.DctLookup(dictionary.keys[0]) != DctRom::kFound) return rom.unreadable_reason();
    return kOk;
  });

  DctRom rom(rsrc);
  ASSERT_OK(rom.open_DctRom("d"));
  ASSERT_OK(rom.init_DctRom("g2p"));
  // The smallest and the greatest key stand at opposite ends of the order, so finding one does not
  // load what the other needs.
  const std::string& near = *std::min_element(dictionary.keys.begin(), dictionary.keys.end());
  const std::string& far = *std::max_element(dictionary.keys.begin(), dictionary.keys.end());
  EXPECT_EQ(rom.DctLookup(near), DctRom::kFound);
  install.fail_reads = true;
  // What the first look-up read is kept, so the same key is still found while reads fail. The far
  // key needs a new read and gets kUnreadable, not "absent".
  EXPECT_EQ(rom.DctLookup(near), DctRom::kFound);
  EXPECT_EQ(rom.DctLookup(far), DctRom::kUnreadable);
  EXPECT_EQ(rom.unreadable_reason(), 0x89802004);
  ByteSpan block;
  EXPECT_TRUE(rom.GetDataBlock("table", block).failed());
  install.fail_reads = false;
  // The failure is not remembered: the same reader finds the key as soon as reads succeed again.
  EXPECT_EQ(rom.DctLookup(far), DctRom::kFound);
  ASSERT_OK(rom.GetDataBlock("table", block));
  EXPECT_EQ(block.size(), 3 * PartFile::kMinPagedSize);
}

}  // namespace
}  // namespace kx::test
