// The parser's own steps: checking its tables, and one parse from the text to its trees.
#include "fe/wordparsers/japanese/grammar.h"

namespace kx::jparser {
namespace {

// Rules that name conditional actions which the tables do not hold, or tables with actions that
// no rule names. This one failure of the parser's own layer is in the API class.
constexpr ErrorCode kTablesDisagree(kModule.id, ErrorClass::kApi, Reason::kAlreadyPresent);

}  // namespace

ErrorCode Parser::Open() {
  const Settings& settings = tables_.settings;
  // Starting from 0 means that the action list can't be empty: it must hold exactly one entry more
  // than the highest number that a rule names. With 4 as the highest, Open wants 5 actions and
  // refuses both 4 and 6.
  i32 largest = 0;
  for (const Rule& rule : tables_.rules) largest = std::max(largest, rule.action);
  if (size_t(largest) + 1 != tables_.actions.size()) return kTablesDisagree;
  if (settings.parsing_off == 1) return kModule.Error(Reason::kListFailure);
  sentence_ = tables_.SymbolOf("SENTENCE");
  begin_ = tables_.SymbolOf(settings.begin_symbol);
  if (begin_ == kNoSymbol) return kModule.Error(Reason::kListFailure);
  for (size_t step = 0; step < 3; ++step) {
    goals_[step] = tables_.SymbolOf(settings.step_goal[step]);
    sentences_[step] = tables_.SymbolOf(settings.step_sentence[step]);
    fallbacks_[step] = tables_.SymbolOf(settings.step_fallback[step]);
    if (goals_[step] == kNoSymbol || sentences_[step] == kNoSymbol ||
        fallbacks_[step] == kNoSymbol) {
      return kModule.Error(Reason::kListFailure);
    }
  }
  return sentence_ == kNoSymbol ? kModule.Error(Reason::kListFailure) : kOk;
}

ErrorCode Parser::Leaves(const ParseResult& result, Vector<i32>& words) const {
  words.Clear();
  Vector<i32> stack(heap_);
  if (result.first >= 0) KX_TRY(stack.Add(result.first));
  // The sibling goes on the stack before the child, so the child comes off first and its whole
  // subtree is done before the next sibling. That gives the words from left to right without
  // recursion. A node with neither child nor word adds nothing, and a result without trees leaves
  // the list empty.
  while (!stack.empty()) {
    const i32 at = stack.back();
    stack.StackPop();
    const OutNode& node = out_[size_t(at)];
    if (node.next_sibling >= 0) KX_TRY(stack.Add(node.next_sibling));
    if (node.first_child >= 0) {
      KX_TRY(stack.Add(node.first_child));
    } else if (node.word >= 0) {
      KX_TRY(words.Add(node.word));
    }
  }
  return kOk;
}

ErrorCode Parser::Parse(std::string_view text, std::span<const DomainSegment> domains,
                        ParseResult& result) {
  // The default status is kFailed, so the early returns below that give kOk still tell the caller
  // that no parse was found.
  result = {};
  strings_.Clear();
  words_.Clear();
  cells_.Clear();
  trees_.Clear();
  attributes_.Clear();
  out_.Clear();
  cells_table_.Clear();
  for (size_t at = 0; at < text.size();) {
    const u8 lead = u8(text[at]);
    // A lead byte takes the next byte with it, whatever that byte is: 0x82 0x4f becomes one cell
    // of size 2. A lead byte at the very end of the text has no partner and becomes a cell of size
    // 1.
    const bool pair =
        at + 1 < text.size() && ((lead >= 0x81 && lead <= 0x9f) || (lead >= 0xe0 && lead <= 0xfc));
    Cell cell{.size = u8(pair ? 2 : 1)};
    std::copy_n(text.data() + at, cell.size, cell.bytes);
    KX_TRY(cells_.Add(cell));
    at += cell.size;
  }
  has_begin_ = !tables_.settings.begin_symbol.empty();
  positions_ = u32(cells_.size() + (has_begin_ ? 1 : 0));
  // The begin word uses up one position, so with it a text may have at most 2047 characters,
  // counted in cells and not in bytes.
  if (positions_ > kMaxPositions) {
    log_.OutPublic(Event::kTooLong, {"maxlength", u32(kMaxPositions)});
    return kOk;
  }
  KX_TRY(tags_.Resize(cells_.size()));
  KX_TRY(kinds_.Resize(cells_.size()));
  bool complete = false;
  KX_TRY(LookUp(domains, complete));
  if (!complete) {
    log_.OutPublic(Event::kIncompleteLookup);
    return kOk;
  }
  const bool trace = log_.IsOn(kLogDetail);
  bool done = false;
  KX_TRY(BuildLattice(done));
  if (trace && done) KX_TRY(TraceLattice());
  if (!done) return kOk;
  KX_TRY(SearchBack(done));
  if (trace && done) KX_TRY(TraceTable());
  nodes_.Clear();
  predecessors_.Clear();
  if (!done) return kOk;
  // Without the grammar the status is kFound but no tree exists: `first` stays -1, and Leaves
  // gives an empty list.
  if (tables_.settings.skip_grammar) {
    result.status = ParseResult::kFound;
    return kOk;
  }
  Grammar grammar(*this);
  return grammar.Run(result);
}

}  // namespace kx::jparser
