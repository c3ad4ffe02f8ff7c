// The names and ids of the phones, constituents, atoms and graphemes that the other knowledge bases
// use, and the properties of constituents. Names lie in the files and last until UnloadData.
#pragma once

#include "common/base/vector.h"
#include "fe/mosynt/kb/feat_list.h"
#include "fe/mosynt/kb/lexicon.h"

namespace kx::mosynt {

enum class Property : u8 {
  kBegAddPhon = 0,  // phones to put before a constituent's own
  kEndAddPhon = 1,  // and behind them
  kMaxAcc = 2,
  kAccPat = 3,
  kNoAccShift = 4,
  kLeftBound2Father = 5,
  kQuestType = 6,
  kUseLeftPhraseAcc = 7,
  kAvoidPostcycPhrDel = 8,
  kUseCorrAccentuation = 9,
};

// Values of kQuestType.
enum QuestionType : i32 { kQuestionWord = 2, kAlternativeQuestion = 3 };

inline constexpr i32 kNoPropValue = -1;
inline constexpr i32 kMaxAccentLevel = 4;

// The symbols that the algorithms themselves need; kNoSymbol where the table lacks one.
struct SpecialSymbols {
  SymbolId graph_term = kNoSymbol;

  SymbolId fst_default = kNoSymbol;  // in a transducer, any phone without a pair of its own
  SymbolId phon_start = kNoSymbol;
  SymbolId phon_term = kNoSymbol;
  std::array<SymbolId, kMaxAccentLevel + 1> acc{};
  SymbolId syll_sep = kNoSymbol;
  SymbolId prim_acc = kNoSymbol;
  SymbolId sec_acc = kNoSymbol;
  SymbolId word_sep = kNoSymbol;
  SymbolId phr_sep_pause = kNoSymbol;
  SymbolId phr_sep_pause2 = kNoSymbol;
  SymbolId phr_sep_no_pause = kNoSymbol;
  SymbolId phr_sep_no_pause2 = kNoSymbol;
  SymbolId ipa_begin = kNoSymbol;
  SymbolId ipa_end = kNoSymbol;
  SymbolId ipa_word_sep = kNoSymbol;
  SymbolId ipa_prim_acc = kNoSymbol;
  SymbolId raw_char = kNoSymbol;  // "{VOC}": stands for a character that is no phone

  // The constituents "*", "**", "%" and "%%" of accent patterns.
  SymbolId star_cons = kNoSymbol;
  SymbolId star2_cons = kNoSymbol;
  SymbolId wild_cons = kNoSymbol;
  SymbolId wild2_cons = kNoSymbol;

  SymbolId AccId(i32 level) const { return acc[size_t(std::clamp(level, 0, kMaxAccentLevel))]; }
};

// An element of an accent pattern: a constituent or wildcard, or else an accent level.
struct AccPat {
  explicit AccPat(Heap heap) : children(heap) {}

  SymbolId cons = kNoSymbol;
  u16 number = 0;
  Vector<AccPat> children;
};

// The values of a property, in stored order.
class PropValues {
 public:
  // Those of `first`, then those of `second`.
  explicit PropValues(LexEntry first, LexEntry second = {}) : entry_(first), second_(second) {}

  // False when there are no more.
  bool NextText(std::string_view& text);
  // kNoPropValue when there are no more.
  i32 NextInt();

 private:
  LexEntry entry_;
  LexEntry second_;
  size_t count_ = 0;
};

class KbSymTab {
 public:
  // `cache_graphemes` spares word analysis most of its look-ups, for 16 kB.
  ErrorCode LoadData(const ResourceBundle& rsrc, bool cache_graphemes);
  void UnloadData() { *this = {}; }
  bool loaded() const { return phones_.loaded(); }

  // kNoSymbol for an unknown name.
  SymbolId KnownPhonId(std::string_view name) const { return IdIn(phones_, name); }
  SymbolId KnownConsId(std::string_view name) const { return IdIn(constituents_, name); }
  SymbolId KnownAtomId(std::string_view name) const { return IdIn(atoms_, name); }
  SymbolId KnownGraphId(std::string_view name) const;

  // Empty for an unknown id.
  std::string_view PhonSymString(SymbolId id) const { return NameIn(phones_, id); }
  std::string_view ConsSymString(SymbolId id) const { return NameIn(constituents_, id); }
  std::string_view AtomSymString(SymbolId id) const { return NameIn(atoms_, id); }
  std::string_view GraphSymString(SymbolId id) const;

  const SpecialSymbols& special() const { return special_; }

  // Without the table no symbol has a property.
  bool PropTabAvailable() const { return properties_.loaded(); }
  // The first value, or kNoPropValue.
  i32 IntPropValue(SymbolId id, Property property) const;
  bool HasIntPropValue(SymbolId id, Property property, i32 value) const;
  // The values for the constituent with exactly these features, then those for any.
  PropValues FeatMatchedPropVals(const ConsFeat& symbol, Property property) const;
  // Replaces `patterns` by the symbol's accent patterns, in order.
  ErrorCode GetAccPatVals(SymbolId id, Vector<AccPat>& patterns,
                          Property property = Property::kAccPat) const;

  // Whether phone strings are written in Q&Z+. No file can say otherwise.
  static constexpr bool QZPlusMode() { return true; }
  // Cuts the phone at `position` and moves behind it. Empty, and the position stays, when there is
  // no phone of at most `max_length` bytes.
  std::string_view GetQzPlusPhone(std::string_view text, size_t& position, size_t max_length) const;

 private:
  static SymbolId IdIn(const KbLex& table, std::string_view name);
  static std::string_view NameIn(const KbLex& table, SymbolId id);

  ErrorCode LoadTables(const ResourceBundle& rsrc);
  ErrorCode CacheGraphemes(Heap heap);
  void FindSpecialSymbols();
  LexEntry FindProperty(SymbolId id, const FeatList* feats, Property property) const;
  ErrorCode ReadAccPat(std::string_view& text, Vector<AccPat>& list) const;
  size_t ComplexPhoneLength(std::string_view text) const;

  KbLex phones_;
  KbLex constituents_;
  KbLex atoms_;
  KbLex graphemes_;
  KbLex properties_;
  SpecialSymbols special_;
  Vector<SymbolId> grapheme_ids_{Heap()};            // by the code of a single byte
  Vector<std::string_view> grapheme_names_{Heap()};  // by id
};

}  // namespace kx::mosynt
