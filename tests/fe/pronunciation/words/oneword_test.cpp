/*
 * Checks the stage that turns the tokens of a sentence into word records with phonemes, parts of
 * speech and annotations. The fixture fills a small dictionary and a phoneme map, a test opens the
 * stage and processes a text, and the records are then read back from the sentence. Files that the
 * stage loads, such as the letter-to-sound tree, have to be added before the stage is. The last
 * test puts the normalising stages in front, so that the words come from raw text.
 */
#include "datakit/classifiers/igtree_writer.h"
#include "datakit/phoneme_map_writer.h"
#include "fe/core/lingdb_stages/lingdb_stages.h"
#include "fe/normalise/abbreviations/fe_abbrtn.h"
#include "fe/normalise/characters/fe_unixlit.h"
#include "fe/normalise/punctuation/fe_puncsptn.h"
#include "fe/pronunciation/clm.h"
#include "fe/pronunciation/phonmap.h"
#include "fe/pronunciation/words/fe_oneword.h"
#include "tests/fe/normalise/sentence/stage_fixture.h"

namespace kx::test {
namespace {

class Words : public StageFixture {
 protected:
  Words() {
    // A row holds the word, its phonemes and part of speech, then a tag that selects the row, then
    // the value that comes out as CGN. Thus "read" gives 'rEd under the tag "past" and 'rid
    // otherwise, and "a" gives 'e when spelled and @ in running text.
    for (const Lines& row : std::vector<Lines>{{"a", "@", "D"},
                                               {"a", "'e", "N", "spell"},
                                               {"b", "'bi", "N"},
                                               {"dog", "'dOg", "N", "", "s"},
                                               {"hot", "'hOt", "J"},
                                               {"'s", "z"},
                                               {"don't", "'dont", "V"},
                                               {"US", "'ju-'Es", "N"},
                                               {"us", "Vs", "P"},
                                               {"etc.", "Et-'sE", "B"},
                                               {"&", "@nd", "C"},
                                               {".", "'dOt", "N", "spell"},
                                               {"ten", "'tEn", "M"},
                                               {"read", "'rid", "V"},
                                               {"read", "'rEd", "V", "past"}}) {
      // The word is the key and the rest are its fields, so the second row of "a" or "read" adds a
      // further reading under the same key.
      language["g2p"].AddFields(row[0], {row.begin() + 1, row.end()});
    }
    EXPECT_OK(harness.params().ParamSetStr("langcode", "ENU"));
    harness.AddData(
        "phonmap/enu",
        datakit::WritePhonemeMaps({{"enu", {{"h", "h"}, {"A", "a&I"}, {"-", "."}, {"'", "'"}}}}));
    EXPECT_OK(harness.AddObject("PHONMAP", tts_kx_phonmap_GetInterface));
  }

  // "word=phonemes" for each word, and "?" behind one that is unknown.
  std::string Transcribed() const {
    std::string all;
    for (const Word word : sentence().SpokenWords()) {
      all.append(all.empty() ? "" : " ").append(word.Orthography()).append("=");
      all.append(word.Text(LD_W_PHON)).append(word.Has(LD_W_OOV) ? "?" : "");
    }
    return all;
  }

