#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "fe/prompts/matcher.h"
#include "tests/fe/prompts/prompt_fixture.h"

namespace kx::test {
namespace {

using prompts::ActivePrompt;
using prompts::ActivePromptDb;
using prompts::ConsultItems;
using prompts::WorkingSet;

constexpr std::string_view kAllPunctuation = ",;.!?";
constexpr std::string_view kPhrasePunctuation = ",;";
constexpr u32 kBase = 40;

// What a consult leaves behind.
struct Outcome {
  std::string text;
  std::vector<MarkerT> markers;
  std::vector<prompts::ConsultItem> items;
  i16 delta = 0;

  // Where the prompt marker stands, as a text offset; -1 without one.
  int PromptAt() const {
    for (const MarkerT& marker : markers) {
      if (marker.type == MARKER_INSERT_PROMPT) return int(marker.cur_pos - kBase);
    }
    return -1;
  }
};

// A sentence's text as a consult gets it: its first marker, SYNC, at `base` spans it, further
// markers stand at their offsets into it, and one consult item covers it.
struct WorkingText {
  WorkingText(Heap heap, const std::string& sentence, const std::vector<MarkerT>& extra = {},
              u32 base = kBase)
      : text(heap), markers(heap), items(heap) {
    EXPECT_OK(text.Assign(sentence));
    EXPECT_OK(markers.Add({.type = MARKER_SYNC, .cur_pos = base, .cur_len = u32(sentence.size())}));
    for (MarkerT marker : extra) {
      marker.cur_pos += base;
      EXPECT_OK(markers.Add(marker));
    }
    EXPECT_OK(items.Add({true, base, u32(sentence.size())}));
  }

  ErrorCode Consult(ActivePromptDb& db, const Sentence& sentence) {
    WorkingSet set{text, markers, delta};
    return prompts::tts_kx_activeprompt_db_Consult(db, set, items, sentence);
  }
  ErrorCode ConsultAsWritten(ActivePromptDb& db) {
    WorkingSet set{text, markers, delta};
    return prompts::tts_kx_activeprompt_db_ConsultOriOrth(db, set, items);
  }

  Outcome outcome() const {
    return {
        std::string(text), {markers.begin(), markers.end()}, {items.begin(), items.end()}, delta};
  }

  mrblstring text;
  Vector<MarkerT> markers;
  i16 delta = 0;
  ConsultItems items;
};

class Matching : public PromptFixture {
 protected:
  // One consult of the database's first prompt over the whole sentence, whose words are the
  // blank-separated parts of the text.
  // Recorded prompts come from a speech base.
  Outcome Consult(const ApdbSpec& spec, const std::string& text,
                  std::vector<MarkerT> extra_markers = {},
                  const std::vector<std::string>& phonemes = {}) {
    install.AddData("apdb/cs/finch/shop/f22", "speech");
    EXPECT_OK(install.params().ParamSetUInt("frequencyhz", 22050));
    ActivePromptDb db(services);
    EXPECT_OK(Open(db, spec));
    SentenceSpec sentence_spec{.text = text};
    for (size_t at = 0; at < text.size();) {
      const size_t end = std::min(text.find(' ', at), text.size());
      if (end > at) sentence_spec.words.push_back({WORD_DCT, at, end});
      const size_t word = sentence_spec.words.size() - 1;
      if (end > at && word < phonemes.size())
        sentence_spec.words.back().fields.push_back({LD_W_PHON, phonemes[word]});
      at = end + 1;
    }
    const Sentence sentence = lingdb.Write(sentence_spec);
    WorkingText working(install.rsrc().heap, text, extra_markers);
    EXPECT_OK(working.Consult(db, sentence));
    return working.outcome();
  }

  // One consult of the text as written.
  Outcome ConsultAsWritten(const ApdbSpec& spec, const std::string& text) {
    ActivePromptDb db(services);
    EXPECT_OK(Open(db, spec));
    WorkingText working(install.rsrc().heap, text);
    EXPECT_OK(working.ConsultAsWritten(db));
    return working.outcome();
  }

