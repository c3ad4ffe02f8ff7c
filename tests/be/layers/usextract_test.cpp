/*
 * Sentences are written into a linguistic database and run through the feature extractor, whose
 * layers are then compared with expected values, mostly one digit or symbol for each phoneme slot.
 * The fixture holds a small voice of 13 symbols, which tests alter before a run to switch on
 * features, rules or thresholds. Its Run keeps the order of calls: ProcessStart counts the slots,
 * allocateLayers makes room for them and Process fills them. The test runtime records log events,
 * so the tests also tell input that is reported and skipped from input that ends the run with an
 * error code.
 */
#include "be/layers/usextract.h"

#include <gmock/gmock.h>

#include <numeric>
#include <random>

#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using Rule = GenericContextRule;

// A symbol's place here is its index in the class strings of the fixture: b and g, at 10 and 11,
// are the plosives, and @ to i, at 1 to 6, the vowels. A change here needs the same change in
// those strings.
constexpr std::string_view kAlphabet = "#@OeIoihlDbgw";
constexpr u32 kNo = PromptSegmentIds::kNone;

// The caller's fields come last, behind the default prominence 0 and the 1 that a stress mark
// adds: "bIg with a prominence of 2 lists 0, 1 and 2, in that order. The words made here have a
// text of two bytes, so the third one starts at byte 6.
WordSpec Spoken(std::string phonetics, WordSpec::Fields fields = {}, WordType type = WORD_DCT) {
  fields.insert(fields.begin(), {{LD_W_PHON, phonetics}, {LD_W_PRM, "0"}});
  if (phonetics.find_first_of("'\"") != std::string::npos) {
    fields.insert(fields.begin() + 2, {LD_W_PRM, "1"});
  }
  return {type, "ab", fields};  // three bytes from word to word
}

// A coherent prompt has two segment ids for each phoneme of the carrier, and the carrier may
// differ from the phonetics to be spoken.
WordSpec Prompt(WordType type, std::string phonetics, std::string carrier, std::vector<u32> ids) {
  return Spoken(phonetics, {{LD_W_SPTCHK, carrier}, {LD_W_SGT, ids}}, type);
}

// This makes the 16 slots #h@lODe#bIgwoli#. The pause of 200 after De gets slot 7, the silence
// between the phrases.
SentenceSpec TwoPhrases() {
  return {.words = {{WORD_PHRASE, 0, 6, {{LD_W_TNTAG, "P"}, {LD_W_PRIORITY, 0}}},
                    Spoken("h@-\"lO", {{LD_W_PRM, "2"}}),
                    Spoken("De", {{LD_W_SILDUR, 200}}),
                    {WORD_PHRASE, 6, 11, {{LD_W_TNTAG, "T"}, {LD_W_PRIORITY, 1}}},
                    Spoken("\"bIg", {{LD_W_PRM, "2"}}),
                    Spoken("'wo-li")}};
}

class UsextractTest : public testing::Test {
 protected:
  explicit UsextractTest(u32 log_level = kLogNotice) : runtime(log_level) {
    for (size_t i = 0; i < kAlphabet.size(); ++i) voice.symbol_index[u8(kAlphabet[i])] = u8(i);
    EXPECT_OK(voice.vowel_classes.Assign("CVVVVVVCCCCCC"));
    EXPECT_OK(voice.voicing_classes.Assign("uvvvvvvuvvvvv"));
    EXPECT_OK(voice.plosive_classes.Assign("0000000000110"));
    EXPECT_OK(voice.structure_characters.Assign("-\"'"));
  }

  // The fill has to come first, as it would overwrite the kNoSlot of the sentence type.
  void UseAllFeatures() {
    voice.presel_slots.fill(0);
    voice.presel_slots[PreselKind::kSentenceType] = UsextractVoiceConfig::kNoSlot;
    voice.SwitchOnParametricLayers();
  }

  ErrorCode Run(const Sentence& sentence) {
    voice.SwitchOnUnitSelectionLayers();
    bool end_of_input = false;
    KX_TRY(extractor.ProcessStart(sentence, voice, end_of_input));
    // Process may end with another number of slots than was counted, so the count is kept here for
    // comparison.
    counted = layers.phoneme_count;
    KX_TRY(extractor.allocateLayers(counted));
    return extractor.Process(sentence);
  }
  ErrorCode Run(const SentenceSpec& spec) { return Run(db.Write(spec)); }
  ErrorCode RunWord(std::string phonetics) { return Run({.words = {Spoken(phonetics)}}); }

