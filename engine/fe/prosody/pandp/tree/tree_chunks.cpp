#include "fe/prosody/pandp/tree/tree_chunks.h"

#include "common/text/char_class.h"
#include "fe/prosody/pandp/sentence/sentence_trace.h"

namespace kx::prosody::pandp {
namespace {

using mosynt::SyntNode;

struct MsNode {
  std::string_view label;  // a category, or a terminal's text
  // Bytes of the sentence text, with the blank behind the last word.
  i32 start;
  i32 end;
  bool active = true;
};

class TreeChunker {
 public:
  TreeChunker(PandPWork& work, const mosynt::KbSymTab& symbols) : work_(work), symbols_(symbols) {}

  ErrorCode Process(const SyntNode& root) {
    if (work_.tracing()) KX_TRY(PrintMSTree(root, 0));
    KX_TRY(ExtractFromMSTree(root));
    PrintMSNodes("START");
    KX_PANDP_TRACE(work_, "Sort MS Nodes Pass 1 : constrain nodes containing primitives");
    for (size_t i = 0; i < nodes_.size(); ++i) KX_TRY(CutAtPrimitive(i));
    KX_PANDP_TRACE(work_, "Sort MS Nodes Pass 2 : delete consumed nodes");
    for (const MsNode& node : nodes_) {
      if (node.active) KeepWidestFrom(node.start);
    }
    PrintMSNodes("END");
    KX_TRY(ValidateMSNodes());
    for (const MsNode& node : nodes_) {
      if (node.active) KX_TRY(MapToChunk(node));
    }
    return kOk;
  }

 private:
  bool TracesSteps() const { return work_.rules.detail_trace >= kTraceSteps; }
  i32 length() const { return i32(work_.sentence.text().size()); }
  // Empty when the span does not start inside the text.
  std::string_view TextOf(i32 start, i32 end) const {
    if (start < 0 || end <= start) return "";
    return Slice(work_.sentence.text(), size_t(start), size_t(end - start));
  }

  ErrorCode ExtractFromMSTree(const SyntNode& node);
  ErrorCode AddTerminal(const SyntNode& node);
  ErrorCode CutAtPrimitive(size_t index);
  ErrorCode IsPrimitive(std::string_view label, bool& matched);
  void KeepWidestFrom(i32 start);
  ErrorCode ValidateMSNodes() const;
  ErrorCode MapToChunk(const MsNode& node);
  ErrorCode TagWords(const MsNode& node, std::string_view name);

  ErrorCode PrintMSTree(const SyntNode& node, int depth);
  void PrintMSNodes(const char* title) const;