  TestLingdb lingdb{install.rsrc()};
};

// The contexts of one side of a match, as the boundary conditions define them.
std::set<ApdbCondition> ReferenceContexts(bool at_edge, char punctuation) {
  std::set<ApdbCondition> contexts{ApdbCondition::kAny};
  if (at_edge) {
    contexts.insert({ApdbCondition::kSentence, ApdbCondition::kSentenceOrPhrase});
  } else if (punctuation != 0 && kPhrasePunctuation.find(punctuation) != std::string::npos) {
    contexts.insert(
        {ApdbCondition::kPhrase, ApdbCondition::kSentenceOrPhrase, ApdbCondition::kPhraseOrInside});
  } else {
    contexts.insert(
        {ApdbCondition::kInside, ApdbCondition::kPhonemeGroup, ApdbCondition::kPhraseOrInside});
  }
  if (punctuation != 0) contexts.insert(ApdbCondition::kPunctuation);
  return contexts;
}

bool ReferenceHolds(ApdbCondition condition, char wanted, char found, bool at_edge) {
  if (condition == ApdbCondition::kAny) return true;
  if (!ReferenceContexts(at_edge, found).count(condition)) return false;
  if (condition == ApdbCondition::kPunctuation) return wanted == found;
  return condition != ApdbCondition::kPhonemeGroup;  // the database has no phoneme groups
}

bool IsPunct(char ch) { return kAllPunctuation.find(ch) != std::string::npos; }

// How the walk over the text tells words apart. The normalised text has words between single
// blanks, and its last word has no blank behind it. In the text as written blanks, tabs and line
// ends part the words, and only blanks and punctuation may follow a match at the sentence end.
enum class Text { kNormalised, kAsWritten };

// The first word start at which the prompt text stands, ends a word and meets its conditions.
int ReferenceMatch(Text kind, const std::string& text, const std::string& prompt,
                   ApdbCondition begin, char begin_punctuation, ApdbCondition end,
                   char end_punctuation) {
  const auto space = [&](char ch) {
    return ch == ' ' || (kind == Text::kAsWritten && (ch == '\t' || ch == '\r' || ch == '\n'));
  };
  const auto at_end = [&](size_t from) {
    if (kind == Text::kNormalised) return text.find(' ', from) == std::string::npos;
    return std::all_of(text.begin() + from, text.end(),
                       [&](char ch) { return space(ch) || IsPunct(ch); });
  };
  for (size_t start = 0; start + prompt.size() <= text.size(); ++start) {
    if (start > 0 && !space(text[start - 1])) continue;
    if (text.compare(start, prompt.size(), prompt) != 0) continue;
    size_t after = start + prompt.size();
    while (after < text.size() && IsPunct(text[after])) ++after;
    if (after < text.size() && !space(text[after])) continue;

    size_t back = start;
    while (back > 0 && space(text[back - 1])) --back;
    const char before = back > 0 && IsPunct(text[back - 1]) ? text[back - 1] : 0;
    size_t forward = start + prompt.size();
    while (forward < text.size() && space(text[forward])) ++forward;
    const char behind = forward < text.size() && IsPunct(text[forward]) ? text[forward] : 0;
    if (ReferenceHolds(begin, begin_punctuation, before, start == 0) &&
        ReferenceHolds(end, end_punctuation, behind, at_end(start + prompt.size()))) {
      return int(start);
    }
  }
  return -1;
}

// The prompt "a b" with each pair of boundary conditions, and with each of two punctuation
// characters on both sides.
template <class Check>
void ForEachConditionPair(Check check) {
  for (int b = 0; b <= int(prompts::kLastCondition); ++b) {
    for (int e = 0; e <= int(prompts::kLastCondition); ++e) {
      for (const char p : std::string(",.")) {
        ApdbPrompt prompt = TextPrompt("ab", "a b");
        prompt.begin = ApdbCondition(b);
        prompt.end = ApdbCondition(e);
        prompt.begin_punctuation = prompt.end_punctuation = u8(p);
        SCOPED_TRACE(testing::Message() << "conditions " << b << " " << e << " punctuation " << p);
        check(prompt, p);
      }
    }
  }
}

// The sentences of the two walks: words around one occurrence of the prompt "a b", some with
// punctuation behind them. `space` draws what goes between two words.
template <class Space>
void AddWord(std::mt19937& random, std::string& text, const std::string& word, Space space) {
  static constexpr std::string_view kPunctuation = ",.;!";
  if (!text.empty()) text += space();
  text += word;
  if (random() % 3 == 0) text += kPunctuation[random() % kPunctuation.size()];
}

template <class Space>
void AddWords(std::mt19937& random, std::string& text, int count, Space space) {
  static const std::vector<std::string> kWords = {"a", "b", "a", "b", "ab", "x"};
  for (; count > 0; --count) AddWord(random, text, kWords[random() % kWords.size()], space);
}

TEST_F(Matching, AgreesWithAPlainReferenceOnEveryBoundaryCondition) {
  std::mt19937 random(7);
  const auto space = [&] { return random() % 5 == 0 ? "  " : " "; };
  int matched = 0;
  for (int sentence = 0; sentence < 20; ++sentence) {
    std::string text;
    AddWords(random, text, int(random() % 3), space);
    AddWord(random, text, "a b", space);
    AddWords(random, text, int(random() % 3), space);
    SCOPED_TRACE("'" + text + "'");
    ForEachConditionPair([&](const ApdbPrompt& prompt, char p) {
      const int expected =
          ReferenceMatch(Text::kNormalised, text, "a b", prompt.begin, p, prompt.end, p);
      matched += expected >= 0;
      EXPECT_EQ(Consult(FinchDatabase({{.prompts = {prompt}}}), text).PromptAt(), expected);
    });
  }
  EXPECT_GT(matched, 200);  // the sentences are not too hard to match
}

TEST_F(Matching, TheTextAsWrittenAgreesWithAPlainReferenceOnEveryBoundaryCondition) {
  std::mt19937 random(11);
  const std::vector<std::string> spaces = {" ", " ", "\t", "\n", " \r\n", "  "};
  const auto space = [&] { return spaces[random() % spaces.size()]; };
  int matched = 0;
  for (int sentence = 0; sentence < 16; ++sentence) {
    std::string text;
    AddWords(random, text, int(random() % 3), space);
    AddWord(random, text, "a b", space);
    // Every other sentence ends with the prompt, half of them with blanks behind it.
    AddWords(random, text, sentence % 2 == 0 ? 0 : int(random() % 3), space);
    if (sentence % 4 < 2) text += spaces[random() % spaces.size()];
    SCOPED_TRACE("'" + text + "'");
    ForEachConditionPair([&](const ApdbPrompt& prompt, char p) {
      ApdbSpec spec = FinchDatabase({{.prompts = {prompt}}});
      spec.attributes.push_back({"OriOrth", ""});
      const Outcome outcome = ConsultAsWritten(spec, text);
      const int expected =
          ReferenceMatch(Text::kAsWritten, text, "a b", prompt.begin, p, prompt.end, p);
      matched += expected >= 0;
      EXPECT_EQ(outcome.PromptAt(), expected);
      if (expected >= 0) {
        EXPECT_EQ(outcome.text, text.substr(0, expected) + text.substr(expected + 3));
      }
    });
  }
  EXPECT_GT(matched, 150);
}

// Text, markers, words and consult items describe one sentence after whatever was inserted.
void ExpectAgreement(const Outcome& outcome, const Sentence& sentence, size_t original_size,
                     i16 delta) {
  const std::string& text = outcome.text;
  EXPECT_EQ(i64(text.size()) - i64(original_size), delta);
  u32 at = kBase;
  for (const prompts::ConsultItem& item : outcome.items) {
    EXPECT_EQ(item.from, at) << text;
    at = item.end();
  }
  EXPECT_EQ(at, kBase + text.size()) << text;
  for (size_t k = 1; k < outcome.markers.size(); ++k) {
    const MarkerT& marker = outcome.markers[k];
    EXPECT_GE(marker.cur_pos, outcome.markers[k - 1].cur_pos) << text;
    EXPECT_LE(marker.cur_pos + marker.cur_len, kBase + text.size()) << text;
  }
  size_t end = 0;
  for (const Word word : sentence.Words()) {
    if (word.Is(WORD_PHRASE)) continue;
    EXPECT_LE(end, word.From()) << text;
    EXPECT_LT(word.From(), word.To()) << text;
    EXPECT_LE(word.To(), text.size()) << text;
    // The database still has the old text: the stage writes the new one back.
    const std::string spelled = text.substr(word.From(), word.To() - word.From());
    EXPECT_EQ(spelled.find_first_of(" _"), spelled.npos) << text << " at " << word.From();
    end = word.To();
  }
}

TEST_F(Matching, AfterAnInsertionTextMarkersWordsAndItemsAgree) {
  install.log.SetLevel(kLogDetail);  // with the trace records and log lines
  std::mt19937 random(3);
  const std::vector<std::string> words = {"a", "b", "c", "x", "\xc2\xa7"};
  const std::vector<std::string> prompt_texts = {"a b", "a b c", "b"};
  int inserted = 0;
  for (int round = 0; round < 300; ++round) {
    std::string text;
    for (int w = 1 + int(random() % 6); w > 0; --w) {
      text += (text.empty() ? "" : " ") + words[random() % words.size()];
      if (random() % 4 == 0) text += ",";
    }
    const std::string prompt_text = prompt_texts[random() % prompt_texts.size()];
    ApdbPrompt prompt = TextPrompt("p", prompt_text);
    prompt.words.resize(1 + random() % 4, {.text = "w", .unit_ids = {9}});
    // Each further prompt word stands for no word of the text, for one, or for two joined; the
    // text words that are left join the last.
    const size_t text_words = 1 + std::count(prompt_text.begin(), prompt_text.end(), ' ');
    for (size_t used = text_words + 1; random() % 3 == 0 && used > text_words;) {
      prompt.alignment.emplace();
      used = 1;
      for (size_t j = 1; j < prompt.words.size(); ++j)
        used += prompt.alignment->emplace_back(random() % 3);
    }
    if (prompt.alignment &&
        1 + std::accumulate(prompt.alignment->begin(), prompt.alignment->end(), size_t{0}) >
            text_words) {
      prompt.alignment.reset();
    }
    std::vector<MarkerT> markers;
    if (random() % 2 == 0)
      markers.push_back({.type = MARKER_WORD, .cur_pos = u32(text.size() / 2)});
    const Outcome outcome = Consult(FinchDatabase({{.prompts = {prompt}}}), text, markers);
    inserted += outcome.PromptAt() >= 0;
    ExpectAgreement(outcome, lingdb.sentence(), text.size(), outcome.delta);
    if (HasFailure()) {
      for (const Word word : lingdb.sentence().Words())
        std::cerr << word.Type() << " " << word.From() << "-" << word.To() << "\n";
      std::cerr << "from '" << text << "' by " << *prompt.system_norm << " with "
                << prompt.words.size() << " words" << (prompt.alignment ? " aligned" : "") << "\n";
      break;
    }
  }
  EXPECT_GT(inserted, 50);
}

// Damaged alignment tables that promise more text words than the match has: the words behind the
// match keep their text and spans, and no prompt word reaches over them.
TEST_F(Matching, AlignmentBeyondTheMatchLeavesTheWordsBehindIt) {
  for (const std::vector<std::uint8_t>& alignment :
       std::vector<std::vector<std::uint8_t>>{{1, 1}, {3, 1}, {2, 2}}) {
    SCOPED_TRACE(testing::PrintToString(alignment));
    ApdbPrompt prompt = TextPrompt("ab", "a b");
    prompt.words.resize(3, {.text = "w", .unit_ids = {9}});
    prompt.alignment = alignment;
    const Outcome outcome = Consult(FinchDatabase({{.prompts = {prompt}}}), "a b c d");
    ASSERT_EQ(outcome.PromptAt(), 0);
    EXPECT_EQ(outcome.text.substr(3), " c d");
    size_t end = 0;
    std::vector<std::string> spoken;
    for (const Word word : lingdb.sentence().Words()) {
      if (word.Is(WORD_PHRASE)) continue;
      EXPECT_LE(end, word.From());
      end = word.To();
      if (word.Is(WORD_BEG_PROMPT) || word.Is(WORD_PROMPT)) {
        EXPECT_LE(word.To(), 3u);
      }
      if (word.Is(WORD_DCT))
        spoken.push_back(outcome.text.substr(word.From(), word.To() - word.From()));
    }
    EXPECT_THAT(spoken, testing::ElementsAre("c", "d"));
  }
}

TEST_F(Matching, APhonemeGroupAsksTheNeighbouringWord) {
  ApdbPrompt begin = TextPrompt("ab", "a b");
  begin.begin = ApdbCondition::kPhonemeGroup;
  begin.begin_punctuation = 5;
  ApdbSpec spec = FinchDatabase({{.prompts = {begin}}});
  spec.phoneme_groups = {{5, "n m"}};
  EXPECT_EQ(Consult(spec, "x a b", {}, {"\"Im", "a", "b"}).PromptAt(), 2);
  EXPECT_EQ(Consult(spec, "x a b", {}, {"\"Ik", "a", "b"}).PromptAt(), -1);
  // At the start of the sentence there is no neighbour.
  EXPECT_EQ(Consult(spec, "a b", {}, {"a", "b"}).PromptAt(), -1);

  ApdbPrompt end = TextPrompt("ab", "a b");
  end.end = ApdbCondition::kPhonemeGroup;
  end.end_punctuation = 5;
  spec.groups[0].prompts = {end};
  // Behind stress marks only.
  EXPECT_EQ(Consult(spec, "a b y", {}, {"a", "b", "'2my"}).PromptAt(), 0);
  EXPECT_EQ(Consult(spec, "a b y", {}, {"a", "b", "'kmy"}).PromptAt(), -1);
}

TEST_F(Matching, TheTextAsWrittenLosesTheMatchAndSplitsItsStretch) {
  ApdbSpec spec = FinchDatabase({{.prompts = {TextPrompt("p", "p0")}}});
  spec.attributes.push_back({"OriOrth", ""});
  ActivePromptDb db(services);
  ASSERT_OK(Open(db, spec));
  WorkingText working(install.rsrc().heap, "p0\tx",
                      {{.type = MARKER_WORD, .cur_pos = 1}, {.type = MARKER_WORD, .cur_pos = 3}});
  ASSERT_OK(working.items.Add({false, kBase + 4, 0}));
  ASSERT_OK(working.ConsultAsWritten(db));
  EXPECT_EQ(working.text, "\tx");
  EXPECT_EQ(working.delta, -2);
  EXPECT_THAT(
      DescribeMarkers(working.markers.span()),
      testing::ElementsAre("SYNC@40+4", "INSERT_PROMPT(shop::p)@40+2", "WORD@40", "WORD@41"));
  const ConsultItems& items = working.items;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_FALSE(items[0].consult);
  EXPECT_EQ(items[0].len, 0u);
  EXPECT_TRUE(items[1].consult);
  EXPECT_EQ(items[1].from, kBase);
  EXPECT_EQ(items[1].len, 2u);
  EXPECT_EQ(items[2].from, kBase + 2);
}

// Matches are held as 16-bit offsets: one beyond them is not taken (it used to be cut at the
// offset's low 16 bits, and the stretch behind it split without end).
TEST_F(Matching, APromptBeyondSixtyFourKilobytesIsNotMatched) {
  ApdbSpec spec = FinchDatabase({{.prompts = {TextPrompt("ab", "a b")}}});
  spec.attributes.push_back({"OriOrth", ""});
  std::string long_text;
  for (int i = 0; i < 35000; ++i) long_text += "x ";
  EXPECT_EQ(ConsultAsWritten(spec, "a b " + long_text + "a b y").text, " " + long_text + "a b y");
}

// The markers behind a match move back by its length however far behind it they stand (those
// more than 32767 bytes behind used to land on the match).
TEST_F(Matching, MarkersFarBehindAMatchMoveBackByItsLength) {
  ApdbSpec spec = FinchDatabase({{.prompts = {TextPrompt("ab", "a b")}}});
  spec.attributes.push_back({"OriOrth", ""});
  ActivePromptDb db(services);
  ASSERT_OK(Open(db, spec));
  const std::string text = "a b " + std::string(40000, 'x') + " y";
  WorkingText working(
      install.rsrc().heap, text,
      {{.type = MARKER_WORD, .cur_pos = 4}, {.type = MARKER_WORD, .cur_pos = 40005}});
  ASSERT_OK(working.ConsultAsWritten(db));
  EXPECT_EQ(std::string(working.text), text.substr(3));
  EXPECT_THAT(DescribeMarkers(working.markers.span()),
              testing::ElementsAre("SYNC@40+40006", "INSERT_PROMPT(shop::ab)@40+3", "WORD@41",
                                   "WORD@40042"));
}

TEST_F(Matching, AnEmptyPromptTextMatchesNowhere) {
  ApdbPrompt empty{.name = "e", .user_norm = "", .system_norm = "%\xc3\x84ph"};
  ApdbSpec spec = FinchDatabase({{.prompts = {empty}}});
  spec.attributes.push_back({"OriOrth", ""});
  EXPECT_EQ(Consult(spec, "a b").PromptAt(), -1);
  ActivePromptDb db(services);
  ASSERT_OK(Open(db, spec));
  WorkingText working(install.rsrc().heap, "a b", {}, 0);
  ASSERT_OK(working.ConsultAsWritten(db));
  EXPECT_EQ(working.items.size(), 1u);
}

// A "§" of the compared text is a slot that a user-normalised word with the prompt's phonemes
// fills.
TEST_F(Matching, APhoneticSlotNeedsAUserWordWithItsPhonemes) {
  const std::string text = "x say \xc2\xa7 now";
  struct Case {
    std::string system_norm;
    WordType slot_type;
    std::string slot_phonemes;
    int at;
  };
  for (const Case& c : std::vector<Case>{
           {"say \xc2\xa7 now%\xc3\x84h@l", WORD_USER_TN, "h@l", 2},
           {"say \xc2\xa7 now%\xc3\x84h@l%\xc3\x84", WORD_USER_TN, "h@l", 2},
           {"say \xc2\xa7 now%\xc3\x84h@l", WORD_USER_TN, "h@", -1},
           {"say \xc2\xa7 now%\xc3\x84h@l", WORD_DCT, "h@l", -1},
           // Without a phoneme part the slot is not looked at.
           {"say \xc2\xa7 now", WORD_DCT, "other", 2},
       }) {
    ApdbPrompt prompt{.name = "say", .user_norm = "say it now", .system_norm = c.system_norm};
    prompt.words = {{.text = "say", .unit_ids = {1}},
                    {.text = "\xc2\xa7", .unit_ids = {2}},
                    {.text = "now", .unit_ids = {3}}};
    ActivePromptDb db(services);
    ASSERT_OK(Open(db, FinchDatabase({{.prompts = {prompt}}})));
    const Sentence sentence =
        lingdb.Write({.text = text,
                      .words = {{WORD_DCT, 0, 1},
                                {WORD_DCT, 2, 5},
                                {c.slot_type, 6, 8, {{LD_W_PHON, c.slot_phonemes}}},
                                {WORD_DCT, 9, 12}}});
    WorkingText working(install.rsrc().heap, text);
    ASSERT_OK(working.Consult(db, sentence));
    EXPECT_EQ(working.outcome().PromptAt(), c.at) << c.system_norm << " " << c.slot_phonemes;
  }
}

TEST_F(Matching, ProsodyMarkersSetTheContexts) {
  ApdbPrompt prompt = TextPrompt("ab", "a b");
  prompt.begin = ApdbCondition::kSentence;
  const ApdbSpec spec = FinchDatabase({{.prompts = {prompt}}});
  EXPECT_EQ(Consult(spec, "x a b").PromptAt(), -1);
  const MarkerT sentence_break{.type = MARKER_PROSODY, .cur_pos = 2, .arg = "sentence-break"};
  EXPECT_EQ(Consult(spec, "x a b", {sentence_break}).PromptAt(), 2);
  const MarkerT medial{.type = MARKER_PROSODY, .arg = "medial"};
  EXPECT_EQ(Consult(spec, "a b", {medial}).PromptAt(), -1);
}

TEST_F(Matching, EscapesSwitchPromptsOff) {
  ApdbPrompt recorded = TextPrompt("ab", "a b");
  const ApdbSpec spec = FinchDatabase({{.recorded = true, .prompts = {recorded}}});
  const MarkerT inside{.type = MARKER_SET_VOLUME_100, .cur_pos = 4, .arg = 50};
  const MarkerT at_start{.type = MARKER_SET_VOLUME_100, .cur_pos = 2, .arg = 50};
  EXPECT_EQ(Consult(spec, "x a b", {inside}).PromptAt(), -1);
  const Outcome outcome = Consult(spec, "x a b", {at_start});
  EXPECT_EQ(outcome.PromptAt(), 2);
  EXPECT_THAT(
      DescribeMarkers(outcome.markers),
      testing::ElementsAre("SYNC@40+5", "SET_VOLUME_100(50)@42",
                           "INSERT_AUDIO(x-kalimorix-speechbase://apdb/cs/finch/shop/f22#0)@42",
                           "INSERT_PROMPT(shop::ab)@42+3"));
  EXPECT_THAT(DescribeWords(lingdb.sentence()),
              testing::ElementsAre("DCT[x]", "BEG_REC_PROMPT[a]", "REC_PROMPT[b]"));

  const ApdbSpec typed = FinchDatabase({{.tn_type = "date", .prompts = {recorded}}});
  const MarkerT date{.type = MARKER_SET_TN, .cur_pos = 0, .arg = "date"};
  const MarkerT normal_inside{.type = MARKER_SET_TN, .cur_pos = 4, .arg = "normal"};
  const MarkerT normal_behind{.type = MARKER_SET_TN, .cur_pos = 5, .arg = "normal"};
  EXPECT_EQ(Consult(typed, "x a b", {}).PromptAt(), -1);
  EXPECT_EQ(Consult(typed, "x a b", {date}).PromptAt(), 2);
  EXPECT_EQ(Consult(typed, "x a b", {date, normal_inside}).PromptAt(), -1);
  EXPECT_EQ(Consult(typed, "x a b y", {date, normal_behind}).PromptAt(), 2);
}

TEST_F(Matching, ARecordedPromptWithoutAudioLeavesTheSentence) {
  const ApdbSpec spec = FinchDatabase({{.recorded = true, .prompts = {TextPrompt("ab", "a b")}}});
  ActivePromptDb db(services);
  // Fetched audio needs a fetcher, which this install lacks.
  ASSERT_OK(Open(db, spec, std::string(prompts::kPromptContentType) + ";uriprefix=x/"));
  const Sentence sentence = lingdb.Write({.words = {{"x"}, {"a"}, {"b"}}});
  WorkingText working(install.rsrc().heap, "x a b");
  ASSERT_OK(working.Consult(db, sentence));
  const Outcome outcome = working.outcome();
  EXPECT_EQ(outcome.text, "x a b");
  EXPECT_EQ(outcome.markers.size(), 1u);
  EXPECT_THAT(DescribeWords(lingdb.sentence()), testing::ElementsAre("DCT[x]", "DCT[a]", "DCT[b]"));
  EXPECT_FALSE(install.log.HasEvent(14));
}

TEST(PhoneticInput, GovernsTheTextUpToTheNextRegion) {
  const std::string text = "x \xc2\xa7 \xc2\xa7 y";
  const std::vector<MarkerT> markers = {
      {.type = MARKER_SYNC, .cur_pos = 10, .cur_len = u32(text.size())},
      {.type = MARKER_SET_PHON, .cur_pos = 11, .arg = "#a_b_c#"},
      {.type = MARKER_SET_TN, .cur_pos = 17, .arg = "normal"}};
  prompts::PhonRange range;
  ASSERT_TRUE(prompts::hlp_GetRangeForSETPHON(text, markers, 1, range));
  EXPECT_EQ(range.phoneme_words, 3);
  EXPECT_EQ(range.fillers, 2);
  EXPECT_EQ(range.extra_words, 1);
  EXPECT_EQ(range.start, 1u);
  EXPECT_EQ(range.last_word_start, 1u);
  EXPECT_FALSE(prompts::hlp_GetRangeForSETPHON(text, markers, 2, range));
  const std::vector<MarkerT> fewer = {markers[0],
                                      {.type = MARKER_SET_PHON, .cur_pos = 11, .arg = "a"}};
  EXPECT_FALSE(prompts::hlp_GetRangeForSETPHON(text, fewer, 1, range));
}

}  // namespace
}  // namespace kx::test
