/*
 * Runs the database dumps into the test log and compares the text with what was written to the
 * records. One test covers the plain layout, the log level that turns it on and the option to
 * print only after a change. Another has xmllint confirm that the escaped form stays well formed
 * when long values are cut, and the last takes the escaping functions through a round trip.
 */
#include <gmock/gmock.h>

#include "datakit/byte_writer.h"
#include "fe/core/lingdb/dump_text.h"
#include "tests/support/run_command.h"
#include "tests/support/sentence/test_sentence.h"
#include "tests/support/temp_dir.h"
#include "tests/support/test_runtime.h"

namespace kx::test {
namespace {

using testing::HasSubstr;

struct LingdbDump : testing::Test {
  std::string Dump(decltype(iLingDB::dumpDB) dump, std::string_view title = "",
                   bool only_if_changed = false) {
    runtime.log.Clear();
    EXPECT_OK(dump(db.handle(), 0, title, only_if_changed));
    std::string text;
    for (const std::string& line : runtime.log.lines) text += line;
    return text;
  }

  TestRuntime runtime;
  TestLingdb db{runtime.rsrc};
  const iLingDB& ld = LingdbTable();
};

TEST_F(LingdbDump, PrintsEveryKindOfRecordFieldAndMarker) {
  const Sentence sentence = db.Write(
      {.words = {{"a&b", {{LD_W_PHON, "'\x82"}, {LD_W_SILDUR, 200}, {LD_W_SGT, {1, 70000}}}}},
       .tokens = {{"a", {{LD_T_MRK, {0, 2}}}}},
       .markers = {{.type = MARKER_SET_TN, .ref_pos = 1, .ref_len = 2, .cur_pos = 3, .arg = "<"},
                   {.type = MARKER_PHONEME_QZP, .arg = 97},
                   {.type = MARKER_PROSODY},
                   {.type = MARKER_REF, .arg = 5}}});
  // id goes in as the parent and comes back as the new child, so the layer lands under the word,
  // the token under the layer and the symbol in that token.
  RecordId id = sentence.FirstWord().id();
  u16 count = 0;
  ASSERT_OK(ld.createChild(db.handle(), LD_SI_LAYER_REC, id, id));
  ASSERT_OK(ld.createChild(db.handle(), LD_SI_TOKEN_REC, id, id));
  ASSERT_OK(ld.writeField(db.handle(), id, SYMBOL, 1, "a", count));

  EXPECT_EQ(Dump(ld.dumpDB), "");
  runtime.log.SetLevel(100);
  // Marker lines give ref_pos, ref_len, name, argument, cur_pos and cur_len, so the SET_TN marker
  // above reads 1 2 SET_TN (<) 3 0.
  EXPECT_EQ(Dump(ld.dumpDB, "title", true), R"(title
<SentenceRecord>
  <LD_SE_TEXT> a&b </LD_SE_TEXT>
  <LD_SE_MARKERS>
    <MARKER> 0 3 SYNC 0 3 </MARKER>
    <MARKER> 1 2 SET_TN (<) 3 0 </MARKER>
    <MARKER> 0 0 PHONEME_QZP (97) 0 0 </MARKER>
    <MARKER> 0 0 UNKNOWN () 0 0 </MARKER>
    <MARKER> 0 0 UNKNOWN 0 0 </MARKER>
  </LD_SE_MARKERS>
  <LD_SE_EOS> false </LD_SE_EOS>
 <TokenRecord>
    <LD_T_TYPE> TOKEN_ALPHA </LD_T_TYPE>
    <LD_T_FROMPOS> 0 </LD_T_FROMPOS>
    <LD_T_TOPOS> 1 </LD_T_TOPOS>
    <LD_T_MRK> 0 2  </LD_T_MRK>
 </TokenRecord>
 <WordRecord>
    <LD_W_ORTH> a&b </LD_W_ORTH>
    <LD_W_TYPE> WORD_DCT </LD_W_TYPE>
    <LD_W_FROMPOS> 0 </LD_W_FROMPOS>
    <LD_W_TOPOS> 3 </LD_W_TOPOS>
    <LD_W_PHON> 'é </LD_W_PHON>
    <LD_W_SILDUR> 200 </LD_W_SILDUR>
    <LD_W_SGT> 1 70000 </LD_W_SGT>
    <SI_LAYER>
      <SI_W_TOKEN>
        <SYMBOL> a </SYMBOL>
      </SI_W_TOKEN>
    </SI_LAYER>
 </WordRecord>
</SentenceRecord>
)");
  EXPECT_EQ(Dump(ld.dumpDB, "", true), "LingDB unchanged since last call\n");
  ASSERT_OK(sentence.FirstToken().Delete());
  EXPECT_THAT(Dump(ld.dumpDB, "", true), HasSubstr("<SentenceRecord>"));
}

// Long values are cut in front of a unit that no longer fits. The first escaped & would end at
// byte 3999 and the first € at 3998, so 3994 x and 3995 y remain, with no half entity or half
// UTF-8 sequence.
TEST_F(LingdbDump, TheEscapedFormIsWellFormedXmlEvenWhereItIsCut) {
  const std::string hostile = "\"a\" <b> & 'c' \x1b";
  db.Write({.words = {{hostile,
                       {{LD_W_PHON, "'a<"},
                        {LD_W_POS, std::string(3994, 'x') + "&&"},
                        {LD_W_CGN, std::string(3995, 'y') + "€€"}}}},
            .markers = {{.type = MARKER_NLU, .arg = hostile.c_str()}}});
  const std::string dump = Dump(ld.dumpDBNew);
  // XML 1.0 cannot hold the escape character, not even as a numeric reference, hence the
  // spelled-out form.
  EXPECT_THAT(dump, HasSubstr("(&quot;a&quot; &lt;b&gt; &amp; &apos;c&apos; \\ESC\\)"));
  EXPECT_THAT(dump, HasSubstr(" " + std::string(3994, 'x') + "... </LD_W_POS>"));
  EXPECT_THAT(dump, HasSubstr(" " + std::string(3995, 'y') + "... </LD_W_CGN>"));

  const TempDir dir;
  datakit::WriteFile(dir / "dump.xml", dump);
  // The / binds tighter than the +, so the path is complete before it joins the command.
  EXPECT_EQ(RunCommand("xmllint --noout " + dir / "dump.xml").status, 0);
}

TEST_F(LingdbDump, EscapingIsUndoneOnce) {
  mrblstring text(runtime.heap);
  ASSERT_OK(tts_kx_LD_escapeXML(text, "&lt;\x1b'"));
  tts_kx_LD_unescapeESC(text);
  EXPECT_EQ(text.view(), "&amp;lt;\x1b&apos;");
  // Undoing must stop after one level: a second pass over the result would turn the remaining
  // entity into a bare <.
  tts_kx_LD_unescapeXML(text);
  EXPECT_EQ(text.view(), "&lt;\x1b'");
}

}  // namespace
}  // namespace kx::test
