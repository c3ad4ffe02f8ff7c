// Runs rules on layers that are written as one text, with "|" between them.
#pragma once

#include "tests/support/rules/test_rules.h"

namespace kx::test {

// The pair matches by position: b with p, d with t, g with €, ß with s. Partners can differ in
// byte length.
inline constexpr std::string_view kDeclarations = R"(
  class V "aeiouä"
  pair Voiced "bdgß" Voiceless "pt€s"
  var x
  var v in V
  var b in Voiced
)";

struct RulesTest : testing::Test {
  static datakit::DictionaryWriter Language() {
    datakit::DictionaryWriter language;
    // The second field goes to layer 1. Where it is empty, as for "street", that layer stays and
    // "st" is filled up to six characters; the "n" of "road" lets the column shrink to two. "st"
    // has two entries, and a lookup leaves it unchanged.
    language["lex"].AddFields("dr", {"doctor", "N"}).AddFields("street", {"st", ""});
    language["lex"].AddFields("road", {"rd", "n"});
    language["lex"].AddFields("st", {"saint"}).AddFields("st", {"street"});
    return language;
  }

  // `body` holds the rules of the module "m", and whatever follows them.
  void Load(std::string_view body, size_t layers = 1) {
    rules.Reload("layers " + std::to_string(layers) + std::string(kDeclarations) + "module m\n" +
                 std::string(body));
  }

  void Set(std::string_view layers) {
    // Layer 0 is set even from an empty text. After that the loop ends once nothing is left, so
    // the empty last field of "ab|" is not written.
    for (u16 layer = 0; layer == 0 || !layers.empty(); ++layer) {
      EXPECT_OK(engine.SetLayer(layer, TakeField(layers, '|')));
    }
  }

  std::string Get() {
    std::string layers;
    u16 count = 0;
    EXPECT_OK(engine.GetLayerCount(count));
    for (u16 layer = 0; layer < count; ++layer) {
      std::string_view text;
      EXPECT_OK(engine.GetLayer(layer, text));
      layers.append(layer > 0 ? "|" : "").append(text);
    }
    return layers;
  }

  std::string Run(std::string_view layers, std::string_view module = "m") {
    Set(layers);
    return engine.ExecModule(module).ok() ? Get() : "failed";
  }

  struct Case {
    std::string_view body;
    std::string_view input;
    std::string_view output;
  };

  void Check(std::initializer_list<Case> cases) {
    for (const auto& [body, input, output] : cases) {
      Load(body, std::ranges::count(input, '|') + 1);
      EXPECT_EQ(Run(input), output) << body;
    }
  }

  // Declared first because the members below are built on it.
  TestInstall install;
  TestDictionaries dictionaries{install, Language()};
  TestRules rules{install};
  const RuleEngine& engine = rules.view();
};

}  // namespace kx::test
