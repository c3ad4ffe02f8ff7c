/*
 * Opens prompt databases written in memory and checks what the opened object then offers: prompts
 * by name, voice fit, add-on registration and the place of recorded audio. The fixture supplies
 * the installation with its log, parameters and data, and Open turns a spec into a database for
 * ActivePromptDb to read. What an open depends on is installed before it, and the outcome is read
 * from the result code, the database's fields or the log. The last test calls the content-type
 * parser without a database.
 */
#include <gmock/gmock.h>

#include "interfaces/voice_addons.h"
#include "tests/fe/prompts/prompt_fixture.h"

namespace kx::test {
namespace {

using prompts::ActivePrompt;
using prompts::ActivePromptDb;
using prompts::Compatibility;
using prompts::PromptKind;
using prompts::UriKind;

using Database = PromptFixture;

TEST_F(Database, GivesItsPromptsByNameInGroupOrder) {
  ActivePromptDb db(services);
  // This name differs from HELLO in case alone. The lookup below ignores case and has to give the
  // earlier entry, index 0, not this one with its condition and its units from 7.
  ApdbPrompt second = TextPrompt("Hello", "hello again", 7);
  second.begin = ApdbCondition::kPunctuation;
  second.begin_punctuation = ',';
  ASSERT_OK(Open(db, FinchDatabase({{.prompts = {TextPrompt("welcome", "welcome home")}},
                                    {.prompts = {TextPrompt("HELLO", "hello there"), second}}})));
  EXPECT_TRUE(install.log.HasEvent(47020));
  EXPECT_EQ(db.groups.size(), 2u);

  ActivePrompt prompt;
  ASSERT_OK(db.Get("hello", &prompt));
  EXPECT_EQ(prompt.name, "HELLO");
  EXPECT_EQ(prompt.systemNorm, "hello there");
  EXPECT_EQ(prompt.entryIndex, 0u);
  ASSERT_EQ(prompt.wordCount, 2);
  // A word's first unit counts from the prompt's own units, not from the start of the pool: two
  // units of "welcome home" come before HELLO, yet its second word starts at 1, and unitIds[1] is
  // 2.
  EXPECT_EQ(prompt.Word(1).first_unit, 1);
  EXPECT_EQ(prompt.unitIds[prompt.Word(1).first_unit], 2u);
  EXPECT_EQ(db.Get("nothing", nullptr), ErrorCode(0x88e02014));
}

TEST_F(Database, RefusesOtherFormats) {
  install.log.SetLevel(kLogNotice);
  struct Case {
    std::string format;
    std::vector<std::pair<std::string, std::string>> attributes;
    const char* line;
  };
  // An empty format is reported as 7.0.0. The last row gets the same code for a UnitIDSize of 2;
  // its null line means that no log text is checked.
  for (const Case& c : std::vector<Case>{
           {"", {{"Lng", "eng"}}, "APDB Format: 7.0.0 not supported"},
           {"7.2.0", {}, "APDB Format: 7.2.0 not implemented"},
           {"7.1.0", {{"UnitIDSize", "2"}}, nullptr},
       }) {
    install.log.Clear();
    ActivePromptDb db(services);
    ApdbSpec spec{.format = c.format, .attributes = c.attributes};
    EXPECT_EQ(Open(db, spec), ErrorCode(0x88e02001)) << c.format;
    if (c.line != nullptr) {
      EXPECT_TRUE(install.log.HasLine(c.line)) << c.line;
    }
  }
}

TEST_F(Database, RefusesDamagedChunks) {
  ApdbSpec spec = FinchDatabase({});
  // Two bytes follow the four-byte count, too few for nine entries. This fails the whole open,
  // whereas a damaged prompt is merely left out, as the next test shows.
  spec.extra_chunks.push_back({"APPR", {9, 0, 0, 0, 1, 2}});  // nine entries announced
  ActivePromptDb db(services);
  EXPECT_EQ(Open(db, spec), ErrorCode(0x88e02009));

  ActivePromptDb without_type(services);
  spec = FinchDatabase({{.prompts = {TextPrompt("a", "a")}}});
  // The alias needs a group with telephone among its types. The default type * does not count as
  // one, so the open fails and the event names the alias.
  spec.tn_aliases = {{"phone", "telephone"}};
  EXPECT_EQ(Open(without_type, spec), ErrorCode(0x88e02004));
  EXPECT_EQ(install.log.FindEvent(47017)->Value("alias"), "phone");
}

// A prompt whose entry points outside the pools, or that has no orthography to write into the
// text, is refused as the database is read; the others stay.
TEST_F(Database, RefusesDamagedPrompts) {
  install.log.SetLevel(kLogNotice);
  // The entry's bytes from an offset on, little-endian.
  const auto damaged = [](size_t offset, std::vector<std::uint8_t> bytes,
                          ApdbPrompt prompt = TextPrompt("bad", "ring the bell")) {
    // The prompt arrives by value, so a row damages its own copy. Low byte first, {0xf0, 0xff, 0,
    // 0} is 65520 and {0xff, 0xff} is 65535, far beyond these small pools.
    prompt.entry_bytes[offset] = std::move(bytes);
    return prompt;
  };
  ApdbPrompt phonemes_only = TextPrompt("bad", "ring the bell");
  phonemes_only.system_norm = "%\xc3\x84r";
  ApdbPrompt no_system = TextPrompt("bad", "ring the bell");
  no_system.system_norm.reset();
  ApdbPrompt more_units = TextPrompt("bad", "ring the bell");
  // The third word begins at the prompt's unit 2 and now takes two. When a row below moves the
  // prompt's start to 2, the word needs units 4 and 5, but bad and good together have five, 0 to
  // 4. Its start fits and its end does not.
  more_units.words[2].unit_ids = {3, 4};
  const struct {
    const char* damage;
    ApdbPrompt prompt;
    bool recorded = false;
  } cases[] = {
      {"name outside the pool", damaged(0, {0xf0, 0xff, 0, 0})},
      {"user text outside the pool", damaged(8, {0xf0, 0xff})},
      {"system text outside the pool", damaged(10, {0xf0, 0xff})},
      {"spoken text outside the pool", damaged(16, {0xf0, 0xff})},
      {"words beyond the pool", damaged(18, {0xff, 0xff})},
      {"first word beyond the pool", damaged(20, {9, 0, 0, 0})},
      {"units beyond the pool", damaged(12, {4, 0, 0, 0})},
      {"a word's units beyond the pool", damaged(12, {2, 0, 0, 0}, more_units)},
      {"empty orthography", TextPrompt("bad", "")},
      {"only phonemes", phonemes_only},
      {"no system text", no_system},
      {"recorded, no system text", no_system, true},
  };
  for (const auto& [damage, prompt, recorded] : cases) {
    SCOPED_TRACE(damage);
    // The refusal line reads the same for each row, so one left over from the previous row would
    // pass for this one's.
    install.log.Clear();
    ActivePromptDb db(services);
    ASSERT_OK(Open(
        db,
        FinchDatabase({{.recorded = recorded, .prompts = {prompt, TextPrompt("good", "hello")}}}),
        prompts::kPromptContentType, "shop.apdb"));
    EXPECT_EQ(db.Get("bad", nullptr), ErrorCode(0x88e02014));
    EXPECT_OK(db.Get("good", nullptr));
    EXPECT_TRUE(install.log.HasLine("(entry 0 of group 0) refused: damaged"));
  }
  // A recorded prompt needs no words or units of its own.
  ActivePromptDb recorded(services);
  // The word count of 65535 that refuses a text prompt above passes here. System text is still
  // required of a recorded prompt, as the last row shows.
  ASSERT_OK(Open(recorded,
                 FinchDatabase({{.recorded = true, .prompts = {damaged(18, {0xff, 0xff})}}}),
                 prompts::kPromptContentType, "shop.apdb"));
  EXPECT_OK(recorded.Get("bad", nullptr));
}

TEST_F(Database, AnAliasExtendsTheFirstGroupOfItsType) {
  ApdbSpec spec =
      FinchDatabase({{.tn_type = "date", .prompts = {TextPrompt("a", "a")}},
                     {.recorded = true, .tn_type = "date|time", .prompts = {TextPrompt("b", "b")}},
                     {.prompts = {TextPrompt("c", "c")}}});
  // Both of the first two groups have the type date. The first takes the alias day, and the second
  // keeps date|time.
  spec.tn_aliases = {{"day", "date"}};
  ActivePromptDb db(services);
  ASSERT_OK(Open(db, spec, std::string(prompts::kPromptContentType) + ";uriprefix=rec/"));
  EXPECT_EQ(db.groups[0].tn_types, "date|day");
  EXPECT_EQ(db.groups[1].tn_types, "date|time");
  EXPECT_EQ(db.groups[2].tn_types, "*");
  mrblstring types(install.rsrc().heap);
  ASSERT_OK(db.GetTNTypes(types));
  // The lists are joined in group order with a bar after each, and repeats stay: date occurs
  // twice.
  EXPECT_EQ(types, "date|day|date|time|*|");
}

TEST_F(Database, FitsOnlyTheVoiceItWasMadeFor) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> attributes;
    std::string reduction;  // of the voice
    bool fits;
  };
  // Language and voice compare without regard to case. UnitIDType dev fits a reduction that begins
  // with dev, so devfull and devred pass and full does not.
  for (const Case& c : std::vector<Case>{
           {{{"Lng", "ENG"}, {"Voice", "Finch"}}, "", true},
           {{{"Lng", "deu"}, {"Voice", "finch"}}, "", false},
           {{{"Lng", "eng"}, {"Voice", "wren"}}, "", false},
           {{{"Lng", "eng"}, {"Voice", "finch"}, {"UnitIDType", "DEV"}}, "devfull", true},
           {{{"Lng", "eng"}, {"Voice", "finch"}, {"UnitIDType", "dev"}}, "devred", true},
           {{{"Lng", "eng"}, {"Voice", "finch"}, {"UnitIDType", "dev"}}, "full", false},
           {{{"Lng", "eng"}, {"Voice", "finch"}, {"Reduction", "small"}}, "small", true},
           {{{"Lng", "eng"}, {"Voice", "finch"}, {"RawDataVersion", "3"}}, "", false},
           // An add-on of the voice fits whatever its language.
           {{{"Lng", "deu"}, {"Voice", "finch"}, {"AddonName", "extra"}}, "", true},
       }) {
    // Set for the rows with an empty reduction too, or the value of the row before would carry
    // over.
    ASSERT_OK(install.params().ParamSetStr("reduction", c.reduction));
    ActivePromptDb db(services);
    // A mismatch is no error of the open: it succeeds, the check then sets compat, and the types
    // can still be read.
    ASSERT_OK(Open(db, {.attributes = c.attributes}));
    db.hlp_CheckBECompatibility();
    EXPECT_EQ(db.compat, c.fits ? Compatibility::kFits : Compatibility::kMismatch)
        << c.attributes.back().first << "=" << c.attributes.back().second;
    mrblstring types(install.rsrc().heap);
    ASSERT_OK(db.GetTNTypes(types));
  }
  EXPECT_TRUE(install.log.HasEvent(47002));
}

