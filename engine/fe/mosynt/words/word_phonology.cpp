/*
 * Works out the phones of words from their lexicon entries. A reading's added phones and phonetic
 * forms are first assembled in order, by one template that writes either text or a list, and then
 * go through the rule transducers, which are the whole sequence but its last; that last one serves
 * the Q&Z+ mapping. For a syntax tree, TreeTreatment does this word by word, stores the phones in
 * the sentence data and builds a new tree without the words that have no phones. Phones added by
 * inner nodes wait in a shared list until a word takes them.
 */
#include "fe/mosynt/words/word_phonology.h"

#include "fe/mosynt/base/text_helpers.h"
#include "fe/mosynt/data/constituents.h"

namespace kx::mosynt {
namespace {

constexpr std::string_view kZelmPrefix = "[ZELM]";
constexpr size_t kMaxPhonForm = 999;
constexpr size_t kMaxPhoneName = 99;

Property PropertyOf(AddPhonSide side) {
  return side == AddPhonSide::kBefore ? Property::kBegAddPhon : Property::kEndAddPhon;
}

// Calls `add` with each phone that the symbol table adds on one side of the constituent, in the
// table's order.
template <class Add>
ErrorCode ForEachAddPhone(const KbSymTab& symtab, const ConsFeat& symbol, AddPhonSide side,
                          Add add) {
  PropValues values = symtab.FeatMatchedPropVals(symbol, PropertyOf(side));
  // A negative value ends the list. Phone 0 does not, and is passed on to `add`, so leaving it out
  // is up to the receiver.
  for (i32 phone = values.NextInt(); phone >= 0; phone = values.NextInt()) {
    KX_TRY(add(SymbolId(phone)));
  }
  return kOk;
}

// Phone 0 is none; a list leaves it out.
ErrorCode AddPhoneTo(PhonList& list, SymbolId phone) {
  return phone > 0 ? Own(list.Add(PhonEle::Phone(phone))) : kOk;
}

std::string_view PhonFormOf(const LexEle& element) {
  // The cut comes before the prefix is taken off, so a long form that has the prefix keeps 993
  // bytes and not 999.
  std::string_view form = element.item.entry.GetEntryPhon().substr(0, kMaxPhonForm);
  if (form.starts_with(kZelmPrefix)) form.remove_prefix(kZelmPrefix.size());
  return form;
}

// The lexical phones of a word: the phones added before the word, each morpheme from the first on
// with the phones added before it, its phonetic form and the phones added after it, and the phones
// added after the word. `Sink` writes them: AddPhone(SymbolId) and AddForm(std::string_view).
template <class Sink>
ErrorCode AssembleLexicalPhones(MosyntEnv& env, const KbSymTab& symtab, SymbolId word_cons,
                                std::span<const LexEle> elements, Sink& sink) {
  // For a word that adds a before and z after, with a first morpheme M that adds b and c and a
  // second morpheme N that adds nothing, the order is a b M c N z. The first failure of the sink
  // ends the assembly.
  const auto add_phones = [&](const ConsFeat& symbol, AddPhonSide side) {
    return ForEachAddPhone(symtab, symbol, side,
                           [&](SymbolId phone) { return sink.AddPhone(phone); });
  };
  const ConsFeat word = tts_kx_mosyntkbsymtab_DecompressCons(env, symtab, word_cons);
  KX_TRY(add_phones(word, AddPhonSide::kBefore));
  for (const LexEle& element : elements) {
    const ConsFeat morpheme = tts_kx_mosyntkbsymtab_DecompressCons(env, symtab, element.item.cons);
    KX_TRY(add_phones(morpheme, AddPhonSide::kBefore));
    KX_TRY(sink.AddForm(PhonFormOf(element)));
    KX_TRY(add_phones(morpheme, AddPhonSide::kAfter));
  }
  return add_phones(word, AddPhonSide::kAfter);
}

// The phones as text: each added phone by its name, each form as it stands; cut at the buffer's
// end.
struct PhonTextSink {
  ErrorCode AddPhone(SymbolId phone) {
    // App cuts at the end of the buffer without an error, so both methods of this sink give kOk
    // whatever the length.
    out.App(symtab.PhonSymString(phone).substr(0, kMaxPhoneName));
    return kOk;
  }
  ErrorCode AddForm(std::string_view form) {
    out.App(form);
    return kOk;
  }

