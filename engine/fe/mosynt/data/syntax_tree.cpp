#include "fe/mosynt/data/syntax_tree.h"

#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {
namespace {

void AppNode(const KbSymTab& symtab, const SyntNode& node, BoundedText& out) {
  tts_kx_mosyntkbsymtab_AppConsFeatToString(symtab, node.symbol, out);
  if (node.children.empty()) {
    out.App('<', node.start, ',', node.end, '>');
    return;
  }
  for (const SyntNode& child : node.children) {
    out.App(&child == node.children.begin() ? '[' : ',');
    AppNode(symtab, child, out);
  }
  out.App(']');
}

void ReadSpan(Scanner& in, SyntNode& node) {
  in.CheckSkipChar('<');
  node.start = in.GetCard();
  in.CheckSkipChar(',');
  node.end = in.GetCard();
  in.CheckSkipChar('>');
}

// Adds the next node to `list`, unless the text is at its end.
ErrorCode ReadNode(const KbSymTab& symtab, Scanner& in, size_t depth, SyntTree& list) {
  in.SkipBlanks();
  if (in.at_end()) return kOk;
  if (depth == kMaxTreeDepth) return kModule.Error(Reason::kLimitReached);
  KX_TRY(Own(list.Emplace(
      list.heap(), tts_kx_mosyntkbsymtab_GetConsFeatFromString(symtab, Variables::kAllowed, in))));
  SyntNode& node = list.back();
  node.terminal = !in.Accept('[');
  if (node.terminal) {
    ReadSpan(in, node);
    return kOk;
  }
  do {
    KX_TRY(ReadNode(symtab, in, depth + 1, node.children));
  } while (in.Accept(','));
  in.CheckSkipChar(']');
  if (!node.children.empty()) {
    node.start = node.children.front().start;
    node.end = node.children.back().end;
  }
  return kOk;
}

void WriteTermInfo(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag, const TermInfo& info,
                   size_t indentation) {
  if (info.reading) {
    return WriteLexEleList(env, symtab, tag, info.reading->elements.span(), indentation);
  }
  env.WriteTraceHeader(tag, indentation);
  if (info.source.present()) env.Write('"', info.source.view(), "\" ");
  if (info.word.present()) env.Write(" [", info.word.view(), "] ");
  env.Write("\n\n");
}

}  // namespace

ErrorCode TermInfo::CopyFrom(const TermInfo& other) {
  word_id = other.word_id;
  source = other.source;
  word = other.word;
  reading.reset();
  if (!other.reading) return kOk;
  return reading.emplace(other.reading->elements.heap()).CopyFrom(*other.reading);
}

ErrorCode tts_kx_mosyntdata_CopySyntTree(SyntNodes tree, SyntTree& copy) {
  copy.Clear();
  for (const SyntNode& node : tree) {
    KX_TRY(Own(copy.Emplace(copy.heap(), node.symbol)));
    SyntNode& twin = copy.back();
    twin.cost = node.cost;
    twin.start = node.start;
    twin.end = node.end;
    twin.terminal = node.terminal;
    if (node.info) {
      KX_TRY(Own(twin.info.Create(copy.heap())));
      KX_TRY(twin.info->CopyFrom(*node.info));
    }
    KX_TRY(tts_kx_mosyntdata_CopySyntTree(node.children.span(), twin.children));
  }
  return kOk;
}

void tts_kx_mosynt_SyntTreeToString(const KbSymTab& symtab, SyntNodes tree, BoundedText& out) {
  out.Clear();
  if (!tree.empty()) AppNode(symtab, tree.front(), out);
}

ErrorCode tts_kx_mosynt_StringToSyntTree(MosyntEnv& env, const KbSymTab& symtab,
                                         std::string_view text, SyntTree& tree) {
  tree.Clear();
  Scanner in(env, text);
  KX_TRY(ReadNode(symtab, in, 0, tree));
  if (!in.at_end()) {
    env.WriteMessage("### syntax tree not fully parsed; last position is %d: %s\n", {text},
                     {i64(in.position())});
  }
  return kOk;
}

void tts_kx_mosyntdata_WriteTree(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag,
                                 SyntNodes tree, size_t indentation) {
  for (const SyntNode& node : tree) {
    env.WriteTraceHeader(tag, indentation);
    tts_kx_mosyntkbsymtab_WriteConsAndFeat(env, symtab, node.symbol);
    env.Write("  ", node.cost, node.terminal ? "  @@" : "", "\n\n");
    const size_t inner = indentation + kTraceIndent;
    if (node.terminal && node.info) WriteTermInfo(env, symtab, tag, *node.info, inner);
    tts_kx_mosyntdata_WriteTree(env, symtab, tag, node.children.span(), inner);
  }
}

}  // namespace kx::mosynt