  std::string Symbols() { return std::string(AsText(Used(layers[Layer::kPhoneme]))); }
  // A hexadecimal digit for each slot.
  std::string Digits(LayerView<u8> layer) {
    std::string digits;
    for (u8 value : Used(layer)) digits += value < 16 ? "0123456789abcdef"[value] : '?';
    return digits;
  }
  std::string Digits(int kind) { return Digits(layers[Layer(kind)]); }
  template <class T>
  std::vector<T> Used(LayerView<T> layer) {
    // Only slots in use are compared. A layer that is not switched on comes back empty, which the
    // tests rely on.
    const std::span<T> values = layer.Range(0, layers.phoneme_count);
    return {values.begin(), values.end()};
  }
  std::vector<u32> Ids() {
    std::vector<u32> ids;
    for (const auto& [first, second] : Used(layers.PromptIds())) {
      ids.insert(ids.end(), {first, second});
    }
    // Each slot has two ids. Those of the first and the last slot, the outer silences, are cut
    // off: #h@# has 8 ids and gives 4.
    return {ids.begin() + 2, ids.end() - 2};
  }

  void AddRule(std::vector<std::tuple<Layer, i8, std::string>> conditions, Rule::Action action) {
    ASSERT_OK(voice.context_rules.Emplace(runtime.heap));
    for (const auto& [kind, offset, values] : conditions) {
      Rule::Condition condition{.source = u8(kind), .offset = offset};
      // Each character is one allowed value, so the same string serves for symbols, as "h", and
      // for numbers, where {0} is the single value zero.
      for (char value : values) condition.Allow(u8(value));
      ASSERT_OK(voice.context_rules.back().conditions.Add(condition));
    }
    ASSERT_OK(voice.context_rules.back().actions.Add(action));
  }

  // The order of the members matters: the database, the voice and the extractor are built from the
  // runtime, and layers refers into the extractor.
  TestRuntime runtime;
  TestLingdb db{runtime.rsrc};
  UsextractVoiceConfig voice{runtime.heap};
  Usextract extractor{runtime.heap, Log(runtime.rsrc, tts_kx_modInfoFeatextract)};
  UsextractLayers& layers = extractor.layers();
  size_t counted = 0;
};

TEST_F(UsextractTest, SentenceWithAPauseGivesTheLayersWorkedOutByHand) {
  // Each string has a digit for each slot, below the symbol in the comment line. Slot 3, the l of
  // "lO, has 0 in kind 7 and 1 in kind 8, as it starts a syllable without ending it, and 3 in kind
  // 9 for its double quote; the single quote of 'wo gives 2.
  const std::map<int, std::string> basic = {
      //   #h@lODe#bIgwoli#
      {7, "1010101100101011"},  {8, "1101010110010101"},  {9, "0003300033322000"},
      {10, "3113333333311333"}, {11, "1111144333355555"}, {12, "0010203200201030"},
      {13, "1112222222222333"}, {14, "3333333333333331"}, {15, "1111111000000000"},
      {16, "4006644000066444"}, {17, "3006611300044333"}, {18, "0003300066611000"},
      {19, "0112200022200000"}, {20, "4333322400044444"}, {21, "4031404402403144"},
      {22, "1222222133322221"}, {29, "2222222222222222"}};
  const std::map<int, std::string> optional = {
      {31, "0010000000001000"}, {32, "0441100044400110"},  {34, "1112211122222331"},
      {35, "1111122222233333"}, {36, "1221111111122111"},  {37, "1222211111122221"},
      {65, "4222200422211114"}, {66, "d22aa44d555bb11d"},  {67, "9882288911166889"},
      {68, "a222244a5551111a"}, {69, "6501020640020106"},  {70, "6010204600201056"},
      {71, "6551122644444116"}, {72, "6112244622211556"},  {73, "6555522644422226"},
      {74, "6222244622255556"}, {75, "0000044000000440"},  {76, "3000000311111113"},
      {77, "6551122644422116"}, {171, "0112211011111220"}, {172, "0221111011122110"}};

  // The plain run has to come first, since the features are not switched off again. It shows the
  // optional layers empty; the second run shows them filled and the basic ones unchanged.
  for (const bool full : {false, true}) {
    if (full) UseAllFeatures();
    ASSERT_OK(Run(TwoPhrases()));
    EXPECT_EQ(Symbols(), "#h@lODe#bIgwoli#");
    EXPECT_EQ(AsText(Used(layers[Layer::kPlosiveClass])), "X000000X1010000X");
    EXPECT_EQ(layers.Words(Layer::kDuration)[7], 200);
    for (const auto& [kind, digits] : basic) EXPECT_EQ(Digits(kind), digits) << kind;
    for (const auto& [kind, digits] : optional) EXPECT_EQ(Digits(kind), full ? digits : "") << kind;
    EXPECT_THAT(runtime.log.events, IsEmpty());
  }
}

