// The phrasing stage with a rule file, and a short way to write tagged sentences.
#pragma once

#include "common/sentence/nlu_string.h"
#include "datakit/objects/block_stream.h"
#include "datakit/prosody/pandp_writer.h"
#include "tests/fe/prosody/phrasing/phrasing_fixture.h"

namespace kx::test {

using datakit::PandPFile;

// Words are "text/POS/chunk tag/further annotations", with the later fields optional. A word is its
// own transcription, so dots make syllables (hyphens do not). "<date" and ">" enclose the words of
// a token.
inline SentenceSpec Tagged(std::string_view description) {
  SentenceSpec spec;
  std::string token;
  size_t token_start = 0;
  // The text grows as the pieces are read, so its size at any moment is the place where the next
  // word starts.
  for (std::string_view item : Tokens(description, " ")) {
    if (item.starts_with('<')) {
      token = "(" + std::string(item.substr(1)) + ")";
      token_start = spec.text.size();
    } else if (item == ">") {
      // The token's record comes after the records of its words, and its end leaves out the blank
      // behind the last of them. At least one word has to stand between "<date" and ">".
      spec.words.push_back({WORD_INT_TN, token_start, spec.text.size() - 1, {{LD_W_TNTAG, token}}});
    } else {
      const std::string text(TakeField(item, '/'));
      const std::string pos(TakeField(item, '/'));
      const std::string tag(TakeField(item, '/'));
      // "the/DT/B-NP/S_CLASS:news" gives "PHR:B-NP;S_CLASS:news", while "on/X//POS:IN" has an
      // empty tag and gives just "POS:IN".
      const std::string nlu = (tag.empty() ? "" : "PHR:" + tag + ";") + std::string(item);
      spec.words.push_back({WORD_DCT,
                            spec.text.size(),
                            spec.text.size() + text.size(),
                            {{LD_W_PHON, std::string(TrimRight(text, "."))}, {LD_W_POS, pos}}});
      // A word with neither tag nor annotation gets no such field at all, instead of an empty one.
      if (!nlu.empty()) spec.words.back().fields.push_back({LD_W_NLU, nlu});
      spec.text += text + " ";
    }
  }
  // Drops the blank behind the last word, so the description must hold at least one word. An empty
  // sentence is passed as an empty spec instead.
  spec.text.pop_back();
  return spec;
}

struct PandPTest : PhrasingTest {
  // The tables are written out here, so a test changes them before this call. A later change needs
  // the data added again and the stage reopened.
  void OpenWithRules() {
    harness.AddData("pandp/enu", datakit::WritePandP(file));
    Open();
  }

  // With the data and parameters as they are now.
  ErrorCode Restart() {
    harness.CloseStages();
    KX_TRY(harness.AddStage(tts_kx_fe_phrasing_GetInterface));
    return harness.Start();
  }

  // Of each word of the last sentence, with blanks between them.
  std::string Annotations(std::string_view key) const {
    return OfEachWord([&](Word word) { return NluValue(word.Text(LD_W_NLU), key); });
  }
  std::string Prominences() const {
    return OfEachWord([](Word word) { return word.Text(LD_W_PRM); });
  }
  // An empty value becomes ".", which keeps the results in step with the words.
  std::string OfEachWord(const std::function<std::string_view(Word)>& get) const {
    std::string text;
    for (const Word word : harness.sentence().SpokenWords()) {
      text += " " + std::string(get(word).empty() ? "." : get(word));
    }
    return std::string(Trim(text));
  }

  void Set(const char* parameter, const std::string& value) {
    ASSERT_OK(harness.params().ParamSetStr(parameter, value));
  }
  // An unset parameter reads as 9 and so does not count as a fallback.
  bool FellBack() { return harness.params().UIntOr("prmigactive", 9) == 0; }

  PandPFile file;
};

// Every table is in use.
inline PandPFile EnglishRules() {
  using namespace prosody::pandp;
  PandPFile file;
  file.marker_domains = {{"S_NAME", "NAME"}};
  file.pause_domains = {{"normal", {250}}, {"address", {400, 9}}};
  file.compound_rules = {{"^N,.*,first", "S", true}, {"N,last", "E"}};
  file.selected_nodes = {{"^(NP|VP)$", "", true}};
  file.primitive_nodes = {{"that"}};
  file.node_chunks = {{"NP", "NP"}, {"^V", "VP", true}};
  file.retagging_rules = {{"NN", {.left = {{"POS", "^DT"}}, .current = {{"POS", "^VB"}}}}};
  // This keeps "has" without an accent although it is a VB, as AUX is not among the accentable
  // ones.
  file.subtagging_rules = {{"AUX", {.current = {{"ORT", "^(is|has)$"}}}}};
  // Both conditions of W must hold: "Is it?" ends in a question mark but has no WP, so it gets Y.
  file.phrase_types = {{"W", {{.current = {{"ORT", "\\?$"}}}, {.current = {{"POS", "^WP"}}}}},
                       {"Y", {{.current = {{"ORT", "\\?$"}}}}}};
  file.token_tags = {{"May", "MONTH"}, {"th$", "DAY", true, "ORT"}};
  file.token_pos_rules = {{"NN", {.current = {{"TOK", "MONTH"}}}},
                          {"UNK", {.current = {{"TOK", "UNK"}}}}};
  // In "on May 5th" the first rule puts 3 behind "5th", and the second adds 2 for "May" to the 3
  // syllables, which makes a phrase weight of 5.
  file.token_rule_sets = {{{.current = {{"TOKT", "^date$"}}},
                           {{{.current = {{"TOK", "DAY"}}}, {3}}},
                           {{{.current = {{"TOK", "MONTH"}}}, {Operator::kAdd, {2}}}}}};
  file.general_rules = {{{.current = {{"ORT", ", $"}}}, {20}},
                        {{.current = {{"PHR", "^NP"}}, .right = {{"PHR", "^VP"}}}, {4}}};
  file.weight_groups = {{"names", {0, 5}, {{{.current = {{"NAME", "."}}}, {8}}}}};
  file.pos_weight_rules = {{{"POS", "^JJ"}, {1, 5}}};
  file.syllable_weight_rules = {{{20}, {Operator::kDecrement}}};
  file.accentable_pos = {"NN", "JJ", "VB"};
  file.stress_shift_rules = {{.left = {{"POS", "^NN"}}}};
  return file;
}

}  // namespace kx::test
