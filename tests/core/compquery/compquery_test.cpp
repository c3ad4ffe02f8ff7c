// The lists of what is installed, the search for a voice, and the language information.
#include "core/compquery/compquery.h"

#include <gmock/gmock.h>

#include <random>

#include "core/compquery/voice_facts.h"
#include "datakit/dictionary_writer.h"
#include "datakit/riff_writer.h"
#include "tests/support/test_install.h"

namespace kx::test {
namespace {

using Facts = std::map<std::string, std::string>;

// Each test starts with the component registered and one query object opened on an installation of
// its own. The query is a member and the installation a base class, so the object is closed before
// the installation it works on goes away.
class CompQuery : public testing::Test, public TestInstall {
 protected:
  CompQuery() {
    AddComponent("compquery", tts_kx_compquery_GetInterface);
    EXPECT_OK(Open());
  }

  ErrorCode Open() { return broker().OpenComponent("compquery", rsrc(), query); }

  // The number only makes the name unique. Counting from 100 keeps names at three digits, so that
  // up to 999 their text order is also their number order.
  static datakit::HeaderWriter Describe(int number, const Facts& facts) {
    datakit::HeaderWriter header("pipeline/" + std::to_string(100 + number));
    for (const auto& [name, value] : facts) header.Parameter(name, value);
    return header;
  }
  void Install(const Facts& facts) { AddHeader(Describe(installed_++, facts)); }

  ErrorCode Find(VoiceRequest& request) {
    return query.Call(&ICompQuery::FindVoice, nullptr, nullptr, request);
  }

  OwnedObject<ICompQuery> query;