TEST_F(UsextractTest, SlotsCountedAreWrittenAndMarkersAddUp) {
  UseAllFeatures();
  // The fixed seed and the plain remainders give the same 300 sentences in each run, so a failure
  // can be repeated.
  std::mt19937 random(7);
  const auto pick = [&](const auto& choices) { return choices[random() % std::size(choices)]; };
  constexpr WordType kTypes[] = {WORD_DCT,        WORD_DCT,           WORD_USER,
                                 WORD_PUNCT,      WORD_BEG_PROMPT,    WORD_PROMPT,
                                 WORD_REC_PROMPT, WORD_BEG_REC_PROMPT};
  constexpr MarkerType kMarkers[] = {MARKER_WORD, MARKER_INSERT_PAUSE, MARKER_INSERT_AUDIO};
  for (int round = 0; round < 300; ++round) {
    SentenceSpec spec{.text = std::string(40, 'a')};
    bool recorded = false;
    // At most ten words of three bytes are made, the last ending at byte 29, within the 40 bytes
    // of text.
    for (u32 from = 0, end = random() % 30; from < end; from += 3) {
      std::string phonetics;
      // The choice includes an unknown x, stray stress marks and unclosed backslashes, so
      // malformed phonetics are part of what has to add up.
      for (int n = random() % 7; n > 0; --n) phonetics += pick(std::string_view("h@lO#-*'\"\\x"));
      const WordType type = pick(kTypes);
      recorded |= type == WORD_BEG_REC_PROMPT;
      spec.words.push_back({type,
                            from,
                            from + 2,
                            {{LD_W_PHON, phonetics},
                             {LD_W_SPTCHK, phonetics},
                             {LD_W_SGT, std::vector<u32>(2 * (1 + random() % 3), 5)},
                             {LD_W_SILDUR, u16(random() % 4 == 0 ? 100 : 0)}}});
      // About one word in forty gets 300 markers, more than the 253 that one slot takes, to force
      // the overflow into later slots.
      for (int n = random() % 40 == 0 ? 300 : random() % 3; n > 0; --n) {
        spec.markers.push_back({.type = pick(kMarkers), .cur_pos = from + 1});
      }
    }
    ASSERT_OK(Run(spec));
    const std::vector<u8> counts = Used(layers[Layer::kMarkerCount]);
    // The extractor adds one marker of its own, hence the 1.
    ASSERT_EQ(std::accumulate(counts.begin(), counts.end(), 0u), spec.markers.size() + 1);
    // The count holds only without those two cases: a recorded prompt gives up the slots of its
    // phonemes, and an overflow can add silences. With 252 markers and the added one, a slot is
    // just full.
    if (!recorded && spec.markers.size() < 253) {
      ASSERT_EQ(layers.phoneme_count, counted);
    }
    ASSERT_TRUE(Symbols().ends_with('#'));
  }
}

TEST_F(UsextractTest, MarkersAndPausesFindTheirSlots) {
  // The words start at bytes 0, 3, 6 and 9. The two pauses of 60000 meet in slot 0 and stop at
  // 65535, the most that 16 bits hold. The audio marker at 3, where a word starts, puts a silence
  // of 5 before @; the one at 5, inside that word, does not.
  const SentenceSpec spec{
      .words = {Spoken("h"), Spoken("@"), Spoken("l", {{LD_W_SILDUR, 80}}), Spoken("O")},
      .markers = {{.type = MARKER_INSERT_PAUSE, .arg = 60000},
                  {.type = MARKER_INSERT_PAUSE, .arg = 60000},
                  {.type = MARKER_INSERT_AUDIO, .cur_pos = 3, .arg = "cut"},
                  {.type = MARKER_INSERT_AUDIO, .cur_pos = 5, .arg = "no cut"},
                  {.type = MARKER_INSERT_PAUSE, .cur_pos = 6, .arg = 1},
                  {.type = MARKER_INSERT_PAUSE, .cur_pos = 8, .arg = 80},
                  {.type = MARKER_WORD, .cur_pos = 9},
                  {.type = MARKER_INSERT_PAUSE, .cur_pos = 11, .arg = 30}}};
  ASSERT_OK(Run(spec));
  // With the sentence gone, the marker's text can only come from the layers' own copy. Its index
  // is 4 and not 3 because the added marker is the first.
  ASSERT_OK(db.sentence().Clear());
  EXPECT_EQ(layers.markers()[4].text(), "no cut");
  EXPECT_EQ(Symbols(), "#h#@l#O#");
  EXPECT_EQ(Digits(5), "30012111");
  EXPECT_THAT(Used(layers.Words(Layer::kDuration)), ElementsAre(65535, 0, 5, 0, 0, 80, 0, 30));

  // Another caller gets marked pauses only for a parametric voice.
  Usextract other(runtime.heap, Log(runtime.rsrc, kUselectModule));
  // Only the pause in slot 5 depends on the name of the voice; the silence of 5 for the audio
  // marker stays in both cases.
  for (const auto& [name, pause] : {std::pair{"select/a/bet2f16", 0}, {"select/a/bet3f16", 80}}) {
    bool end = false;
    ASSERT_OK(voice.name.Assign(name));
    ASSERT_OK(other.ProcessStart(db.Write(spec), voice, end));
    ASSERT_OK(other.allocateLayers(8));
    ASSERT_OK(other.Process(db.sentence()));
    EXPECT_EQ(other.layers().Words(Layer::kDuration)[5], pause);
    EXPECT_EQ(other.layers().Words(Layer::kDuration)[2], 5);
  }
}