  // With the prominence that the stress marks suggest, the check must find nothing.
  void ExpectConsistent() const {
    // This has to run first: it brings the prominence in line with the stress marks, and the
    // checks below compare the two.
    ASSERT_OK(sentence().CheckConsistency(kCheckProminenceByStress, kRepairSafe));
    RecordId record = 0;
    ConsistencyProblem problem{};
    const u32 checks =
        kCheckUnstressedWords | kCheckAnnotation | kCheckSpuriousStress | kCheckMissingStress;
    ASSERT_OK(LingdbTable().checkBEConsistency(harness.lingdb(), checks, 0, &record, &problem));
    EXPECT_STREQ(problem.data(), "");
  }
};

TEST_F(Words, AreTranscribedWholeInPiecesOrLetterByLetter) {
  Open(tts_kx_fe_oneword_GetInterface);
  // In the rows, "US" and "us" are distinct entries, yet "Dog" finds "dog". A word missing as a
  // whole is put together from its pieces, as "hot-dog's" from hot, dog and 's, and failing that
  // from its letters. The word "dogs'" stays empty because none of its letters has a row. Given
  // phonemes are divided among the words at "_"; a lone word takes the parts together, and when
  // they run out, as in the last row, the dictionary serves the next word.
  const struct {
    std::string text;
    const char *expected, *tag = "normal", *given = "";
  } kCases[] = {
      {"(A Dog), us_US?!", "(A=@ Dog),='dOg us=Vs US?!='ju-'Es"},
      {"dog's dogs' etc., &dog", "dog's='dOgz dogs'=? etc.,=Et-'sE &dog=@nd-'dOg"},
      {"hot-dog's don't-read a&b", "hot-dog's='hOt-'dOgz don't-read='dont-'rid a&b=@-@nd-'bi"},
      {"Abba. hot-ba ba's", "Abba.='e-'bi-'bi-'e? hot-ba='hOt-'bi-'e? ba's='bi-'ez?"},
      {"a - ... & b", "a=@ &=@nd b='bi"},
      {"read", "read='rEd", "past"},
      {"a.b, ◄hot dog◄a .", "a.b,='e-'dOt-'bi ◄hot='hOt dog◄a='dOg-'e .='dOt", "spell"},
      {"§ dog.", "§='hA dog.=h-'A", "phon", "#'ha&I_#h.'a&I#\x14"},
      {"§.", "§.=\\TQ\\'h-A", "phon", "\\TQ\\_'h_a&I"},
      {"§ dog §", "§='h dog='dOg", "phon", "'h"},
  };
  for (const auto& row : kCases) {
    // The region is measured in bytes, so text.size() covers the whole text even where § or ◄ take
    // several bytes.
    TokenSpec region = Region(0, row.text.size(), row.tag);
    region.fields.push_back({LD_T_NORM, row.given});
    ASSERT_OK(Process({.text = row.text, .tokens = {region}}));
    EXPECT_EQ(Transcribed(), row.expected);
    ExpectConsistent();
  }
}

// "b", "c" and "r" stand for a phoneme each, but "b" behind "b" is silent; "a" stands for a
// stressed syllable, or at the end of a word for one with the secondary stress.
datakit::Bytes LetterToSoundTree(std::string first_feature = "0") {
  // The features are tested in the order 0, 2, 1, but the reading of "a" depends on feature 1
  // alone. Its branch therefore passes through kAnyValue at feature 2 before it asks whether the
  // word ends there.
  const datakit::IgTreeNode a_before{"-\"@", {{"#", {"'A"}}}};
  return datakit::WriteIgTree({.feature_names = {first_feature, "+1", "previous", "class"},
                               .root = {"_",
                                        {{"b", {"b", {{"b", {"_"}}}}},
                                         {"c", {"k"}},
                                         {"r", {"r"}},
                                         {"a", {"-\"@", {{datakit::kAnyValue, a_before}}}}}},
                               .feature_order = {0, 2, 1},
                               .short_paths = true});
}

TEST_F(Words, ThatTheDictionaryLacksAreReadByTheLetterToSoundTree) {
  // Added before Open because the stage reads the tree when it is added.
  harness.AddData("lts/enu", LetterToSoundTree());
  Open(tts_kx_fe_oneword_GetInterface);
  // The tree gives both vowels of "cabab" the mark ", and the second is lowered to ' so that one
  // accent remains. "Bra" gets just ' from the tree, which is raised to ". The "?" remains on
  // words read by the tree, for they are still missing from the dictionary.
  const struct {
    std::string text;
    const char* expected;
  } kCases[] = {
      {"Abba dog", "Abba=\"@b-'A? dog='dOg"},
      // One accent: the first primary stress, else the first stressed syllable.
      {"cabab Bra", "cabab=k-\"@b-'@b? Bra=br-\"A?"},
      {"Bab's hot-Bab", "Bab's=b-\"@bz? hot-Bab='hOt-b-\"@b?"},
      // Short words in capitals, a word without a vowel letter and one with a letter beyond "z"
      // are spelled; long words in capitals with two vowel letters are read.
      {"BAB bb abé", "BAB='bi-'e-'bi? bb='bi-'bi? abé='e-'bi?"},
      {"BABBB BABAB", "BABBB='bi-'e-'bi-'bi-'bi? BABAB=b-\"@b-'@b?"},
      // So are short words in small letters, and those that begin with consonants that English
      // words do not begin with.
      {"bab bbab", "bab='bi-'e-'bi? bbab='bi-'bi-'e-'bi?"},
      {"brbab", "brbab='bi-'bi-'e-'bi?"},
  };
  for (const auto& row : kCases) {
    ASSERT_OK(Process({.text = row.text}));
    EXPECT_EQ(Transcribed(), row.expected) << row.text;
  }
}

TEST_F(Words, ADamagedLetterToSoundTreeIsRefused) {
  const datakit::Bytes good = LetterToSoundTree();
  // Two trees are cut short, at the half and 3 bytes before the end. The other two are complete
  // but name a first feature, "left" or "99", that the stage does not accept.
  const std::vector<datakit::Bytes> damaged = {
      {good.begin(), good.begin() + std::ptrdiff_t(good.size() / 2)},
      {good.begin(), good.end() - 3},
      LetterToSoundTree("left"),
      LetterToSoundTree("99"),
  };
  // The first stage opens without a tree, which is allowed; the loop then replaces it by one that
  // meets a damaged tree.
  Open(tts_kx_fe_oneword_GetInterface);
  for (const datakit::Bytes& bytes : damaged) {
    harness.CloseStages();
    harness.AddData("lts/enu", bytes);
    // Without clearing, the event of the round before would satisfy the search below.
    harness.log.Clear();
    EXPECT_TRUE(harness.AddStage(tts_kx_fe_oneword_GetInterface).Is(Reason::kBadData));
    ASSERT_NE(harness.log.FindEvent(34003), nullptr);
    EXPECT_EQ(harness.log.FindEvent(34003)->Value("file"), "lts/enu");
  }
  // Without the tree the words are spelled.
  harness.CloseStages();
  // A file that is absent is no error, unlike one that is damaged, so the stage can be added
  // again.
  harness.RemoveFile("lts/enu");
  ASSERT_OK(harness.AddStage(tts_kx_fe_oneword_GetInterface));
  ASSERT_OK(harness.Start());
  ASSERT_OK(Process({.text = "Abba"}));
  EXPECT_EQ(Transcribed(), "Abba='e-'bi-'bi-'e?");
}

TEST_F(Words, WhatCannotBeSpokenIsReported) {
  Open(tts_kx_fe_oneword_GetInterface);
  // In bytes, "a" is at 0, "é" at 1 and 2, the space at 3 and "§" at 4 and 5, hence the region
  // from 4 to 6. The unknown letter and the unknown symbol Q are left out and logged, and the rest
  // is still spoken.
  ASSERT_OK(
      Process({.text = "aé §",
               .tokens = {{TOKEN_USER_TN, 4, 6, {{LD_T_TNTAG, "phon"}, {LD_T_NORM, "hQh"}}}}}));
  EXPECT_EQ(Transcribed(), "aé='e? §=hh");
  EXPECT_EQ(harness.log.FindEvent(34001)->Value("character"), "é");
  EXPECT_EQ(harness.log.FindEvent(34002)->Value("symbol"), "Q");
}

TEST_F(Words, TokensBecomeRecordsAroundTheirWords) {
  Open(tts_kx_fe_oneword_GetInterface);
  // The region from 0 to 9 takes in the comma and the space behind "dog". The second match begins
  // inside the word "aten".
  ASSERT_OK(Process({.text = "ten dog, aten",
                     .tokens = {Match(0, 7, "ten dog"),
                                {TOKEN_CASEGENDER, 3, 3, {{LD_T_TNTAG, "pl"}}},
                                Region(0, 9),
                                Region(9, 13, "spell"),
                                Match(10, 13, "ten")}}));
  // A region's record precedes its words, but that of a match follows the first word it touches.
  // The empty CASEGENDER token at 3 gives "ten" its CGN, while the CGN of "dog" comes from the
  // dictionary. In "aten" the part of speech is that of the last piece, ten.
  EXPECT_EQ(DescribeWords(sentence(), {LD_W_TNTAG, LD_W_PHON, LD_W_POS, LD_W_CGN}),
            (Lines{"USER_TN[ten dog, ] TNTAG=normal", "DCT[ten] PHON='tEn POS=M CGN=pl",
                   "INT_TN[ten dog] TNTAG=_NUM_", "CASEGENDER[] TNTAG=pl",
                   "DCT[dog,] PHON='dOg POS=N CGN=s", "USER_TN[aten] TNTAG=spell",
                   "DCT[aten] PHON='e-'tEn POS=M", "INT_TN[ten] TNTAG=_NUM_"}));
  ExpectConsistent();
}

TEST_F(Words, TakeTheirLanguageAndAnnotationsFromTheMarkers) {
  Open(tts_kx_fe_oneword_GetInterface);
  const auto at = [](u32 position, MarkerType type, const char* text) {
    return MarkerT{.type = type, .cur_pos = position, .arg = text};
  };
  // The class opened at 0 continues as I_CLASS on the second word, and R_CLASS at 4 makes the
  // third word its end. The annotation POS:Z replaces the D of the dictionary, and "FRF_lid" is
  // reduced to frf until "normal" restores the language.
  ASSERT_OK(
      Process({.text = "a b a b",
               .markers = {at(0, MARKER_NLU, "S_CLASS:x;POS:Z"), at(1, MARKER_SET_LANG, "FRF_lid"),
                           at(2, MARKER_SET_HEXA, "4e2d"), at(4, MARKER_SET_LANG, "normal"),
                           at(4, MARKER_NLU, "R_CLASS;BND:S"), at(6, MARKER_NLU, "S_CLASS:y")}}));
  EXPECT_EQ(
      DescribeWords(sentence(), {LD_W_LNG, LD_W_HEXA, LD_W_NLU}),
      (Lines{"DCT[a] LNG=enu NLU=POS:Z;S_CLASS:x", "DCT[b] LNG=frf HEXA=4e2d NLU=POS:N;I_CLASS:x",
             "DCT[a] LNG=enu NLU=POS:D;E_CLASS:x;BND:S", "DCT[b] LNG=enu NLU=POS:N;S_CLASS:y"}));
  // The class y was opened on the last word of the sentence before and is still open here, so the
  // first word is inside it. Both punctuation marks stay on the one word that opens and closes
  // them.
  ASSERT_OK(
      Process({.text = "a b a", .markers = {at(2, MARKER_NLU, "E_CLASS:y;S_PUNC:q;E_PUNC:q")}}));
  EXPECT_EQ(DescribeWords(sentence(), {LD_W_NLU}),
            (Lines{"DCT[a] NLU=POS:D;I_CLASS:y", "DCT[b] NLU=POS:N;E_CLASS:y;S_PUNC:q;E_PUNC:q",
                   "DCT[a] NLU=POS:D"}));
}

TEST_F(Words, ComeFromRawTextThroughTheNormalisingStages) {
  language["utfunixlit"].AddFields("2e", {".", "hot dog"});
  language["tn"].AddFields("Hd.", {"hot dog"});
  harness.AddComponent("fe_clm", tts_kx_CLM_GetInterface);
  // The stages are added in the order in which they have to run: this one first, then the four of
  // the loop.
  Open(tts_kx_fe_unixlit_GetInterface, "layers 2\nmodule disambiguate_punctuation\n\"x\" -> \"x\"");
  for (const auto stage : {tts_kx_fe_initlingdb_GetInterface, tts_kx_fe_abbrtn_GetInterface,
                           tts_kx_fe_puncsptn_GetInterface, tts_kx_fe_oneword_GetInterface}) {
    ASSERT_OK(harness.AddStage(stage));
  }
  // Errors are returned rather than asserted, because a refused allocation is an expected outcome
  // of a round. Start comes first so that a round does not build on what a failed one left behind.
  const auto run = [&] {
    KX_TRY(harness.Start());
    KX_TRY(harness.FeedText("Hd. €us a.  'ha&I ."));
    // The positions count bytes of the raw text: "€" takes three, so "a." begins at 10 and the
    // phonemes fill 14 to 18, giving 21 bytes in all.
    KX_TRY(harness.FeedMarkers(
        {{.type = MARKER_SYNC, .cur_len = 21},
         WordAt(4),
         {.type = MARKER_SET_TN, .cur_pos = 10, .arg = "spell"},
         {.type = MARKER_SET_TN, .cur_pos = 13, .arg = "normal"},
         {.type = MARKER_SET_TYPE_OF_INPUT, .cur_pos = 14, .arg = u32(UTOI_PHON_QZP)},
         {.type = MARKER_SET_TYPE_OF_INPUT, .cur_pos = 19, .arg = u32(UTOI_ORTH)}}));
    ProcessResult result;
    for (size_t stage = 0; stage < 5; ++stage) KX_TRY(harness.Process(result, stage));
    return kOk;
  };
  harness.rsrc();
  harness.heap.FailEachAllocation(run);
  EXPECT_EQ(Transcribed(), "hot='hOt dog='dOg us=Vs a◄hot='e-'hOt dog◄='dOg §.='hA");
  // The word marker stood at 4, before "€us". "Hd. " has grown to "hot dog ", which is 8 bytes
  // long, and the marker has moved along.
  EXPECT_THAT(markers(), testing::Contains("WORD@8"));
}

}  // namespace
}  // namespace kx::test
