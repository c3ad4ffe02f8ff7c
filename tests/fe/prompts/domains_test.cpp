/*
 * Runs the domain manager and the three prompt stages on databases built in memory, from the load
 * to the words and units that come out. Load hands a database to the manager, which matches text
 * against the prompts of enabled domains and adds INSERT_PROMPT markers; the stages rely on it
 * when they edit text, tokens, words and markers. Domains that a marker enables stay enabled from
 * one consult to the next, so the order of calls within a test matters. ProcessEnd closes a
 * request, and the tests unload their resources before the fixture goes.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <random>

#include "fe/prompts/domain_mngr.h"
#include "fe/prompts/stages/prompt_stages.h"
#include "tests/fe/prompts/prompt_fixture.h"
#include "tests/support/rules/test_rules.h"
#include "tests/support/stage_harness.h"

namespace kx::test {
namespace {

using testing::ElementsAre;

constexpr std::string_view kType = prompts::kPromptContentType;

// The domain manager with the three prompt stages: as written, orthography, normalised words.
class Domains : public testing::Test {
 protected:
  Domains() {
    // Whether a database fits is judged by language and voice, so both are set before anything is
    // loaded. The manager is then opened under the name its interface was added with.
    EXPECT_OK(harness.params().ParamSetStr("langcode", "eng"));
    EXPECT_OK(harness.params().ParamSetStr("voice", "finch"));
    EXPECT_OK(harness.AddObject("DOMAINMNGR", tts_kx_domain_mngr_GetInterface));
    EXPECT_OK(manager.Open(harness.rsrc(), "DOMAINMNGR"));
  }

  // Through the orthography stage, as the engine loads resources.
  ErrorCode Load(const ApdbSpec& spec, std::string_view parameters, SafeHandle& resource) {
    // The bytes are stored in the fixture first, so that the data named in the request outlives
    // this call.
    files.push_back(datakit::WriteApdb(spec));
    const std::string type = std::string(kType) + std::string(parameters);
    return manager.Call(&IDomainMngr::ResourceLoad,
                        ResourceRequest{.content_type = type, .data = files.back()}, resource);
  }

  // The prompts that the orthography consult finds in the text, with the domain marker given.
  std::vector<std::string> FoundAsWritten(std::string text, std::optional<std::string> domain) {
    mrblstring working(harness.rsrc().heap);
    EXPECT_OK(working.Assign(text));
    Vector<MarkerT> markers(harness.rsrc().heap);
    // The sync marker spans the whole text. Without a marker the consult would have no stretch to
    // match in.
    EXPECT_OK(markers.Add({.type = MARKER_SYNC, .cur_len = u32(text.size())}));
    // No value means no domain marker, which leaves the enabled domains as they are. An empty
    // string does make a marker, and that one disables the domain enabled last.
    if (domain) {
      EXPECT_OK(markers.Add({.type = MARKER_SET_DOMAIN, .arg = domain->c_str()}));
    }
    EXPECT_OK(manager.Call(&IDomainMngr::ConsultOriOrth, working, markers));
    std::vector<std::string> found;
    for (const MarkerT& marker : markers) {
      if (marker.type == MARKER_INSERT_PROMPT) found.emplace_back(marker.text());
    }
    // Callers compare identifiers, not their order in the text, hence the sort. The names were
    // copied into strings above because ProcessEnd lets the manager drop what it keeps for the
    // request's markers.
    std::sort(found.begin(), found.end());
    EXPECT_OK(manager.Call(&IDomainMngr::ProcessEnd));
    return found;
  }

  // The order of the members matters: dictionaries and rules take the harness, and the manager is
  // opened on its resources, so the harness is built first and destroyed last. The files go before
  // the manager, one more reason to unload resources within the test.
  StageHarness harness;
  TestDictionaries dictionaries{harness, {}};
  TestRules rules{harness};
  SharedObject<IDomainMngr> manager;
  std::vector<datakit::Bytes> files;
};

// A database of domain `domain` that finds "p" + its number in the text as written.
ApdbSpec DomainDatabase(int domain) {
  // The prompt is called p in each of these databases, so the domain alone tells the identifiers
  // apart: number 1 finds the text p1 and reports d1::p.
  ApdbSpec spec = FinchDatabase({{.prompts = {TextPrompt("p", "p" + std::to_string(domain))}}},
                                "d" + std::to_string(domain));
  spec.attributes.push_back({"OriOrth", ""});
  return spec;
}

// The enabled domains are a stack: databases loaded automatically at its bottom, the domains that
// markers enable above them.
struct StackModel {
  struct Loaded {
    SafeHandle handle;
    int domain;
    bool automatic;
  };

  // A domain can be on the stack twice or have lost its databases. The set reports it once, and
  // only while one is loaded, and its order agrees with the sorted list of FoundAsWritten.
  std::vector<std::string> Found() const {
    std::set<std::string> found;
    for (const int domain : stack) {
      const bool has_database = std::any_of(loaded.begin(), loaded.end(),
                                            [&](const Loaded& l) { return l.domain == domain; });
      if (has_database) found.insert("d" + std::to_string(domain) + "::p");
    }
    return {found.begin(), found.end()};
  }

  std::vector<Loaded> loaded;
  std::vector<int> stack;  // the top last
  // Entries below this index come from automatic loads, those from it upwards from markers.
  size_t automatic = 0;
  std::set<int> known;  // a domain stays known when its databases go
};

TEST_F(Domains, TheStackAgreesWithAModel) {
  harness.log.SetLevel(kLogDetail);  // with the trace records and log lines
  // The fixed seed repeats the same steps in each run, so a step number in a failure message can
  // be reached again.
  std::mt19937 random(11);
  StackModel model;
  for (int step = 0; step < 300; ++step) {
    const int domain = int(random() % 3);
    std::optional<std::string> marker;
    switch (random() % 5) {
      case 0:
      case 1: {  // a load, automatic or not
        const bool automatic = random() % 2 == 0;
        SafeHandle handle;
        ASSERT_OK(Load(DomainDatabase(domain), automatic ? ";mode=automatic" : "", handle));
        model.loaded.push_back({handle, domain, automatic});
        model.known.insert(domain);
        // The new entry goes above the earlier automatic ones and below those of markers. With [0
        // | 2] and one automatic entry, loading domain 1 gives [0, 1 | 2] and a count of two.
        if (automatic) model.stack.insert(model.stack.begin() + model.automatic++, domain);
        break;
      }
      case 2: {  // an unload
        if (model.loaded.empty()) break;
        const size_t index = random() % model.loaded.size();
        // A copy, because the erase below moves other elements into this place or ends the vector
        // before it.
        const StackModel::Loaded gone = model.loaded[index];
        ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, gone.handle));
        model.loaded.erase(model.loaded.begin() + index);
        // A database that was not automatic put nothing on the stack, so its unload takes nothing
        // off. An entry that a marker made for the domain stays and finds prompts again after
        // another load.
        if (!gone.automatic) break;
        const auto bottom = model.stack.begin() + model.automatic;
        // The search stops at the automatic part, so that an entry made by a marker survives: [1,
        // 0 | 1] becomes [0 | 1] when the automatic database of domain 1 goes. It does find an
        // entry, since each automatic load has put one there.
        model.stack.erase(std::find(model.stack.begin(), bottom, gone.domain));
        --model.automatic;
        break;
      }
      case 3:  // a marker that enables a domain
        marker = "d" + std::to_string(domain);
        // A domain that has not been loaded so far is ignored. One whose databases are gone is
        // still pushed, though it finds nothing for now.
        if (model.known.count(domain)) model.stack.push_back(domain);
        break;
      default:  // one that disables the last
        // Both names take off the top entry, but automatic entries are out of their reach: with
        // two of those and nothing above them, the stack stays as it is.
        marker = random() % 2 == 0 ? "normal" : "";
        if (model.stack.size() > model.automatic) model.stack.pop_back();
        break;
    }
    // Compared after each step, also when it loaded, unloaded or did nothing, so that a difference
    // shows up at the step that caused it.
    ASSERT_EQ(FoundAsWritten("p0 p1 p2", marker), model.Found()) << "step " << step;
  }
  for (const StackModel::Loaded& loaded : model.loaded)
    ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, loaded.handle));
}

// The trace of the consult as written opens its frame before the text and markers it shows.
TEST_F(Domains, TheOrthographyTraceFramesItsTextAndMarkers) {
  harness.log.SetLevel(kLogDetail);
  SafeHandle handle;
  ASSERT_OK(Load(DomainDatabase(0), ";mode=automatic", handle));
  // Drops the records of the load, so that those of the one consult remain. The automatic database
  // needs no domain marker.
  harness.log.Clear();
  EXPECT_THAT(FoundAsWritten("p0", std::nullopt), ElementsAre("d0::p"));
  std::vector<u32> frame;
  std::copy_if(harness.log.trace_ids.begin(), harness.log.trace_ids.end(),
               std::back_inserter(frame), [](u32 id) { return id >= 210 && id <= 212; });
  EXPECT_THAT(frame, ElementsAre(210, 211, 211, 212, 212, 210));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, handle));
}

TEST_F(Domains, AFailedLoadHandsOutNothing) {
  SafeHandle resource{nullptr, 1};
  ApdbSpec bad = DomainDatabase(0);
  bad.format = "7.0.0";
  EXPECT_EQ(Load(bad, "", resource), ErrorCode(0x88e02001));
  EXPECT_TRUE(resource.is_null());
  // A handle without a pointer gets a different code from one whose resource has been unloaded,
  // which the last line of this test checks.
  EXPECT_EQ(manager.Call(&IDomainMngr::ResourceUnload, SafeHandle{nullptr, 316}),
            ErrorCode(0x88e02008));

  ASSERT_OK(Load(DomainDatabase(0), "", resource));
  // A resource counts as enabled from its load on. That is separate from the stack: without
  // mode=automatic its domain is not on it until a marker names d0.
  EXPECT_EQ(manager.Call(&IDomainMngr::ResourceEnable, resource), ErrorCode(0x88e0241a));
  EXPECT_OK(manager.Call(&IDomainMngr::ResourceDisable, resource));
  EXPECT_EQ(manager.Call(&IDomainMngr::ResourceDisable, resource), ErrorCode(0x88e0240d));
  // The marker puts d0 on the stack while its resource is disabled, so nothing is found. After
  // ResourceEnable the next consult needs no marker, because d0 has stayed on the stack.
  EXPECT_THAT(FoundAsWritten("p0", "d0"), ElementsAre());
  EXPECT_OK(manager.Call(&IDomainMngr::ResourceEnable, resource));
  EXPECT_THAT(FoundAsWritten("p0", std::nullopt), ElementsAre("d0::p"));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
  EXPECT_EQ(manager.Call(&IDomainMngr::ResourceUnload, resource), ErrorCode(0x88e0240d));
}

TEST_F(Domains, PromptsAreFoundByIdentifier) {
  SafeHandle first, second;
  ApdbSpec older = DomainDatabase(0);
  // Both databases have the same domain and prompt name, so this text shows which of them answers.
  older.groups[0].prompts[0].system_norm = "older";
  ASSERT_OK(Load(older, "", first));
  ASSERT_OK(Load(DomainDatabase(0), "", second));
  prompts::ActivePrompt prompt;
  // Case does not matter in the prompt's name. Domain and name are divided by two colons; with a
  // single one the call fails and the event quotes the identifier.
  ASSERT_OK(manager.Call(&IDomainMngr::ActivePromptFind, "d0::P", prompt));
  EXPECT_EQ(prompt.systemNorm, "p0");  // the one loaded last
  EXPECT_EQ(manager.Call(&IDomainMngr::ActivePromptFind, "d0:p", prompt), ErrorCode(0x88e02001));
  EXPECT_EQ(harness.log.FindEvent(47016)->Value("prompt"), "d0:p");
  EXPECT_FALSE(manager.Call(&IDomainMngr::ActivePromptExists, "d9::p"));
  EXPECT_FALSE(manager.Call(&IDomainMngr::ActivePromptExists, "d0::"));
  // The parameter joins the types of the loaded databases, one *| from each, and is empty again
  // when both are gone.
  EXPECT_EQ(harness.params().TextOr("domainmngrtntypes"), "*|*|");
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, first));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, second));
  EXPECT_EQ(harness.params().TextOr("domainmngrtntypes"), "");
}

TEST_F(Domains, RefusedMemoryLeavesNothingBehind) {
  const ApdbSpec spec = DomainDatabase(0);
  harness.heap.FailEachAllocation([&] {
    SafeHandle resource;
    // A failed load leaves no resource to give back, so the run may end here. Later failures are
    // collected in result instead, because ProcessEnd and the unload must still run; otherwise the
    // resource would stay allocated and look like a leak.
    KX_TRY(Load(spec, ";mode=automatic", resource));
    mrblstring text(harness.rsrc().heap);
    Vector<MarkerT> markers(harness.rsrc().heap);
    ErrorCode result = text.Assign("say p0 now");
    if (result.ok()) result = markers.Add({.type = MARKER_SYNC, .cur_len = 10});
    if (result.ok()) result = manager.Call(&IDomainMngr::ConsultOriOrth, text, markers);
    if (result.ok()) {
      // The sync marker and the one INSERT_PROMPT for p0.
      EXPECT_EQ(markers.size(), 2u);
    }
    result.KeepFirstFailure(manager.Call(&IDomainMngr::ProcessEnd));
    result.KeepFirstFailure(manager.Call(&IDomainMngr::ResourceUnload, resource));
    return result;
  });
}

// A prompt that the text names: its words stand under the prompt token of the orthography stage.
TEST_F(Domains, APromptNamedByTheTextReplacesItsWords) {
  SafeHandle resource;
  // The database is neither automatic nor enabled by a marker: a prompt that is named outright is
  // found without its domain on the stack.
  ASSERT_OK(Load(FinchDatabase({{.prompts = {TextPrompt("hi", "hello there", 5)}}}), "", resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_prompt_GetInterface));
  ASSERT_OK(harness.Start());
  // The _PR_ token lies over the words hello and there, as the orthography stage leaves a named
  // prompt. The sync length of 19 is that of "say hello there now".
  WriteSentence(harness.sentence(),
                {.words = {{"say"},
                           {WORD_INT_TN, "hello there", {{LD_W_TNTAG, "_PR_"}}},
                           {"hello"},
                           {"there"},
                           {"now"}},
                 .markers = {{.type = MARKER_SYNC, .cur_len = 19},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 4, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // The units count up from 5, one for each word. The first word becomes BEG_PROMPT and the next
  // PROMPT, while the token between them stays.
  EXPECT_THAT(DescribeWords(harness.sentence(), {LD_W_SGT}),
              ElementsAre("PHRASE[say hello there now]", "DCT[say]", "BEG_PROMPT[hello] SGT=5",
                          "INT_TN[hello there]", "PROMPT[there] SGT=6", "DCT[now]"));
  EXPECT_THAT(DescribeMarkers(harness.sentence().Markers()),
              ElementsAre("SYNC@0+19", "INSERT_PROMPT(shop::hi)@4"));

  // A marker that lies behind the text is in no stretch of it.
  WriteSentence(harness.sentence(),
                {.words = {{"say"}},
                 .markers = {{.type = MARKER_SYNC, .cur_len = 3},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 9, .arg = "shop::hi"}}});
  // The text ends at 3 and the marker stands at 9, so the stage reports an error instead of
  // passing over the marker.
  ProcessResult result;
  EXPECT_EQ(harness.Process(result), ErrorCode(0x88e02000));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

// The count is a net change: bytes cut from the text lower it. Inside the function,
// InsertedBytes::kRunning still names the type, because the lookup of a name before :: ignores
// functions.
u32 InsertedBytes(const TestRules& rules) {
  u32 count = 0;
  EXPECT_OK(rules.view().GetInsertedBytes(InsertedBytes::kRunning, count));
  return count;
}

TEST_F(Domains, TheStageOnTheTextAsWrittenCutsThePrompts) {
  SafeHandle resource;
  ASSERT_OK(Load(DomainDatabase(0), ";mode=automatic", resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptoriorth_GetInterface));
  ASSERT_OK(harness.RunText("say p0 now", {{.type = MARKER_SYNC, .ref_len = 10, .cur_len = 10}}));
  // Both blanks around p0 stay, since just the prompt's two bytes are cut. The sync marker shrinks
  // from 10 to 8, while the prompt's marker still shows a length of 2.
  EXPECT_EQ(harness.TakeText(), "say  now");
  EXPECT_THAT(DescribeMarkers(harness.TakeMarkers()),
              ElementsAre("SYNC@0+8", "INSERT_PROMPT(d0::p)@4+2"));
  // Two bytes fewer in an unsigned count wrap round to 4294967294, which is u32(-2).
  EXPECT_EQ(InsertedBytes(rules), u32(-2));

  // Text without markers has nothing to be matched at.
  ASSERT_OK(harness.Start());
  ASSERT_OK(harness.FeedText("p0"));
  harness.EndInput();
  ASSERT_OK(harness.Run());
  EXPECT_EQ(harness.TakeText(), "p0");
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

// Without the orthography stage the manager still forgets, at the end of each request, what it
// kept for the request's markers.
TEST_F(Domains, WhatARequestKeepsGoesAtItsEnd) {
  SafeHandle resource;
  ASSERT_OK(Load(DomainDatabase(0), ";mode=automatic", resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptoriorth_GetInterface));
  std::vector<size_t> live;
  // Each request matches three prompts, so a block kept for a marker and not released would raise
  // the count from one request to the next.
  for (int request = 0; request < 3; ++request) {
    ASSERT_OK(harness.RunText("p0 p0 p0", {{.type = MARKER_SYNC, .ref_len = 8, .cur_len = 8}}));
    EXPECT_EQ(harness.TakeText(), "  ");
    ASSERT_OK(harness.End());
    // Counted after End, when the manager has dropped what it kept for the request. The first
    // count serves as the measure, so blocks that stay for good after it do no harm.
    live.push_back(harness.heap.live_blocks());
  }
  EXPECT_THAT(live, testing::Each(live.front()));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

TEST_F(Domains, TheStageOnTheTextAsWrittenWaitsForInputOrItsEnd) {
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptoriorth_GetInterface));
  ASSERT_OK(harness.Start());
  // Without input the stage cannot tell an empty text from one still to come, so it asks for more
  // and leaves its output open. Once the input has ended, the same state completes the step and
  // ends the output.
  EXPECT_EQ(harness.Step(), RESULTS_NONE_NEED_MORE_INPUT);
  EXPECT_FALSE(harness.OutputEnded());
  harness.EndInput();
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_TRUE(harness.OutputEnded());
}

// Without text, only a prompt that a marker names is written in.
TEST_F(Domains, ASentenceWithoutTextGetsOnlyNamedPrompts) {
  SafeHandle resource;
  ASSERT_OK(
      Load(FinchDatabase({{.prompts = {TextPrompt("hi", "hello")}}}), ";mode=automatic", resource));
  // The order of adding gives the indexes used with Process below: 0 for the orthography stage, 1
  // for the normalised words.
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptorth_GetInterface));
  ASSERT_OK(harness.AddStage(tts_kx_fe_prompt_GetInterface));
  ASSERT_OK(harness.Start());
  const SentenceSpec empty{
      .text = "",
      .markers = {{.type = MARKER_SYNC}, {.type = MARKER_INSERT_PROMPT, .arg = "shop::hi"}}};
  WriteSentence(harness.sentence(), empty);
  ProcessResult result;
  // Run ahead of stage 0, which fills the sentence; after it there would be no empty text left to
  // try.
  ASSERT_OK(harness.Process(result, 1));  // the normalised words: nothing to do
  EXPECT_EQ(harness.sentence().Text(), "");
  ASSERT_OK(harness.Process(result, 0));
  EXPECT_EQ(harness.sentence().Text(), "hello");
  EXPECT_THAT(DescribeMarkers(harness.sentence().Markers()),
              ElementsAre("SYNC@0+5", "INSERT_PROMPT(shop::hi)@0+5", "WORD@0"));
  // Its tokens are those of a prompt inside text, so that its words are found again as the
  // prompt's, and not matched once more.
  EXPECT_THAT(DescribeTokens(harness.sentence(), {LD_T_TNTAG}),
              ElementsAre("INT_TN[hello] TNTAG=_PR_", "USER_TN[hello] TNTAG=prompt"));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

TEST_F(Domains, ThePromptStageSpeaksWordsFromUnits) {
  SafeHandle resource;
  ApdbPrompt hello = TextPrompt("hi", "hello there", 21);
  // The prompt's text stays "hello there", so two words of text match a prompt that has units for
  // three.
  hello.words.push_back({.text = "you", .unit_ids = {23, 24}});
  ASSERT_OK(Load(FinchDatabase({{.prompts = {hello}}}), ";mode=automatic", resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_prompt_GetInterface));
  ASSERT_OK(harness.Start());
  WriteSentence(harness.sentence(), {.words = {{"say"}, {"hello"}, {"there"}, {"now"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // Three prompt words for two words of text: a placeholder after the first.
  EXPECT_EQ(harness.sentence().Text(), "say hello \xc2\xa7 there now");
  // Units go by position, not by spelling: the placeholder takes 22, and there takes 23 and 24,
  // which the prompt has for you.
  EXPECT_THAT(
      DescribeWords(harness.sentence(), {LD_W_SGT}),
      ElementsAre("PHRASE[say hello \xc2\xa7 there now]", "DCT[say]", "BEG_PROMPT[hello] SGT=21",
                  "PROMPT[\xc2\xa7] SGT=22", "PROMPT[there] SGT=23,24", "DCT[now]"));
  // The placeholder is two bytes long and brings a blank, hence the 3 inserted bytes below. The
  // text grows from 19 to 22 and the prompt's stretch from 11 to 14.
  EXPECT_THAT(DescribeMarkers(harness.sentence().Markers()),
              ElementsAre("SYNC@0+22", "INSERT_PROMPT(shop::hi)@4+14"));
  EXPECT_EQ(InsertedBytes(rules), 3u);
  EXPECT_EQ(harness.log.FindEvent(14)->Value("APID"), "shop::hi");
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

TEST_F(Domains, TheOrthographyStageWritesANamedPrompt) {
  SafeHandle resource;
  ASSERT_OK(Load(FinchDatabase({{.prompts = {TextPrompt("hi", "hello there")}}}), "", resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptorth_GetInterface));
  ASSERT_OK(harness.Start());
  WriteSentence(harness.sentence(),
                {.text = "Say now",
                 .tokens = {{"Say"}, {TOKEN_WSPACE, " "}, {"now"}},
                 .markers = {{.type = MARKER_SYNC, .cur_len = 7},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 4, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.sentence().Text(), "Say hello there now");
  // The prompt's 11 bytes and a blank behind them take the sync marker from 7 to 19. The stage
  // adds the word markers, at 4 and 10 for the prompt and at 16 for now.
  EXPECT_THAT(
      DescribeMarkers(harness.sentence().Markers()),
      ElementsAre("SYNC@0+19", "INSERT_PROMPT(shop::hi)@4+11", "WORD@4", "WORD@10", "WORD@16"));
  // The INT_TN token ends with the prompt's last word. The USER_TN token takes in the blank behind
  // it as well, and that blank has a token of its own too.
  EXPECT_THAT(DescribeTokens(harness.sentence(), {LD_T_TNTAG}),
              ElementsAre("ALPHA[Say]", "WSPACE[ ]", "INT_TN[hello there] TNTAG=_PR_",
                          "USER_TN[hello there ] TNTAG=prompt", "WSPACE[ ]", "ALPHA[now]"));
  EXPECT_EQ(InsertedBytes(rules), 12u);

  // A region that the prompt interrupts ends at it and goes on behind it.
  WriteSentence(harness.sentence(),
                {.text = "Say now",
                 .tokens = {{TOKEN_USER_TN, 0, 7, {{LD_T_TNTAG, "date"}}},
                            {"Say"},
                            {TOKEN_WSPACE, " "},
                            {"now"}},
                 .markers = {{.type = MARKER_SYNC, .cur_len = 7},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 4, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // The region from 0 to 7 is cut at 4. Both parts keep the tag date, and the prompt between them
  // lies outside it.
  EXPECT_THAT(DescribeTokens(harness.sentence(), {LD_T_TNTAG}),
              ElementsAre("USER_TN[Say ] TNTAG=date", "ALPHA[Say]", "WSPACE[ ]",
                          "INT_TN[hello there] TNTAG=_PR_", "USER_TN[hello there ] TNTAG=prompt",
                          "WSPACE[ ]", "ALPHA[now]", "USER_TN[now] TNTAG=date"));

  // A number that the prompt divides is read as two.
  WriteSentence(
      harness.sentence(),
      {.text = "Call 1234 now",
       .tokens =
           {{"Call"}, {TOKEN_WSPACE, " "}, {TOKEN_DIGIT, "1234"}, {TOKEN_WSPACE, " "}, {"now"}},
       .markers = {{.type = MARKER_SYNC, .cur_len = 13},
                   {.type = MARKER_INSERT_PROMPT, .cur_pos = 7, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // The number starts at 5, so position 7 falls between 2 and 3. A blank on either side of the
  // prompt keeps the digits apart from its words.
  EXPECT_EQ(harness.sentence().Text(), "Call 12 hello there 34 now");
  EXPECT_THAT(DescribeTokens(harness.sentence(), {LD_T_TNTAG}),
              ElementsAre("ALPHA[Call]", "WSPACE[ ]", "DIGIT[12]", "WSPACE[ ]",
                          "INT_TN[hello there] TNTAG=_PR_", "USER_TN[hello there ] TNTAG=prompt",
                          "WSPACE[ ]", "DIGIT[34]", "WSPACE[ ]", "ALPHA[now]"));

  // The word that begins a region, its region token behind it, as the database's initialisation
  // writes them: the region still ends at the prompt and goes on behind the word's rest, so that
  // the number after it is read as one.
  WriteSentence(harness.sentence(),
                {.text = "abcd 12",
                 .tokens = {{"abcd"},
                            {TOKEN_USER_TN, 0, 7, {{LD_T_TNTAG, "normal"}}},
                            {TOKEN_WSPACE, " "},
                            {TOKEN_DIGIT, "12"}},
                 .markers = {{.type = MARKER_SYNC, .cur_len = 7},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 2, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.sentence().Text(), "ab hello there cd 12");
  // In both halves the region token still follows the word that begins it: ab stands before its
  // region and cd before the one that goes on.
  EXPECT_THAT(DescribeTokens(harness.sentence(), {LD_T_TNTAG}),
              ElementsAre("ALPHA[ab]", "USER_TN[ab ] TNTAG=normal", "WSPACE[ ]",
                          "INT_TN[hello there] TNTAG=_PR_", "USER_TN[hello there ] TNTAG=prompt",
                          "WSPACE[ ]", "ALPHA[cd]", "USER_TN[cd 12] TNTAG=normal", "WSPACE[ ]",
                          "DIGIT[12]"));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

TEST_F(Domains, APromptsWordMarkersKeepTheMarkersSortedAndAreNeverCut) {
  std::string many = "w";
  for (int i = 1; i < 70; ++i) many += " w";
  SafeHandle resource;
  ASSERT_OK(Load(
      FinchDatabase({{.prompts = {TextPrompt("hi", "hello there"), TextPrompt("many", many)}}}), "",
      resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptorth_GetInterface));
  ASSERT_OK(harness.Start());
  // Blank and punctuation before the prompt: its word starts in front of its marker.
  WriteSentence(harness.sentence(),
                {.text = "He said ,,",
                 .markers = {{.type = MARKER_SYNC, .cur_len = 10},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 9, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  // Position 9 lies between the two commas, and no blank is added on either side. The first word
  // marker stands at 8, on the comma joined to hello, and so comes before the prompt's marker.
  EXPECT_EQ(harness.sentence().Text(), "He said ,hello there,");
  EXPECT_THAT(DescribeMarkers(harness.sentence().Markers()),
              ElementsAre("SYNC@0+21", "WORD@8", "INSERT_PROMPT(shop::hi)@9+11", "WORD@15"));

  // One word marker for each word, however many there are.
  WriteSentence(harness.sentence(),
                {.text = "Say now",
                 .markers = {{.type = MARKER_SYNC, .cur_len = 7},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 4, .arg = "shop::many"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  const auto markers = harness.sentence().Markers();
  // Seventy for the prompt and one for now.
  EXPECT_EQ(std::ranges::count(markers, MARKER_WORD, &MarkerT::type), 71);
  EXPECT_TRUE(std::ranges::is_sorted(markers, {}, &MarkerT::cur_pos));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

// A region that starts right behind the insertion is the token after it as well as the region
// that goes on behind it.
TEST_F(Domains, ARegionRightBehindAnInsertedPromptStaysWhole) {
  SafeHandle resource;
  ASSERT_OK(Load(FinchDatabase({{.prompts = {TextPrompt("hi", "hello there")}}}), "", resource));
  ASSERT_OK(harness.AddStage(tts_kx_fe_promptorth_GetInterface));
  ASSERT_OK(harness.Start());
  WriteSentence(harness.sentence(),
                {.text = "Say now",
                 .tokens = {{"Say"},
                            {TOKEN_WSPACE, " "},
                            {TOKEN_USER_TN, 4, 7, {{LD_T_TNTAG, "date"}}},
                            {"now"}},
                 .markers = {{.type = MARKER_SYNC, .cur_len = 7},
                             {.type = MARKER_INSERT_PROMPT, .cur_pos = 4, .arg = "shop::hi"}}});
  EXPECT_EQ(harness.Step(), RESULTS_FULL);
  EXPECT_EQ(harness.sentence().Text(), "Say hello there now");
  // The region from 4 to 7 begins exactly where the prompt goes in. Written once as the next token
  // and again as the region that goes on, it would appear twice; it must come out once, behind the
  // prompt, at 16 to 19.
  EXPECT_THAT(DescribeTokens(harness.sentence(), {LD_T_TNTAG}),
              ElementsAre("ALPHA[Say]", "WSPACE[ ]", "INT_TN[hello there] TNTAG=_PR_",
                          "USER_TN[hello there ] TNTAG=prompt", "WSPACE[ ]",
                          "USER_TN[now] TNTAG=date", "ALPHA[now]"));
  ASSERT_OK(manager.Call(&IDomainMngr::ResourceUnload, resource));
}

}  // namespace
}  // namespace kx::test