TEST_F(UsextractTest, TooManyMarkersGoToLaterSlots) {
  SentenceSpec spec{.words = {Spoken("h@")}};
  // With the added marker, 301 fall on the first slot: 253 stay and 48 go to h. The 600 pauses
  // need 253 + 253 + 94, so two more silences follow the last one. Their durations of 1 still add
  // up to 600 in slot 3 alone.
  spec.markers.assign(300, {.type = MARKER_WORD});
  spec.markers.insert(spec.markers.end(), 600,
                      {.type = MARKER_INSERT_PAUSE, .cur_pos = 2, .arg = 1});
  ASSERT_OK(Run(spec));
  EXPECT_EQ(Symbols(), "#h@###");
  EXPECT_THAT(Used(layers[Layer::kMarkerCount]), ElementsAre(253, 48, 0, 253, 253, 94));
  EXPECT_THAT(Used(layers.Words(Layer::kDuration)), ElementsAre(0, 0, 0, 600, 0, 0));
  // Passing on 250 leaves 3 in slot 0. Slot 1 would have 48 + 250 = 298, so it keeps 253 and hands
  // 45 to slot 2.
  layers.PassMarkersOn(0, 250);
  EXPECT_THAT(Used(layers[Layer::kMarkerCount]), ElementsAre(3, 253, 45, 253, 253, 94));
}

TEST_F(UsextractTest, SentenceWithoutTextHasSlotsOnlyForAudibleMarkers) {
  // A bookmark is enough for a sentence of two silences. A word marker alone is not, and that run
  // fails with an event.
  ASSERT_OK(Run({.markers = {{.type = MARKER_INSERT_BOOKMARK, .arg = "a"}}}));
  EXPECT_EQ(Symbols(), "##");
  EXPECT_EQ(Run({.markers = {{.type = MARKER_WORD}}}), 0x84e02011);
  EXPECT_THAT(runtime.log.EventIds(), ElementsAre(19010));
}

TEST_F(UsextractTest, RefusesWhatDoesNotFit) {
  ASSERT_OK(Run(TwoPhrases()));
  // The sentence needs 16 slots, so 15 are one too few. Process is called directly here, because
  // Run would allocate the right number again.
  ASSERT_OK(extractor.allocateLayers(15));
  EXPECT_EQ(extractor.Process(db.sentence()), 0x84e02106);
  EXPECT_EQ(runtime.log.FindEvent(19011)->Value("required"), "16");
  // With the two silences this makes 32768 slots, one more than a signed 16-bit number can count.
  // The refused run also leaves no sentence in the layers.
  EXPECT_EQ(RunWord(std::string(32766, 'h')), 0x84e02106);
  EXPECT_FALSE(layers.holds_sentence());
}

TEST_F(UsextractTest, MalformedPhoneticsAreReportedAndSkipped) {
  // Each entry breaks one rule and expects exactly one event. The run still succeeds with the
  // symbols that remain: in 'hx@ the x is left out, and both h and @ are kept in one syllable.
  // Empty phonetics leave just the outer silences.
  const struct {
    std::string phonetics, symbols, syllable_ends;
    u32 event;
  } cases[] = {{"'h--@", "#h@#", "1111", 19019}, {"'h-*@", "#h@#", "1111", 19016},
               {"'hx@", "#h@#", "1011", 19012},  {"h\"@", "#h@#", "1011", 19013},
               {"h'@", "#h@#", "1011", 19014},   {"h`@", "#h@#", "1011", 19015},
               {"'h-", "#h#", "111", 19013},     {"'", "##", "11", 19017},
               {"\\hl\\@", "#@#", "111", 19018}, {"", "##", "11", 19020},
               {"\\h", "#h#", "111", 19012}};
  for (const auto& [phonetics, symbols, syllable_ends, event] : cases) {
    SCOPED_TRACE(phonetics);
    // Events pile up over the runs, so the log is emptied for each case.
    runtime.log.Clear();
    ASSERT_OK(RunWord(phonetics));
    EXPECT_EQ(Symbols(), symbols);
    EXPECT_EQ(Digits(7), syllable_ends);
    EXPECT_THAT(runtime.log.EventIds(), ElementsAre(event));
  }
  // The extractor writes back to the sentence: the * becomes the ordinary syllable mark in the
  // database itself.
  ASSERT_OK(RunWord("h*@"));
  EXPECT_EQ(db.sentence().FirstWord().NextSpoken().Text(LD_W_PHON), "h-@");
}