  PandPWork& work_;
  const mosynt::KbSymTab& symbols_;
  Vector<MsNode> nodes_{work_.rules.heap};
};

ErrorCode TreeChunker::ExtractFromMSTree(const SyntNode& node) {
  const std::string_view category = symbols_.ConsSymString(node.symbol.cons);
  const MapEntry* selected = nullptr;
  KX_TRY(work_.rules.LookUp(work_.rules.selected_nodes, category, selected));
  if (selected != nullptr) KX_TRY(nodes_.Add({category, node.start, node.end}));
  if (node.children.empty()) return AddTerminal(node);
  for (const SyntNode& child : node.children) KX_TRY(ExtractFromMSTree(child));
  return kOk;
}

ErrorCode TreeChunker::AddTerminal(const SyntNode& node) {
  const i32 end = std::min(node.end, length());
  std::string_view text = TextOf(node.start, end);
  if (text.empty()) {
    KX_PANDP_TRACE(work_,
                   "error extracting from MS tree : OUTOFRANGE s32StartPos=%d s32EndPos=%d len=%d",
                   node.start, end, length());
    return kPandPFailure;
  }
  if (text.size() > 1 && tts_kx_utf8_BelongsToSet(CharClass::kBlank, text, text.size() - 1)) {
    text.remove_suffix(1);
  }
  return nodes_.Add({text, node.start, end});
}

// A node ends where a primitive, such as a conjunction, starts inside it.
ErrorCode TreeChunker::CutAtPrimitive(size_t index) {
  if (TracesSteps()) KX_PANDP_TRACE(work_, "doing node %zu", index);
  MsNode& node = nodes_[index];
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const MsNode& inner = nodes_[i];
    if (i == index || inner.start < node.start || inner.end > node.end) continue;
    if (TracesSteps()) {
      KX_PANDP_TRACE(work_, "checking node %zu apply %zu basicdef rules", i,
                     work_.rules.primitive_nodes.size());
    }
    bool primitive = false;
    KX_TRY(IsPrimitive(inner.label, primitive));
    if (!primitive) continue;
    if (inner.start != node.start) {
      KX_PANDP_TRACE(work_, "decrease node %zu from %d to %d", index, node.end, inner.start);
      node.end = inner.start;
      break;
    }
    KX_PANDP_TRACE(work_, "BLOCK decrease node %zu from %d to %d, since matches entire node", index,
                   node.end, inner.start);
  }
  return kOk;
}

ErrorCode TreeChunker::IsPrimitive(std::string_view label, bool& matched) {
  PandPRules& rules = work_.rules;
  for (size_t i = 0; i < rules.primitive_nodes.size() && !matched; ++i) {
    const MapKey& key = rules.primitive_nodes[i].condition;
    KX_TRY(rules.MatchKey(key, label, matched));
    if (!TracesSteps()) continue;
    if (key.pattern) {
      KX_PANDP_TRACE(work_, "           %sbasicDef: rule %zu : regexNum %d [%.*s] target %.*s",
                     matched ? "FIRED " : "NOMATCH ", i, key.pattern->regex,
                     KX_SV(rules.RegexSource(key.pattern->regex)), KX_SV(label));
    } else {
      KX_PANDP_TRACE(work_, "           basicDef: rule %zu %.*s %s %.*s", i, KX_SV(key.literal),
                     matched ? "matched string with rule" : "does not match string", KX_SV(label));
    }
  }
  return kOk;
}

// Removes the nodes that the widest one with this start covers.
void TreeChunker::KeepWidestFrom(i32 start) {
  const MsNode* widest = nullptr;
  for (const MsNode& node : nodes_) {
    if (!node.active || node.start != start) continue;
    if (widest == nullptr || node.end > widest->end) widest = &node;
  }
  for (MsNode& node : nodes_) {
    if (&node != widest && node.start >= start && node.end <= widest->end) node.active = false;
  }
}

// The last node of the list need not join up.
ErrorCode TreeChunker::ValidateMSNodes() const {
  std::optional<size_t> before;
  for (size_t i = 0; i + 1 < nodes_.size(); ++i) {
    if (!nodes_[i].active) continue;
    if (before && nodes_[*before].end != nodes_[i].start) {
      KX_PANDP_TRACE(work_, "could not extract from MS tree : node=%zu", *before);
      return kPandPFailure;
    }
    before = i;
  }
  return kOk;
}

ErrorCode TreeChunker::MapToChunk(const MsNode& node) {
  const MapEntry* entry = nullptr;
  KX_TRY(work_.rules.LookUp(work_.rules.node_chunks, node.label, entry));
  if (entry != nullptr) {
    TraceMapEntry(work_, *entry, node.label);
    return TagWords(node, entry->value);
  }
  KX_PANDP_TRACE(work_, "no rules FIRE on \"%.*s\" -> \"%.*s\"", KX_SV(node.label),
                 KX_SV(kOutsideTag));
  return TagWords(node, kOutsideTag);
}

ErrorCode TreeChunker::TagWords(const MsNode& node, std::string_view name) {
  PandPSentence& sentence = work_.sentence;
  const size_t first = sentence.FindWordAt(node.start);
  if (first == sentence.size()) {
    KX_PANDP_TRACE(work_, "cant match MS terminal node with start word : start position=%d",
                   node.start);
    return kPandPFailure;
  }
  for (size_t last = first; last < sentence.size(); ++last) {
    const i32 to = sentence[last].to;
    if (to + 1 == node.end || (to == node.end && last + 1 == sentence.size())) {
      return sentence.AddPHRRange(first, last, name);
    }
  }
  KX_PANDP_TRACE(work_,
                 "cant match MS terminal node with end word : start position=%d start word=%zu "
                 "unknown end=%d",
                 node.start, first, node.end);
  return kPandPFailure;
}

ErrorCode TreeChunker::PrintMSTree(const SyntNode& node, int depth) {
  const int indentation = 2 * depth;
  mrblstring& line = work_.scratch;
  KX_TRY(line.AssignAll({symbols_.ConsSymString(node.symbol.cons), "("}));
  for (size_t i = 0; i < node.symbol.feats.size(); ++i) {
    const mosynt::Feature feature = node.symbol.feats[i];
    if (i > 0) KX_TRY(line.AppendChar(','));
    KX_TRY(mosynt::IsVariable(feature)
               ? line.AppendFormat("?%d", feature)
               : line.Append(symbols_.AtomSymString(mosynt::AtomOf(feature))));
  }
  KX_TRY(line.AppendChar(')'));
  if (node.children.empty()) {
    const std::string_view text = TextOf(node.start, node.end);
    KX_TRY(text.empty() ? line.Append("<ERROR>")
                        : line.AppendAll({" <", text.substr(0, text.size() - 1), ">"}));
  }
  KX_PANDP_TRACE(work_, "%*s%s", indentation, "", line.CStr());
  for (size_t i = 0; i < node.children.size(); ++i) {
    if (i > 0 && depth > 0) KX_PANDP_TRACE(work_, "%*s,", indentation, "");
    KX_TRY(PrintMSTree(node.children[i], depth + 1));
  }
  return kOk;
}

void TreeChunker::PrintMSNodes(const char* title) const {
  KX_PANDP_TRACE(work_, "%s", title);
  for (size_t i = 0; i < nodes_.size(); ++i) {
    const MsNode& node = nodes_[i];
    if (!node.active) continue;
    KX_PANDP_TRACE(work_, "%zu [1] %.*s : <%d - %d> <%.*s>", i, KX_SV(node.label), node.start,
                   node.end, KX_SV(TextOf(node.start, node.end)));
  }
}

}  // namespace

ErrorCode TagChunksFromTree(PandPWork& work, mosynt::MosyntEnv& analyser,
                            const mosynt::KbSymTab& symbols, const Sentence& source) {
  KX_PANDP_TRACE(work, "USE MS - get PHR from MS tree");
  KX_TRY(source.Require(LD_SE_SYNTAX));
  if (!symbols.loaded()) {
    KX_PANDP_TRACE(work, "empty symbol table for MS rules");
    return kPandPFailure;
  }
  mosynt::SyntTree tree(work.rules.heap);
  KX_TRY(tts_kx_mosynt_StringToSyntTree(analyser, symbols, source.Text(LD_SE_SYNTAX), tree));
  return tree.empty() ? kOk : TreeChunker(work, symbols).Process(tree.front());
}

}  // namespace kx::prosody::pandp