  const KbSymTab& symtab;
  BoundedText& out;
};

// The phones as a list: each form read as a lexical phone string.
struct PhonListSink {
  ErrorCode AddPhone(SymbolId phone) { return AddPhoneTo(list, phone); }
  // Unlike the text sink this one can fail, as the form has to be parsed, and the error goes back
  // to the caller of the assembly.
  ErrorCode AddForm(std::string_view form) {
    return tts_kx_mosyntdata_StringToLexPhonList(env, symtab, form, list);
  }

  MosyntEnv& env;
  const KbSymTab& symtab;
  PhonList& list;
};

}  // namespace

// Appends and does not clear: TreeTreatment gathers the phones of several nested nodes in one list
// this way.
ErrorCode tts_kx_mosyntdata_GetAddPhon(const KbSymTab& symtab, const ConsFeat& symbol,
                                       AddPhonSide side, PhonList& list) {
  return ForEachAddPhone(symtab, symbol, side,
                         [&](SymbolId phone) { return AddPhoneTo(list, phone); });
}

void tts_kx_mosyntdata_LexEleListToPhonString(MosyntEnv& env, const KbSymTab& symtab,
                                              SymbolId word_cons, std::span<const LexEle> elements,
                                              BoundedText& out) {
  out.Clear();
  PhonTextSink sink{symtab, out};
  AssembleLexicalPhones(env, symtab, word_cons, elements, sink).Ignore();  // text cannot fail
}

// Builds the list straight from the entries and not by way of text, so no buffer length cuts it.
ErrorCode tts_kx_mosyntdata_LexEleListToPhonList(MosyntEnv& env, const KbSymTab& symtab,
                                                 SymbolId word_cons,
                                                 std::span<const LexEle> elements, PhonList& list) {
  list.Clear();
  PhonListSink sink{env, symtab, list};
  return AssembleLexicalPhones(env, symtab, word_cons, elements, sink);
}

void tts_kx_mosyntwordpho_ReadingToPhonString(MosyntEnv& env, i32 trace_level,
                                              const KbSymTab& symtab, const MosyntReading* reading,
                                              BoundedText& out) {
  out.Clear();
  if (reading == nullptr) return;
  tts_kx_mosyntdata_LexEleListToPhonString(env, symtab, reading->cons, reading->elements.span(),
                                           out);
  tts_kx_mosyntwordpho_TraceReading(env, trace_level, symtab, *reading, out);
}

namespace {

// All transducers of the sequence but its last.
ErrorCode RunRules(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab, FstSeq sequence,
                   PhonSpan input, PhonList& output) {
  TransDesc desc(env, trace_level, symtab);
  // Of three transducers the first two are run, of a single one none. The test for an empty
  // sequence keeps 0 - 1 from turning into -1, the value that the Q&Z+ mapping passes for its own
  // one-transducer sequence.
  const i32 use = sequence.empty() ? 0 : i32(sequence.size() - 1);
  return tts_kx_mosynttrans_SeqTransducePhonList(desc, TraceTag::kWordPhonology, input, output,
                                                 PhoneAlphabet::kAnalyser, sequence, use, false,
                                                 "morphophonemic rules");
}

}  // namespace

// `phones` is input and output: it must already hold the lexical phones of the reading, as
// LexEleListToPhonString writes them. The reading itself is tested for null and otherwise not
// used, which is why a caller can cache results by the phone string. After a failure `phones` is
// unchanged, since it is written last.
ErrorCode tts_kx_mosyntwordpho_TreatSingleReadingString(MosyntEnv& env, i32 trace_level,
                                                        const KbSymTab& symtab, FstSeq sequence,
                                                        const MosyntReading* reading,
                                                        BoundedText& phones) {
  if (reading == nullptr) return kOk;
  PhonList input(env.heap());
  PhonList output(env.heap());
  KX_TRY(tts_kx_mosyntdata_StringToLexPhonList(env, symtab, phones, input));
  KX_TRY(RunRules(env, trace_level, symtab, sequence, input.span(), output));
  tts_kx_mosyntdata_PhonListToString(symtab, PhonFormat::kPhonological, output.span(), phones);
  return kOk;
}

// The same rules as for the string variant, but from the reading itself and with a list as result,
// so the phones are not limited by a text buffer on the way in or out.
ErrorCode tts_kx_mosyntwordpho_TreatSingleReading(MosyntEnv& env, i32 trace_level,
                                                  const KbSymTab& symtab, FstSeq sequence,
                                                  const MosyntReading& reading, PhonList& list) {
  PhonList input(env.heap());
  KX_TRY(tts_kx_mosyntdata_LexEleListToPhonList(env, symtab, reading.cons, reading.elements.span(),
                                                input));
  return RunRules(env, trace_level, symtab, sequence, input.span(), list);
}

void tts_kx_mosyntwordpho_TraceReading(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                       const MosyntReading& reading, std::string_view phones) {
  if (trace_level < kTraceSteps) return;
  env.WriteTraceHeader(TraceTag::kWordPhonology);
  env.WriteMessage("getting internal phon list for word cons %s: %s\n",
                   {symtab.ConsSymString(reading.cons), phones});
}

ErrorCode tts_kx_mosyntwordpho_QZPlusMapping(MosyntEnv& env, i32 trace_level,
                                             const KbSymTab& symtab, FstSeq sequence,
                                             BoundedText& phones) {
  // The last transducer counts as the mapping only if there is one for the rules before it. With
  // fewer than two, `phones` stays as it is and this is no error.
  if (sequence.size() < 2) return kOk;
  if (trace_level >= kTraceResults) {
    env.WriteTraceHeader(TraceTag::kWordPhonology);
    env.WriteMessage("qzplus mapping input: %s\n", {phones});
  }
  PhonList input(env.heap());
  PhonList output(env.heap());
  KX_TRY(tts_kx_mosyntdata_StringToLexPhonList(env, symtab, phones, input));
  TransDesc desc(env, trace_level, symtab);
  // last(1) picks the transducer that RunRules leaves out: of three, the rules use the first two
  // and the mapping the third.
  KX_TRY(tts_kx_mosynttrans_SeqTransducePhonList(desc, TraceTag::kWordPhonology, input.span(),
                                                 output, PhoneAlphabet::kAnalyser, sequence.last(1),
                                                 -1, false, "qzplus mapping"));
  tts_kx_mosyntdata_PhonListToString(symtab, PhonFormat::kPhonological, output.span(), phones);
  if (trace_level >= kTraceResults) {
    env.WriteTraceHeader(TraceTag::kWordPhonology);
    env.WriteMessage("qzplus mapping output: %s\n", {phones});
  }
  return kOk;
}

namespace {

// Walks a tree, carrying the phones of inner constituents to the word before or after them.
class TreeTreatment {
 public:
  TreeTreatment(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab, FstSeq sequence,
                SentTermData& data)
      : env_(env),
        trace_(trace_level),
        symtab_(symtab),
        sequence_(sequence),
        data_(data),
        pending_(env.heap()) {}