TEST_F(UsextractTest, SentenceTypesAndTones) {
  UseAllFeatures();
  ASSERT_OK(RunWord("h@"));
  EXPECT_EQ(Digits(29), "0000");
  // The digit at the end of a syllable is its tone and applies to each phoneme in it: 3 is stored
  // as 2, 2 as 1 and 5 as 0. The marked type TQ gives 1 in the whole sentence as long as the voice
  // has no slot for sentence types.
  ASSERT_OK(RunWord("h@3-\\TQ\\lO5-b2"));
  EXPECT_EQ(Digits(29), "1111111");
  EXPECT_EQ(Digits(33), "0220010");

  // With a slot, the voice's own list counts. TQ is its third name, so h gets 2, although TQX
  // stands earlier and begins alike. The mark holds for h only, not for the whole sentence.
  voice.presel_slots[PreselKind::kSentenceType] = 0;
  for (const char* name : {"TQX", "TS", "TQ"}) {
    ASSERT_OK(voice.sentence_types.Emplace(runtime.heap));
    ASSERT_OK(voice.sentence_types.back().Assign(name));
  }
  ASSERT_OK(RunWord("\\TQ\\h\\T\\@"));
  EXPECT_EQ(Digits(29), "1211");
}

TEST_F(UsextractTest, PlacesSyllablesInLongGroups) {
  // Builds a word of that many syllables, each a lone vowel, so that a slot is a syllable: 10
  // syllables give 12 slots with the silences.
  const auto run = [&](int syllables) {
    std::string phonetics = "@";
    while (--syllables > 0) phonetics += "-@";
    return RunWord(phonetics);
  };
  UseAllFeatures();
  ASSERT_OK(run(10));
  // The middle of the group is 5 throughout. Only the 21 syllables below are enough for the runs
  // of four 3s and four 2s around it. Kind 171 counts up from the start and stops at 7, while kind
  // 36 counts down from ten, written a.
  EXPECT_EQ(Digits(16), "401555555644");
  EXPECT_EQ(Digits(171), "012345677770");
  EXPECT_EQ(Digits(36), "1a9876543211");
  ASSERT_OK(run(21));
  EXPECT_EQ(Digits(16), "40133335555555552222644");
}

TEST_F(UsextractTest, AccentsDependOnTheirPhraseAndGroup) {
  UseAllFeatures();
  // The double quote makes each word an accented one, so prominence, pause and place are all that
  // differ.
  const auto accented = [](const char* prominence, u16 pause = 0) {
    return Spoken("\"@", {{LD_W_PRM, prominence}, {LD_W_SILDUR, pause}});
  };
  // Four words share the prominence 2, yet kind 18 gives them 3, 2, 5 and 4 in slots 1, 2, 5 and
  // 7. The empty phrase record after the third word starts the second phrase, and the pauses of 9
  // split the accents into groups.
  ASSERT_OK(Run({.words = {accented("2"),
                           accented("2"),
                           accented("3", 9),
                           {WORD_PHRASE, 9, 9, {{LD_W_PRIORITY, 2}, {LD_W_TNTAG, "Y"}}},
                           accented("2", 9),
                           accented("2"),
                           accented("1")}}));
  EXPECT_EQ(Symbols(), "#@@@#@#@@#");
  EXPECT_EQ(Digits(18), "0325050460");
  EXPECT_EQ(Digits(67), "9350959169");
  EXPECT_EQ(Digits(66), "d297d8d91d");
  EXPECT_EQ(Digits(76), "3000323223");
}