 private:
  int installed_ = 0;
};

TEST_F(CompQuery, ListsDropDuplicatesAndTellHowManyThereAre) {
  Install({{"language", "English"},
           {"langcode", "ENU"},
           {"langid", "9"},
           {"voice", "Ann"},
           {"voicemodel", "m"},
           {"frequencyhz", "22050"}});
  // It differs from the first header in letter case and by 50 Hz. 22050 and 22000 both come to 22
  // kHz, so a filled list drops it as a duplicate.
  Install(
      {{"language", "ENGLISH"}, {"voice", "ann"}, {"voicemodel", "m"}, {"frequencyhz", "22000"}});
  Install(
      {{"language", "English"}, {"voice", "Ann"}, {"voicemodel", "m"}, {"frequencyhz", "8000"}});
  Install({{"language", "English"}, {"voice", std::string(40, 'B')}});
  Install({{"language", "French"}, {"voice", "Ann"}});
  u32 count = 0;

  // Without room the call succeeds and only counts; with room for one of the two languages it
  // fails, but still gives the full count and fills the one entry.
  std::array<CompQueryLanguage, 1> languages;
  EXPECT_OK(query.Call(&ICompQuery::GetLanguageList, "p", std::span(languages).first(0), &count));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(query.Call(&ICompQuery::GetLanguageList, "p", languages, &count), 0x89502009);
  EXPECT_EQ(count, 2u);
  EXPECT_STREQ(languages[0].langcode, "ENU");
  EXPECT_EQ(languages[0].langid, 9);

  std::array<CompQueryVoice, 4> voices;
  // Whichever allocation is refused, a later attempt must give the full list again. The name of 40
  // letters is cut to 31, which leaves a place for the terminating zero.
  heap.FailEachAllocation(
      [&] { return query.Call(&ICompQuery::GetVoiceList, "p", "english", voices, &count); });
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(voices[1].voice, std::string(31, 'B'));

  std::array<CompQuerySpeechDB, 4> databases;
  std::array<CompQueryDocType, 4> types;
  // Without room these two calls count matching headers, repeats included: three for Ann in
  // English and four for English. With room the repeats go, which leaves 22 and 8 kHz, and the one
  // type "text".
  for (const auto& [room, database_count, type_count] : {std::tuple{0, 3u, 4u}, {4, 2u, 1u}}) {
    EXPECT_OK(query.Call(&ICompQuery::GetSpeechDBList, "p", "English", "Ann",
                         std::span(databases).first(room), &count));
    EXPECT_EQ(count, database_count);
    EXPECT_OK(query.Call(&ICompQuery::GetDocTypeList, "p", "English", std::span(types).first(room),
                         &count));
    EXPECT_EQ(count, type_count);
  }
  EXPECT_EQ(databases[1].frequency_khz, 8);
  EXPECT_STREQ(types[0].doc_type, "text");
  EXPECT_EQ(query.Call(&ICompQuery::GetVoiceList, "p", nullptr, voices, &count), 0x89502007);
  EXPECT_TRUE(log.HasEvent(23013));
}

TEST_F(CompQuery, FindVoiceAgreesWithABruteForceScorer) {
  // From the weightiest to the least.
  const std::vector<std::pair<std::string, std::vector<std::string>>> fields = {
      {"voice", {"ann", "bob", "cy"}}, {"langgroup", {"enx", "frx"}},
      {"language", {"eng", "fre"}},    {"langietf", {"en-us", "fr-fr"}},
      {"langcode", {"enu", "frf"}},    {"gender", {"f", "m"}},
      {"age", {"20", "60"}},           {"frequencyhz", {"8000", "22050"}},
      {"voicemodel", {"x", "y"}}};
  std::mt19937 random(3);
  // Gives each field a value with the given chance in percent, so that facts range from empty to
  // nearly complete.
  const auto draw = [&](u32 percent) {
    Facts facts;
    for (const auto& [name, values] : fields) {
      if (random() % 100 < percent) facts[name] = values[random() % values.size()];
    }
    return facts;
  };
  // A language code implies its group: "enu" gives "enx". As emplace keeps an entry that exists, a
  // group drawn on its own stays, even if it contradicts the code.
  const auto completed = [](Facts facts) {
    if (facts.contains("langcode"))
      facts.emplace("langgroup", facts["langcode"].substr(0, 2) + "x");
    return facts;
  };
  // The facts come by value because operator[] adds an entry for each absent field, and the
  // caller's map must not change.
  const auto as_request = [](Facts facts) {
    VoiceRequest request{.frequency = tts_kx_QZ_atou(facts["frequencyhz"])};
    const std::pair<const char*, std::span<char>> texts[] = {
        {"voice", request.voice},       {"langgroup", request.langgroup},
        {"language", request.language}, {"langietf", request.langietf},
        {"langcode", request.langcode}, {"gender", request.gender},
        {"age", request.age},           {"voicemodel", request.voicemodel}};
    for (const auto& [name, field] : texts) CopyCut(facts[name], field);
    return request;
  };
  const auto spelled = [](const VoiceRequest& r) {
    return std::vector<std::string>{r.voice,    r.langgroup,  r.language,
                                    r.langietf, r.langcode,   r.gender,
                                    r.age,      r.voicemodel, std::to_string(r.frequency)};
  };

  std::vector<std::pair<Facts, int>> installed;
  for (int i = 0; i < 40; ++i) {
    const Facts facts = draw(85);
    // The header gets the bare facts while the list for the scorer gets the completed ones, so the
    // component has to work out the group itself. Priority 0 is expressed by leaving the tag out.
    const int priority = random() % 3;
    AddHeader(priority ? Describe(i, facts).Tag("PRIORITY", std::to_string(priority))
                       : Describe(i, facts));
    installed.emplace_back(completed(facts), priority);
  }

  for (int round = 0; round < 300; ++round) {
    // The share of fields set as parameters climbs from 0 to 99 percent and starts again every
    // hundred rounds, so both searches without a setting and nearly complete settings occur.
    const Facts wanted = draw(25), setting = draw(round % 100);
    ASSERT_OK(params().ParamRemoveAll());
    for (const auto& [name, value] : setting) ASSERT_OK(params().ParamSetStr(name, value));
    const Facts current = completed(setting);
    // Both maps are sorted by name, as std::includes requires. A voice fits when it has each
    // wanted field with the same value; a field it lacks rules it out.
    const auto fits = [&](const Facts& facts) {
      return std::includes(facts.begin(), facts.end(), wanted.begin(), wanted.end());
    };
    const Facts* best = nullptr;
    std::vector<int> best_rank;
    // Ranks compare from the front, so a match in "voice" alone, {1, 0, 0, ...}, beats matches in
    // all the other fields, {0, 1, 1, ...}. Priority stands last and decides only between equal
    // matches. Any rank beats the empty one at the start, and since the comparison is strict, the
    // voice installed first wins a tie.
    for (const auto& [facts, priority] : installed) {
      std::vector<int> rank;
      for (const auto& [name, values] : fields) {
        rank.push_back(current.contains(name) && facts.contains(name) &&
                       facts.at(name) == current.at(name));
      }
      rank.push_back(priority);
      if (fits(facts) && rank > best_rank) std::tie(best, best_rank) = std::pair(&facts, rank);
    }
    // Parameters that fit the request and name both voice and language win over any installed
    // voice, whether or not such a voice is installed.
    if (fits(current) && current.contains("voice") && current.contains("language")) best = &current;

    VoiceRequest request = as_request(wanted);
    // On success the whole request is filled from the winner; on failure it must come back as it
    // was.
    ASSERT_EQ(Find(request), best != nullptr ? 0 : 0x8950200d);
    ASSERT_EQ(spelled(request), spelled(as_request(best != nullptr ? *best : wanted)));
  }
}

TEST_F(CompQuery, ALanguageThatLooksLikeATagIsMatchedAsOne) {
  VoiceRequest request{.language = "EN-gb"};
  // FindVoiceEx fails with the same code as FindVoice but does not log the event.
  EXPECT_EQ(query.Call(&ICompQuery::FindVoiceEx, nullptr, nullptr, request), 0x8950200d);
  EXPECT_FALSE(log.HasEvent(23004));
  EXPECT_EQ(Find(request), 0x8950200d);
  EXPECT_EQ(log.FindEvent(23004)->Value("language"), "EN-gb");

  // The request still says "EN-gb", which now matches the header's tag "en", not its language
  // "English". The search then puts the voice's own language into the request, as the pipeline
  // name shows.
  Install(
      {{"language", "English"}, {"langietf", "en"}, {"voice", "Ann"}, {"frequencyhz", "22050"}});
  ASSERT_OK(Find(request));
  char name[64];
  ASSERT_OK(query.Call(&ICompQuery::GetPipelineName, request, std::span(name)));
  EXPECT_STREQ(name, "pipeline/English/Ann/22//text/pcm");
  // The name has 33 characters, and a room of 34 is refused: the call wants more than the text and
  // its terminating zero. On refusal it empties the buffer.
  EXPECT_EQ(query.Call(&ICompQuery::GetPipelineName, request, std::span(name, 34)), 0x89502009);
  EXPECT_STREQ(name, "");

  // Case does not count, and a bare language matches any region of it, but "en" is no prefix match
  // for "eng". Two different regions match for es-MX and es-us, though not for en-gb and en-us.
  EXPECT_TRUE(IetfTagsMatch("es-MX", "es-us"));
  EXPECT_TRUE(IetfTagsMatch("en", "EN-US"));
  EXPECT_FALSE(IetfTagsMatch("en", "eng"));
  EXPECT_FALSE(IetfTagsMatch("en-gb", "en-us"));
}

TEST_F(CompQuery, AFailedSearchRescansAtMostOnceInTheInterval) {
  // Static, because the clock is a plain function pointer and its lambda cannot capture a local
  // variable.
  static i64 now;
  rsrc().osspi->table.Time = [](void*, i64*) { return now; };
  ASSERT_OK(params().ParamSetUInt("voice_rescan_interval", 10));
  ASSERT_OK(Open());
  log.SetLevel(kLogNotice);
  // The scan at 100 starts an interval of 10. At 110 exactly 10 have passed, which is not yet
  // enough; at 111 the next scan is due.
  for (const auto& [time, rescans] : {std::pair{100, true}, {110, false}, {111, true}}) {
    now = time;
    log.Clear();
    VoiceRequest request{.voice = "Ann"};
    EXPECT_EQ(Find(request), 0x8950200d);
    EXPECT_EQ(log.HasLine("Time for a rescan"), rescans) << time;
  }
}

TEST_F(CompQuery, XtsInfoComesFromTheSystemDictionary) {
  const CompQueryLanguage english{.langcode = "ENU"}, french{.langcode = "FRF"};
  char text[8] = "old";
  const auto get = [&](const CompQueryLanguage& language, size_t room = 8) {
    return query.Call(&ICompQuery::GetXTSInfo, "p", &language, std::span(text, room));
  };
  EXPECT_TRUE(get(english).failed());
  datakit::DictionaryWriter dictionary;
  dictionary["xtscfg"].Add("xts_enu", "1.2");
  AddData("sysdct", dictionary.Finish());
  EXPECT_EQ(get(french), 20u);
  // "1.2" needs four places with its zero, so three are refused, and here the old text stays in
  // the buffer.
  EXPECT_EQ(get(english, 3), 0x89502009);
  EXPECT_STREQ(text, "old");
  heap.FailEachAllocation([&] { return get(english); });
  EXPECT_STREQ(text, "1.2");
}

TEST_F(CompQuery, ClmInfoComesFromTheConfigurationChunk) {
  datakit::RiffWriter riff("CLMP");
  riff.Chunk("CLMP", [&] { riff.StringZ("frf").U32(0xFFFFFFFF); });
  // Only the chunk named "a,clmcfg" counts. Its name takes 9 bytes with the zero, so padding
  // brings the lines to byte 12. Line ends are stripped from the results, and of two entries for
  // one language the first is taken.
  riff.Chunk("CLMP", [&] {
    riff.StringZ("a,clmcfg");
    riff.AlignInChunk(4);
    for (const char* line :
         {"source_version 7\r\n", "file_version 2\n", "frf=1\n", "enu=3\n", "enu=4\n"}) {
      riff.StringZ(line);
    }
  });
  // A version in a later chunk of another name must not replace the 2 found above.
  riff.Chunk("CLMP", [&] { riff.StringZ("late").StringZ("file_version 9\n"); });
  AddData("clm", riff.Finish());

  const CompQueryLanguage english{.langcode = "ENU"};
  CompQueryClmInfo info;
  ASSERT_OK(query.Call(&ICompQuery::GetCLMInfo, "p", &english, info));
  EXPECT_STREQ(info.source_version, "source_version 7");
  EXPECT_STREQ(info.file_version, "file_version 2");
  EXPECT_STREQ(info.language_entry, "enu=3");
}

}  // namespace
}  // namespace kx::test
