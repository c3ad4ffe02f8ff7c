// Syntax trees, and the text in which they pass between stages: "S()[N(SG)<0,3>,V()<4,6>]".
#pragma once

#include <optional>

#include "fe/mosynt/data/readings.h"

namespace kx::mosynt {

// Whatever builds a tree keeps within this depth, so that the rest may recurse.
inline constexpr size_t kMaxTreeDepth = 1000;

// The characters `first` to `last` of a text that someone else owns.
struct TextRange {
  bool present() const { return text.data() != nullptr; }
  std::string_view view() const {
    if (first < 0 || last < first) return {};
    return Slice(text, size_t(first), size_t(last - first) + 1);
  }

  std::string_view text;
  i32 first = 0;
  i32 last = -1;
};

// What a terminal of the tree stands for.
struct TermInfo {
  static constexpr u32 kNoWordId = 0xffffffff;

  ErrorCode CopyFrom(const TermInfo& other);

  std::optional<MosyntReading> reading;
  u32 word_id = kNoWordId;
  TextRange source;
  TextRange word;  // its lexical phone string
};

struct SyntNode {
  explicit SyntNode(Heap heap, const ConsFeat& symbol = {}) : symbol(symbol), children(heap) {}

  ConsFeat symbol;
  i32 cost = 0;
  i32 start = 0;  // word-boundary positions
  i32 end = 0;
  bool terminal = false;
  Owned<TermInfo> info;  // a terminal's, if it has any
  Vector<SyntNode> children;
};

// A list of nodes: one root as a rule, none for no tree.
using SyntTree = Vector<SyntNode>;
using SyntNodes = std::span<const SyntNode>;

// Replaces `copy`.
ErrorCode tts_kx_mosyntdata_CopySyntTree(SyntNodes tree, SyntTree& copy);
inline void tts_kx_mosyntdata_DisposeSyntTree(SyntTree& tree) { tree.Reset(); }

// Replaces `out` by the text of the first root.
void tts_kx_mosynt_SyntTreeToString(const KbSymTab& symtab, SyntNodes tree, BoundedText& out);
// Replaces `tree`. Faults in the text are reported and do not fail the call, but for nesting beyond
// kMaxTreeDepth.
ErrorCode tts_kx_mosynt_StringToSyntTree(MosyntEnv& env, const KbSymTab& symtab,
                                         std::string_view text, SyntTree& tree);

// For traces.
void tts_kx_mosyntdata_WriteTree(MosyntEnv& env, const KbSymTab& symtab, TraceTag tag,
                                 SyntNodes tree, size_t indentation = 0);

}  // namespace kx::mosynt