TEST_F(UsextractTest, GenericFeaturesComeFromTheAnnotation) {
  // Only the second feature is set up, to show that the index of the feature picks the layer:
  // Generic(1) holds the code 7 for NOUN.
  ASSERT_OK(voice.generic_features.Resize(2, runtime.heap.heap()));
  GenericFeature& pos = voice.generic_features[1];
  ASSERT_OK(pos.name.Assign("POS"));
  ASSERT_OK(pos.values.Emplace(runtime.heap));
  ASSERT_OK(pos.values[0].Assign("NOUN"));
  ASSERT_OK(pos.codes.Add(7));
  // Blanks, tabs and empty parts around a pair are skipped, so the first word gets its 7 in spite
  // of the unknown X. NO does not match NOUN as a beginning of it. BND has no value, and that
  // costs the third word its valid POS too.
  ASSERT_OK(Run(
      {.words = {Spoken("h@", {{LD_W_NLU, "; X:1;\tPOS : NOUN ;"}}),
                 Spoken("l", {{LD_W_NLU, "POS:NO"}}), Spoken("O", {{LD_W_NLU, "BND;POS:NOUN"}})}}));
  EXPECT_EQ(Digits(layers.Generic(1)), "077000");
  ASSERT_THAT(runtime.log.EventIds(), ElementsAre(19021, 19021, 19021));
  EXPECT_EQ(runtime.log.events[0].Value("unknown generic feature"), "X");
  EXPECT_EQ(runtime.log.events[1].Value("unknown generic feature value"), "NO");
  EXPECT_EQ(runtime.log.events[2].Value("missing feature value"), "BND;POS:NOUN");
}

TEST_F(UsextractTest, SpeechInputTokensMarkTheirPhonemes) {
  voice.params[VbParam::kSpeechInput] = 1;
  const Sentence sentence = db.Write({.words = {Spoken("h@l")}});
  const iLingDB& table = sentence.table();
  RecordId layer, token;
  ASSERT_OK(table.createChild(db.handle(), LD_SI_LAYER_REC, sentence.FirstWord().id(), layer));
  // The tokens are created from last to first, while the layer reads 1, 2, 0, 3, 4. The syllable
  // mark with its 9 belongs to no phoneme and is passed over; @ has no token and gets 0.
  for (const auto& [symbol, value] : {std::pair{"#", 4}, {"l", 3}, {"-", 9}, {"h", 2}, {"#", 1}}) {
    ASSERT_OK(table.createChild(db.handle(), LD_SI_TOKEN_REC, layer, token));
    ASSERT_OK(SpeechInputToken(table, db.handle(), token).Set(SYMBOL, symbol));
    ASSERT_OK(SpeechInputToken(table, db.handle(), token).Set(EXCLUDE, value));
  }
  ASSERT_OK(Run(sentence));
  EXPECT_EQ(Digits(55), "12034");
  // With speech input each slot has the class X, though h alone would give 0.
  EXPECT_EQ(AsText(Used(layers[Layer::kPlosiveClass])), "XXXXX");
}

TEST_F(UsextractTest, PromptsPrescribeUnitsWhileTheirPhonemesAgree) {
  const struct {
    std::vector<WordSpec> words;
    std::vector<u32> ids;
    const char* line = nullptr;
  } cases[] = {
      {{Prompt(WORD_BEG_PROMPT, "h@", "h@", {1, 2, 3, 4}),
        Prompt(WORD_PROMPT, "l", "#l", {5, 6, 7, 8})},
       {1, 2, 3, 4, 7, 8}},
      {{Spoken("b"), Prompt(WORD_BEG_PROMPT, "h@", "h@", {1, 2, 3, 4}), Spoken("b")},
       {kNo, kNo, kNo, 2, 3, kNo, kNo, kNo}},
      {{Prompt(WORD_BEG_PROMPT, "h@l", "h@O", {1, 2, 3, 4, 5, 6})}, {1, 2, 3, kNo, kNo, kNo}},
      {{Prompt(WORD_BEG_PROMPT, "bh@", "h@", {1, 2, 3, 4})}, {kNo, kNo, 1, 2, 3, 4}},
      {{Prompt(WORD_BEG_PROMPT, "h@", "bh@", {1, 2, 3, 4, 5, 6})}, {3, 4, 5, 6}},
      {{Prompt(WORD_BEG_PROMPT, "h", "h", {1, 2}), Prompt(WORD_PROMPT, "l", "bg", {3, 4, 5, 6})},
       {kNo, kNo, kNo, kNo},
       "    Carrier:  hbg"},
      {{Prompt(WORD_BEG_PROMPT, "h@", "h@", {1, 2, 3})},
       {kNo, kNo, kNo, kNo},
       "Warning (incoherent prompt): 3 segment ids for 2 valid phones"}};
  for (const auto& [words, ids, line] : cases) {
    runtime.log.Clear();
    ASSERT_OK(Run({.words = words}));
    EXPECT_EQ(Ids(), ids);
    // A case without a line has to leave the log empty.
    EXPECT_TRUE(line != nullptr ? runtime.log.HasLine(line) : runtime.log.lines.empty());
  }
  // The second case again: with this parameter the prompt keeps its ids 1 and 4.
  voice.params[VbParam::kKeepPromptEdges] = 1;
  ASSERT_OK(Run({.words = cases[1].words}));
  EXPECT_THAT(Ids(), ElementsAre(kNo, kNo, 1, 2, 3, 4, kNo, kNo));
}

