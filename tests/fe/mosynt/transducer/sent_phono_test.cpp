#include "fe/mosynt/transducer/sent_phono.h"
#include "datakit/mosynt/transducer_writer.h"
#include "tests/support/mosynt/test_analyser.h"

namespace kx::mosynt {
namespace {

using datakit::Transducer;

struct SentPhono : testing::Test, test::TestAnalyser {
  // Sentence phonology that makes each word boundary a syllable boundary, and so joins the words.
  SentPhono() {
    Transducer join;
    for (const std::string name : {"&", "#", "*", "+", ".", "'", "'2", "a", "b"}) {
      join.pairs.push_back({symbols.Phone(name), symbols.Phone(name)});
    }
    join.pairs.push_back({symbols.Phone("_"), symbols.Phone(".")});
    join.next = {std::vector<int>(join.pairs.size(), 1)};
    Add(datakit::WriteTransducers({{2, {join}}, {3, {}}, {4, {}}}));
    LoadSymbols();
    EXPECT_OK(fsts.LoadData(rsrc()));
  }

  std::string Run(std::string_view phones) {
    TextArray<200> out;
    EXPECT_OK(tts_kx_mosynt_SentPhono(env, symtab, fsts, phones, "", out));
    return std::string(out.view());
  }

  KbFst fsts;
};

// The joined word boundary comes back with "*" behind it, and the stress mark of the next
// syllable moves behind that. Syllable and phrase boundaries stay as they are.
TEST_F(SentPhono, KeepsWordBoundariesThatTheRulesJoined) {
  const std::pair<const char*, const char*> cases[] = {
      {"ab 'ab", "ab *'ab"}, {"ab '2ab", "ab *'2ab"}, {"ab.ab", "ab.ab"}, {"ab # ab", "ab # ab"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(Run(in), out) << in;
  EXPECT_EQ(TakeLines(), std::vector<std::string>{});
}

TEST_F(SentPhono, NeedsAllThreeSequences) {
  Add(datakit::WriteTransducers({{2, {}}, {3, {}}}));
  ASSERT_OK(fsts.LoadData(rsrc()));
  TextArray<200> out;
  EXPECT_EQ(tts_kx_mosynt_SentPhono(env, symtab, fsts, "ab", "", out), ErrorCode(0x8d602007));
}

}  // namespace
}  // namespace kx::mosynt