// A second database of one add-on registers nothing, and so takes nothing away when it closes.
TEST_F(Database, AnAddonIsRegisteredOnceAndUnregisteredByItsOwner) {
  const ApdbSpec spec{.attributes = {{"Voice", "Finch"}, {"AddonName", "extra"}}};
  const auto list = [&] { return std::string(install.params().TextOr("voiceaddons.finch")); };
  auto first = std::make_unique<ActivePromptDb>(services);
  ASSERT_OK(Open(*first, spec));
  EXPECT_EQ(list(), "extra;");
  {
    // extra is in the list already, so this database logs the event and does not own the entry;
    // its Close leaves the list as it was.
    ActivePromptDb second(services);
    ASSERT_OK(Open(second, spec));
    EXPECT_TRUE(install.log.HasEvent(47021));
    EXPECT_OK(second.Close());
  }
  EXPECT_EQ(list(), "extra;");
  // Both parameters change while the database is open and still reach its fields. A usage of 3
  // counts as true.
  ASSERT_OK(install.params().ParamSetUInt("voiceaddonoffset.extra", 5000));
  ASSERT_OK(install.params().ParamSetUInt("voiceaddonusage.extra", 3));
  EXPECT_EQ(first->addonOffset, 5000u);
  EXPECT_TRUE(first->addonUsage);
  EXPECT_OK(first->Close());
  EXPECT_EQ(list(), "");
}