TEST_F(UsextractTest, RecordedPromptsLeaveASilenceAndTheirMarkers) {
  // The phonemes of recorded words vanish. The first prompt falls into the opening silence, while
  // gg and w share one silence with a duration of 1 in place of their pause of 50. The markers on
  // these two words move on to @, which has three with its own.
  ASSERT_OK(Run({.words = {Spoken("bb", {}, WORD_BEG_REC_PROMPT), Spoken("h"),
                           Spoken("gg", {{LD_W_SILDUR, 50}}, WORD_BEG_REC_PROMPT),
                           Spoken("w", {}, WORD_REC_PROMPT), Spoken("'@")},
                 .markers = {{.type = MARKER_INSERT_AUDIO, .cur_pos = 6, .arg = "a"},
                             {.type = MARKER_WORD, .cur_pos = 9},
                             {.type = MARKER_WORD, .cur_pos = 12}}}));
  EXPECT_EQ(Symbols(), "#h#@#");
  EXPECT_EQ(Digits(5), "10030");
  EXPECT_EQ(Digits(9), "00020");
  EXPECT_THAT(Used(layers.Words(Layer::kDuration)), ElementsAre(0, 0, 1, 0, 0));
  EXPECT_THAT(Ids(), testing::Each(kNo));
}

TEST_F(UsextractTest, ContextRulesChangeWeights) {
  using enum Rule::ActionType;
  voice.presel_count = 2;
  // The second weight is large enough that 15 times its value leaves 32 bits; the expected result
  // is 1500000000, without the last unit.
  voice.presel_weights = {100, 1000000001};
  voice.presel_fuzzy_tables = {1, 2};
  voice.has_trans_weights = true;
  voice.trans_weights[7] = 40;
  AddRule({{Layer::kPhoneme, 0, "h"}}, {kScalePreselWeight, 0, 15});
  AddRule({{Layer::kPhoneme, 0, "h"}}, {kScalePreselWeight, 1, 15});
  // The second condition looks two slots beyond @, past the end of #h@#, and is met by #: outside
  // the sentence there is silence.
  AddRule({{Layer::kPhoneme, 0, "@"}, {Layer::kPhoneme, 2, "#"}}, {kScaleTransWeight, 7, 10});
  AddRule({{Layer::kStress, -1, {0}}}, {kScaleSecondTransWeight, 7, 0});
  AddRule({{Layer::kPhoneme, -1, "h"}}, {kSetFuzzyTable, 1, 9});
  // The voice has the preselection weights 0 and 1 only, so this rule for number 2 has no effect.
  AddRule({}, {kScalePreselWeight, 2, 0});
  ASSERT_OK(RunWord("h@"));
  EXPECT_THAT(layers.PreselWeights(1), ElementsAre(150, 1500000000));
  EXPECT_THAT(layers.PreselWeights(2), ElementsAre(100, 1000000001));
  EXPECT_THAT(layers.PreselFuzzyTables(2), ElementsAre(1, 9));
  for (size_t slot = 0; slot < 4; ++slot) {
    // A factor of 10 makes 200 of 40 here, five times as much, whereas 15 makes 150 of the
    // preselection weight 100. The two kinds of weight are scaled differently.
    EXPECT_EQ(layers.TransWeights(slot)[7], slot == 2 ? 200 : 40);
    // The stress rule clears the weight at h and @; both outer silences, slots 0 and 3, keep 40.
    EXPECT_EQ(layers.SecondTransWeights(slot)[7], slot % 3 == 0 ? 40 : 0);
  }
  // An action type that the extractor does not know fails the run, unlike a weight number out of
  // range.
  AddRule({}, {Rule::ActionType{5}, 0, 0});
  EXPECT_EQ(RunWord("h@"), 0x84e02001);
}