  // Calls itself through TreatInner for the children. Nodes are taken from left to right, which
  // the handling of pending_ and last_word_ depends on.
  ErrorCode TreatNodes(SyntNodes nodes, SyntTree& out) {
    for (const SyntNode& node : nodes) {
      if (trace_ >= kTraceSteps) WriteNode("treating tree", node);
      KX_TRY(node.terminal ? TreatTerminal(node, out) : TreatInner(node, out));
    }
    return kOk;
  }

 private:
  ErrorCode TreatInner(const SyntNode& node, SyntTree& out) {
    // Must come before the children are treated, so that the first word kept below this node takes
    // these phones in front of its own. With nested nodes the phones of the outer node come first.
    KX_TRY(tts_kx_mosyntdata_GetAddPhon(symtab_, node.symbol, AddPhonSide::kBefore, pending_));
    SyntTree children(env_.heap());
    KX_TRY(TreatNodes(node.children.span(), children));
    if (node.children.empty()) KX_TRY(MovePendingToLastWord());
    KX_TRY(tts_kx_mosyntdata_GetAddPhon(symtab_, node.symbol, AddPhonSide::kAfter, pending_));
    // Phones added after a constituent belong to the last word kept so far. If a node adds p
    // before and q after and covers the words v and w, v becomes p v and w becomes w q. If every
    // word below the node was dropped, its p goes with q to the end of an earlier word, when there
    // is one.
    KX_TRY(MovePendingToLastWord());
    // A node whose children were all dropped is left out of the new tree, though the phones it
    // adds have been passed on above.
    if (children.empty()) return kOk;
    // `out` grows after the children are done, and they were built in a tree of their own, so the
    // reference taken next stays good while the copy is filled.
    KX_TRY(Own(out.Emplace(env_.heap(), node.symbol)));
    SyntNode& copy = out.back();
    copy.start = node.start;
    copy.end = node.end;
    copy.children = std::move(children);
    return kOk;
  }