TEST_F(Database, FindsTheAudioOfItsRecordedPrompts) {
  const ApdbSpec spec = [] {
    ApdbSpec spec = FinchDatabase({{.recorded = true, .prompts = {TextPrompt("bye", "bye")}}});
    spec.attributes.push_back({"URISuffix", ".wav"});
    return spec;
  }();
  {
    ActivePromptDb db(services);
    // The parameters of the content type win over the database's attributes: .au replaces the .wav
    // of URISuffix.
    ASSERT_OK(Open(db, spec,
                   std::string(prompts::kPromptContentType) + ";uriprefix=a/;urisuffix=.au",
                   "apdb/rp/shop"));
    EXPECT_EQ(db.uriKind, UriKind::kLocation);
    EXPECT_EQ(db.uriPrefix, "a/");
    EXPECT_EQ(db.uriSuffix, ".au");
  }
  install.AddData("apdb/cs/finch/shop/f22", "speech");
  // A rate of 22050 selects the f22 at the end of the path. Rate and data must be in place before
  // the open, which settles where the audio is.
  ASSERT_OK(install.params().ParamSetUInt("frequencyhz", 22050));
  {
    ActivePromptDb db(services);
    ASSERT_OK(Open(db, spec));
    EXPECT_EQ(db.uriKind, UriKind::kSpeechBase);
    EXPECT_EQ(db.uriPrefix, "x-kalimorix-speechbase://apdb/cs/finch/shop/f22");
  }
  // A database under "rp" has its speech base in the same place under "cs".
  install.AddData("apdb/cs/lobby/f22", "speech");
  {
    ActivePromptDb db(services);
    ASSERT_OK(Open(db, spec, prompts::kPromptContentType, "apdb/rp/lobby"));
    EXPECT_EQ(db.uriPrefix, "x-kalimorix-speechbase://apdb/cs/lobby/f22");
  }
  // No speech data is installed for 8000 Hz, so the open falls back to the name it was given. The
  // last database has no name either and is refused.
  ASSERT_OK(install.params().ParamSetUInt("frequencyhz", 8000));
  {
    ActivePromptDb db(services);
    ASSERT_OK(Open(db, spec, prompts::kPromptContentType, "/prompts/shop.apdb"));
    EXPECT_EQ(db.uriKind, UriKind::kLocation);
    EXPECT_EQ(db.uri, "/prompts/shop.apdb");
  }
  ActivePromptDb nowhere(services);
  EXPECT_EQ(Open(nowhere, spec), ErrorCode(0x88e02014));
  EXPECT_TRUE(install.log.HasEvent(47018));
}

