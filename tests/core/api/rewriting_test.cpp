// Rewriting rule sets and the alternative escape sequence, in the whole engine.
#include "tests/core/api/api_fixture.h"

namespace kx::test {
namespace {

// Speaks text through the whole engine and compares the samples with the Tone of the text a voice
// should receive. One parameter defines a second spelling of the escape byte \033, to which a
// loaded rule set must then react. The spelling stays in force when the voice changes.
constexpr char kAlternative[] = "__OSTR_alternative_esc_seq__";
constexpr char kRuleSet[] = "application/x-kalimorix-rettt+text";

using Rewriting = ApiFixture;

TEST_F(Rewriting, TheAlternativeEscapeFollowsItsParameter) {
  ASSERT_OK(speaker.Select("Ann"));
  const auto pcm = [&](std::string_view text) { return speaker.Speak(text).pcm; };
  ASSERT_OK(params().ParamSetStr(kAlternative, R"(\#!)"));
  EXPECT_EQ(pcm("a#!b%%"), Tone(kAnn, "a\033b%%"));
  ASSERT_OK(params().ParamSetStr(kAlternative, R"(\%%)"));
  EXPECT_EQ(pcm("a#!b%%"), Tone(kAnn, "a#!b\033"));
  ASSERT_OK(speaker.Select("Cleo"));
  EXPECT_EQ(pcm("a%%"), Tone(kCleo, "a\033"));
  ASSERT_OK(params().ParamSetStr(kAlternative, ""));
  EXPECT_EQ(pcm("a%%"), Tone(kCleo, "a%%"));
}

TEST_F(Rewriting, RulesSeeRegionsWrittenWithTheAlternativeEscapeAcrossAVoiceSwitch) {
  ASSERT_OK(speaker.Select("Ann"));
  ASSERT_OK(speaker.Load(kRuleSet, "[header]\nlanguage=enu\ntype=x\n[data]\n/a/ --> b"));
  ASSERT_OK(params().ParamSetStr(kAlternative, R"(\%%)"));
  const Speech speech = speaker.Speak(R"(a%%\tn=x\a%%\voice=Bob\a%%\tn=x\a)");
  ASSERT_OK(speech.result);
  // Only an a inside a tn=x region becomes b. The voice switch ends the region, so the first a Bob
  // speaks stays as it is.
  std::vector<i16> expected = Tone(kAnn, "a\033\\tn=x\\b");
  for (const i16 sample : Tone(kBob, "a\033\\tn=x\\b")) expected.push_back(sample);
  EXPECT_EQ(speech.pcm, expected);
}

}  // namespace
}  // namespace kx::test
