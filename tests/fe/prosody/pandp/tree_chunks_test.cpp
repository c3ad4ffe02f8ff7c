// Chunks from the analyser's syntax tree, through the stage.
#include "datakit/mosynt/accent_rules_writer.h"
#include "datakit/mosynt/lexicon_writer.h"
#include "tests/fe/prosody/pandp/pandp_fixture.h"

namespace kx::test {
namespace {

struct TreeChunksTest : PandPTest {
  TreeChunksTest() {
    file = EnglishRules();
    file.use_tree = true;
  }

  // Has to run before the stage is opened, which then finds the symbols and the setting.
  void InstallAnalyser() {
    datakit::SymbolTables symbols;
    for (const char* name : {"S", "NP", "VP", "W:SG:"}) symbols.Constituent(name);
    std::vector<datakit::AnalyserFile> files = symbols.Write();
    files.push_back(datakit::accent::WriteAccentRules({.type = 0}));  // a language needs the file
    for (const datakit::AnalyserFile& file : files) {
      harness.AddData(file.BrokerString("enu"), file.bytes);
    }
    language.Setting("mosynt_usemosynt", "yes");
  }

  std::string Chunks(const std::string& tree, const char* words = "a/X b/X that/X d/X") {
    // The tree's positions refer to the text of these words: they start at 0, 2, 4 and 9, and the
    // text ends at 10.
    SentenceSpec spec = Tagged(words);
    spec.fields.push_back({LD_SE_SYNTAX, tree});
    Phrase(spec);
    return FellBack() ? "failed" : Annotations("PHR");
  }
};

TEST_F(TreeChunksTest, TheWidestSelectedNodesBecomeChunks) {
  harness.log.SetLevel(kLogDetail);
  Set("pandpdetailtrace", "2");
  InstallAnalyser();
  OpenWithRules();
  // A node runs up to the start of the next word, and the last may end beyond the text, as 11 and
  // 99 do. The NP inside the first VP gets no chunk of its own. In the second tree the VP ends
  // before "that", which stays outside, and the NP behind it becomes a chunk.
  const std::pair<const char*, const char*> cases[] = {
      {"S()[NP()[W(SG,?1)<0,2>,W()<2,4>],VP()[W()<4,9>,NP()[W()<9,11>]]]", "B-NP I-NP B-VP I-VP"},
      {"S()[VP()[W()<0,2>,W()<2,4>,W()<4,9>,NP()[W()<9,10>]]]", "B-VP I-VP O B-NP"},  // cut short
      {"S()[NP()<0,2>,W()<2,4>,W()<4,9>,W()<9,99>]", "B-NP O O O"},
      {"", "B-NIL B-NIL B-NIL B-NIL"},
      {"S()[W()<0,2>,W()<4,9>,W()<9,10>]", "failed"},  // a gap
      {"S()[W()<0,3>,W()<3,10>]", "failed"},           // not at the words' edges
      {"S()[W()<1,10>]", "failed"},
      {"S()[W()<0,10>,W()<20,30>]", "failed"}};
  for (const auto& [tree, chunks] : cases) EXPECT_EQ(Chunks(tree), chunks) << tree;
  EXPECT_TRUE(harness.log.HasLine("    W(SG,?1) <a>"));
  EXPECT_TRUE(harness.log.HasLine("decrease node 0 from 10 to 4"));
  // "b" has no chunk tag, yet it continues the annotated VP instead of taking NP from the tree.
  EXPECT_EQ(Chunks("NP()<0,3>", "a/X/B-VP b/X//POS:N"), "B-VP I-VP");  // annotations go first
}

TEST_F(TreeChunksTest, WithoutTheAnalyserTheRulesFail) {
  // Opening succeeds; it is the sentence that fails, since the rules ask for a tree.
  OpenWithRules();
  EXPECT_EQ(Chunks("NP()<0,10>"), "failed");
}

TEST_F(TreeChunksTest, TheAnalyserAloneLeavesTheProminenceModelOff) {
  InstallAnalyser();
  Open();
  // Without a rule file the parameter is not even set, so it differs from a fallback, which sets
  // it to 0.
  EXPECT_FALSE(harness.params().Has("prmigactive"));
}

}  // namespace
}  // namespace kx::test