// The trace of an open lists the first text and recorded groups in the order they are matched in.
TEST_F(Database, TracesItsPromptsInMatchingOrder) {
  install.log.SetLevel(kLogCalls);
  // C, recorded and three words long, is listed first although its group stands second. D has a
  // text as short as B's but comes after it, because its group is a later one of the same kind.
  ApdbPrompt short_text = TextPrompt("A", "a b");
  short_text.begin = ApdbCondition::kPunctuation;
  short_text.begin_punctuation = ',';
  const ApdbSpec spec = FinchDatabase({{.prompts = {short_text, TextPrompt("B", "x")}},
                                       {.recorded = true, .prompts = {TextPrompt("C", "a b c")}},
                                       {.prompts = {TextPrompt("D", "d")}}});
  ActivePromptDb db(services);
  const std::string type = std::string(prompts::kPromptContentType) + ";uriprefix=r/";
  ASSERT_OK(Open(db, spec, type));
  std::vector<std::string> names;
  std::vector<std::string> types;
  for (const LoggedEvent& trace : install.log.traces) {
    if (trace.id == 204) names.push_back(trace.Value("NAME") + trace.Value("BBC"));
    // Records of this id without a content type are passed over; the one left must show the type
    // with its parameter.
    if (trace.id == 203 && !trace.Value("CONTENTTYPE").empty())
      types.push_back(trace.Value("CONTENTTYPE"));
  }
  EXPECT_THAT(types, testing::ElementsAre(type));  // as the database was opened
  EXPECT_THAT(names, testing::ElementsAre("C[*]", "A[,]", "B[*]", "D[*]"));
}

TEST(ContentTypeParameters, AreFoundBehindSemicolons) {
  TestHeap heap;
  mrblstring value(heap);
  // Other parameters are skipped, and the last of two equal keys wins.
  EXPECT_OK(prompts::hlp_GetMimeParam("a/b;x=1;key=one;key=two", "key", value));
  EXPECT_EQ(value, "two");
  EXPECT_OK(prompts::hlp_GetMimeParam("a/b;key=", "key", value));
  EXPECT_EQ(value, "");
  // The key has to match the whole name, so keys is not key. A missing parameter and an empty
  // content type have different codes.
  EXPECT_EQ(prompts::hlp_GetMimeParam("a/b;keys=1", "key", value), ErrorCode(0x88e02014));
  EXPECT_EQ(prompts::hlp_GetMimeParam("a/b", "key", value), ErrorCode(0x88e02014));
  EXPECT_EQ(prompts::hlp_GetMimeParam("", "key", value), ErrorCode(0x88e02007));
}

}  // namespace
}  // namespace kx::test