  ErrorCode TreatTerminal(const SyntNode& node, SyntTree& out) {
    PhonList phones(env_.heap());
    const bool has_reading = node.info && node.info->reading.has_value();
    if (has_reading) {
      KX_TRY(tts_kx_mosyntwordpho_TreatSingleReading(env_, trace_, symtab_, sequence_,
                                                     *node.info->reading, phones));
    }
    // A word without a reading, or whose rules give no phones, is left out. pending_ and
    // last_word_ are not touched, so waiting phones go on to the next word.
    if (phones.empty()) {
      if (trace_ >= kTraceSteps) WriteNode("ignoring word", node);
      return kOk;
    }
    KX_TRY(Own(out.Emplace(env_.heap(), node.symbol)));
    SyntNode& copy = out.back();
    copy.start = node.start;
    copy.end = node.end;
    copy.terminal = true;
    // Set for kept words alone, so phones that follow are not given to a word that is missing from
    // the new tree.
    last_word_ = node.start;
    if (SentTermWord* word = data_.SentTermWordData(node.start)) {
      // The waiting phones stand first and the word's own are put behind them. The swap hands the
      // whole list to the word without copying, and Clear then drops what the word held before.
      KX_TRY(Own(pending_.Append(phones.span())));
      word->phones.Swap(pending_);
    }
    pending_.Clear();
    return kOk;
  }

  ErrorCode MovePendingToLastWord() {
    // Before the first kept word there is nothing to append to. The phones stay in pending_ and
    // come to stand in front of that word when it is reached.
    if (!last_word_) return kOk;
    if (SentTermWord* word = data_.SentTermWordData(*last_word_)) {
      KX_TRY(Own(word->phones.Append(pending_.span())));
    }
    pending_.Clear();
    return kOk;
  }

  void WriteNode(std::string_view what, const SyntNode& node) {
    SymbolName name;
    tts_kx_mosyntkbsymtab_AppConsFeatToString(symtab_, node.symbol, name);
    env_.WriteTraceHeader(TraceTag::kWordPhonology);
    env_.WriteMessage("%s cons %s\n", {what, name});
  }

  // pending_ holds added phones that no word has taken yet, in spoken order. last_word_ is the
  // start position of the last kept word, by which its entry in data_ is looked up again, and is
  // empty until there is one.
  MosyntEnv& env_;
  i32 trace_;
  const KbSymTab& symtab_;
  FstSeq sequence_;
  SentTermData& data_;
  PhonList pending_;
  std::optional<i32> last_word_;
};

}  // namespace

ErrorCode tts_kx_mosyntwordpho_TreatTree(MosyntEnv& env, i32 trace_level, const KbSymTab& symtab,
                                         FstSeq sequence, SentTermData& data, SyntNodes tree,
                                         SyntTree& new_tree) {
  // `tree` must not be a view of `new_tree`, which is emptied first.
  new_tree.Clear();
  // Fills the words in `data` as it goes, so after a failure the words treated before it already
  // have their new phones and `new_tree` may hold a part of the tree.
  KX_TRY(TreeTreatment(env, trace_level, symtab, sequence, data).TreatNodes(tree, new_tree));
  if (trace_level < kTraceResults) return kOk;
  if (new_tree.empty()) {
    env.TraceLn(TraceTag::kWordPhonology, "*** empty tree after morphophonetic transductions");
  } else {
    tts_kx_mosyntdata_WriteTree(env, symtab, TraceTag::kWordPhonology, new_tree.span());
  }
  return kOk;
}

}  // namespace kx::mosynt