TEST_F(UsextractTest, PredictionsThresholdsAndSyllableContexts) {
  UseAllFeatures();
  voice.params[VbParam::kProsodicContextMode] = 1;
  voice.trans_slots[TransKind::kThresholdsByAccent] = 0;
  const u16 first_record[] = {0, 0, 1, 3};
  // A record by accent has eight values and one by mark six, the first four being the thresholds.
  // The O in slot 5 thus gets 1, 2, 3, 4 from the third record here, and 5, 6, 7, 8 from the
  // second record below.
  const i16 by_accent[] = {9, 9, 9, 9, 1, 0, 0, 3, 8, 8, 8, 8, 1, 0, 0, 4, 1, 2, 3, 4, 1, 0, 0, 3};
  const i16 by_mark[] = {9, 9, 9, 9, 1, 0, 5, 6, 7, 8, 1, 0};
  const auto bytes = [](const auto& array) { return ByteSpan((const u8*)array, sizeof array); };
  voice.thresholds = {PackedArray<u16>(bytes(first_record)), PackedArray<i16>(bytes(by_mark)),
                      PackedArray<i16>(bytes(by_accent))};
  // The predicted value is the slot's own number, so the digits show where it was used. In kind 25
  // the silences and the unvoiced h have 0, and the others their slot.
  voice.predict = [](const auto&, PredictionKind kind, const auto&, size_t slot) {
    return Prediction{u8(slot), u8(kind == PredictionKind::kPitch ? 1 : 2)};
  };
  ASSERT_OK(RunWord("'h@-blOIgw"));
  EXPECT_EQ(Digits(25), "0023456780");
  EXPECT_EQ(Digits(28), "2222222222");

  std::vector expected(10, kDefaultJoinThresholds);
  expected[5] = {1, 2, 3, 4};
  EXPECT_EQ(Used(layers.Thresholds()), expected);
  // A context is nine single characters. Zero bytes are shown as dots, since they would not be
  // readable in a failed comparison.
  const auto context = [&](size_t slot) {
    const SyllableContext value = layers.SyllableContexts()[slot];
    std::string text((const char*)&value, sizeof value);
    std::replace(text.begin(), text.end(), '\0', '.');
    return text;
  };
  EXPECT_EQ(context(0), "#....#h##");
  EXPECT_EQ(context(2), "h@...#bh@");
  EXPECT_EQ(context(4), "......#.w");
  EXPECT_EQ(context(9), "#....w#..");

  // Both kinds of thresholds are now on, and those by mark win.
  voice.trans_slots[TransKind::kThresholdsByMark] = 0;
  ASSERT_OK(RunWord("'h@-blOIgw"));
  EXPECT_THAT(layers.Thresholds()[5], ElementsAre(5, 6, 7, 8));

  // The run of the last type ends with the records; a type without an entry has none.
  for (const auto& [types, value] :
       {std::pair{std::vector<u16>{0, 0, 1}, JoinThresholds{5, 6, 7, 8}},
        {std::vector<u16>{0, 0}, kDefaultJoinThresholds}}) {
    voice.thresholds.first_record =
        PackedArray<u16>(ByteSpan((const u8*)types.data(), 2 * types.size()));
    ASSERT_OK(RunWord("'h@-blOIgw"));
    EXPECT_EQ(Used(layers.Thresholds())[5], value) << types.size();
  }
}

TEST_F(UsextractTest, ReportsLayerTypesThatItCannotStore) {
  // A type that the extractor cannot store does not fail the run; it shows only in the two events.
  voice.layer_types[Layer{100}] = LayerType{4};
  ASSERT_OK(RunWord("h"));
  extractor.ProcessEnd();
  EXPECT_THAT(runtime.log.EventIds(), ElementsAre(55007, 55010));
}

TEST_F(UsextractTest, SurvivesEveryRefusedAllocation) {
  UseAllFeatures();
  SentenceSpec spec = TwoPhrases();
  spec.markers = {{.type = MARKER_INSERT_BOOKMARK, .arg = "mark"}};
  // The sentence is written beforehand, so that the refused allocations are those of the run and
  // not of the test's database.
  const Sentence sentence = db.Write(spec);
  runtime.heap.FailEachAllocation([&] { return Run(sentence); });
}

TEST_F(UsextractTest, HighLogLevelsGetTheLayers) {
  runtime.log.SetLevel(100);
  ASSERT_OK(RunWord("h@"));
  EXPECT_EQ(runtime.log.binaries.count("78"), 18);  // kinds 1, 7 to 22 and 29
  EXPECT_EQ(runtime.log.traces.size(), 2);
  // Without this the 18 entries of the run would be counted with the next ones.
  runtime.log.Clear();
  layers.LogPhonemeLayers(Log(runtime.rsrc, kUselectModule), false);
  EXPECT_EQ(runtime.log.binaries.size(), 5);
  // The entries are ordered by key, and the symbols are the second of the five.
  EXPECT_EQ(std::next(runtime.log.binaries.begin())->second, "#h@#");
}

}  // namespace
}  // namespace kx::test
