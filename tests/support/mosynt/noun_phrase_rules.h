// The accent rules that the analyser's tests and the phrasing stage's tests share, so that the
// stage is shown to give what the analyser works out.
#pragma once

#include "datakit/mosynt/accent_rules_writer.h"
#include "datakit/mosynt/lexicon_writer.h"

namespace kx::test {

// A rule on NP puts a boundary behind it; the domain offers it through one scenario. Articles are
// function words; nouns come before verbs in the hierarchy. Names the constituents DET, N, V and
// NP and the atoms DEFAULT, RS1 and NEUTRAL in `symbols`.
inline datakit::accent::AccentRules NounPhraseRules(datakit::SymbolTables& symbols) {
  namespace acc = datakit::accent;
  const auto cons = [&](const char* name) { return acc::uint32_t(symbols.Constituent(name)); };
  const auto atom = [&](const char* name) { return acc::uint32_t(symbols.Atom(name)); };
  return {.cons_items = {{cons("DET")}, {cons("N"), acc::kNil, 2}, {cons("V")}},
          .nodes = {{.kind = acc::kConsFeat, .value = cons("NP")}},
          .instructions = {{.type = 0, .value = 5, .right = true}},
          .rules = {{.rule_set = int(atom("RS1")), .head = 0, .instructions = 0}},
          .entries = {{true, atom("NEUTRAL"), 5}, {false, atom("RS1")}},
          .scenarios = {{"DEFAULT", atom("DEFAULT"), 0}, {"NEUTRAL", atom("NEUTRAL"), 1}},
          .default_emphasis = 2,
          .function_words = 0,
          .hierarchy = 1,
          .domains = 0,
          .first_scenario = 1};
}

}  // namespace kx::test
