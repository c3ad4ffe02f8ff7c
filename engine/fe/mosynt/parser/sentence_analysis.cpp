/*
 * Carries one sentence through the chart parser and keeps the result in the caller's state.
 * Starting binds the symbol table and grammar and creates the parser. Each known reading of a word
 * then becomes a terminal edge, and parsing closes the chart and puts the resulting tree into the
 * state, where the lookups read it. Terminals must go in before parsing, and finishing gives up
 * both tree and parser.
 */
#include "fe/mosynt/parser/sentence_analysis.h"

#include "fe/mosynt/data/constituents.h"
#include "fe/support/settings.h"

namespace kx::mosynt {
namespace {

constexpr std::string_view kPlaceholderReading = "MosyntDummyConsFeat";
constexpr i32 kMaxWordLength = 4999;

// Tests a node before its children, so the first match in depth-first order wins. The pointer
// leads into the tree and holds only until the tree changes.
const SyntNode* FindTerminal(SyntNodes nodes, u16 word_id) {
  for (const SyntNode& node : nodes) {
    if (node.terminal && node.info && u16(node.info->word_id) == word_id) return &node;
    if (const SyntNode* found = FindTerminal(node.children.span(), word_id)) return found;
  }
  return nullptr;
}

}  // namespace

ErrorCode tts_kx_mosynt_StartSentenceAnalysis(MosyntEnv& env, const Dictionaries& dictionaries,
                                              const KbSymTab& symtab, const KbSGram& grammar,
                                              MosyntSentAnaState* state) {
  if (state == nullptr) return kOk;
  FeSettings settings(dictionaries);
  const i32 limit = settings["mosynt_maxvertexedges"].NumberOr(-1);
  // Checked after the lookup but before the state is touched, so a failed read leaves the state as
  // it was.
  KX_TRY(settings.status());
  state->symtab = &symtab;
  state->grammar = &grammar;
  state->tree = SyntTree(env.heap());
  return ParseDesc::CreateAndInitParseDesc(env, kTraceOff, symtab, grammar, limit, state->parse);
}

ErrorCode tts_kx_mosynt_InsertTerminals(MosyntEnv& env, MosyntSentAnaState& state,
                                        const SentenceTerminals& terminals) {
  if (!state.parse) return kMissingArgument;
  const std::string_view readings =
      terminals.readings.empty() ? kPlaceholderReading : terminals.readings;
  Scanner in(env, readings);
  do {
    const ConsFeat reading =
        tts_kx_mosyntkbsymtab_GetConsFeatFromString(*state.symtab, Variables::kAllowed, in);
    if (reading.cons == kNoSymbol) {
      env.WriteMessage("[SANA] error converting cons/feat \"%s\"\\n", {readings});
      // In a do-while loop this jumps to the separator test, so an unknown reading does not by
      // itself end the loop.
      continue;
    }
    Owned<TermInfo> info;
    // Made anew for each reading, because the edge takes ownership of it below.
    KX_TRY(Own(info.Create(env.heap())));
    info->word_id = terminals.word_id;
    // The parser refuses positions out of range; until then they must not overflow.
    const i32 source_last = i32(std::max<i64>(i64(terminals.end) - 2, -1));
    info->source = {terminals.source, terminals.start, source_last};
    // The last index is inclusive: an empty word gives -1, and one of 6000 characters is cut to
    // end at 4998.
    info->word = {terminals.word, 0,
                  std::min(i32(std::min<size_t>(terminals.word.size(), kMaxWordLength)) - 1,
                           kMaxWordLength - 1)};
    KX_TRY(state.parse->InsertTerminalEdge(terminals.start, terminals.end, i32(reading.cons),
                                           reading.feats, std::move(info), terminals.cost));
  } while (in.Accept(kConsListSeparator));
  return kOk;
}

ErrorCode tts_kx_mosynt_ParseSentence(MosyntSentAnaState& state) {
  if (!state.parse) return kMissingArgument;
  KX_TRY(state.parse->DoParse());
  return state.parse->GetOptimalTree(state.tree);
}

void tts_kx_mosynt_GetTerminalInfoById(const MosyntSentAnaState* state, u16 word_id, bool& found,
                                       BoundedText& out) {
  out.Clear();
  found = false;
  if (state == nullptr) return;
  const SyntNode* node = FindTerminal(state->tree.span(), word_id);
  if (node == nullptr) return;
  found = true;
  tts_kx_mosyntkbsymtab_AppConsFeatToString(*state->symtab, node->symbol, out);
}

void tts_kx_mosynt_SyntTreeToString(const MosyntSentAnaState* state, BoundedText& out) {
  out.Clear();
  if (state != nullptr && state->symtab != nullptr) {
    tts_kx_mosynt_SyntTreeToString(*state->symtab, state->tree.span(), out);
  }
}

void tts_kx_mosynt_FinishSentenceAnalysis(MosyntSentAnaState* state) {
  if (state == nullptr) return;
  tts_kx_mosyntdata_DisposeSyntTree(state->tree);
  state->parse.Reset();
}

}  // namespace kx::mosynt
