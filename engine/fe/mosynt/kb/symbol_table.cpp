/*
 * Translates between the names and ids of symbols, with one lexicon per kind for both directions,
 * and answers questions about properties stored under text keys. Loading fills a local table, then
 * the grapheme caches if wanted, then the special symbols, and moves the result into place at the
 * end. A look-up builds a key, finds its first entry and reads a number or a name from the entry's
 * text; PropValues walks on through further entries of the key. The phone cutter uses the phone
 * table to tell names in braces from plain Q&Z+ symbols.
 */
#include "fe/mosynt/kb/symbol_table.h"

#include "common/qzp/qzp_symbols.h"

namespace kx::mosynt {
namespace {

constexpr size_t kMaxValueLength = 100;
// Counts per list of entries, so a PropValues over two lists gives at most 2000 values. It also
// ends a walk through entries that lead back to themselves.
constexpr size_t kMaxValueCount = 1000;
constexpr size_t kMaxKeyLength = 100;

std::string_view ValueOf(const LexEntry& entry) {
  return entry.GetEntryPhon().substr(0, kMaxValueLength);
}

std::string_view NameOf(Property property) {
  // Indexed by the number of the Property, so the two lists must keep the same order: kMaxAcc is 2
  // and finds "MAXACC".
  static constexpr std::array<std::string_view, 10> kNames{
      "BEGADDPHON",         "ENDADDPHON",         "MAXACC",    "ACCPAT",
      "NOACCSHIFT",         "LEFTBOUND2FATHER",   "QUESTTYPE", "USELEFTPHRASEACC",
      "AVOIDPOSTCYCPHRDEL", "USECORRACCENTUATION"};
  return size_t(property) < kNames.size() ? kNames[size_t(property)] : "";
}

// A wildcard, a number or a name off the front of an accent pattern; empty before anything else.
std::string_view TakePatternItem(std::string_view& text) {
  const char first = CharAt(text, 0);
  size_t length = 0;
  if (first == '%' || first == '*') {
    // A doubled sign is one item: "**" is taken whole, while "*%" gives "*" first.
    length = CharAt(text, 1) == first ? 2 : 1;
  } else if (tts_kx_cstdlib_isdigit(first)) {
    while (tts_kx_cstdlib_isdigit(CharAt(text, length))) ++length;
  } else if (tts_kx_cstdlib_isalpha(first)) {
    while (tts_kx_cstdlib_isalnum(CharAt(text, length)) || CharAt(text, length) == '_') ++length;
  }
  const std::string_view item = text.substr(0, length);
  text.remove_prefix(length);
  return item;
}

}  // namespace

bool PropValues::NextText(std::string_view& text) {
  // When the first list ends or has given 1000 values, the second takes its place with a fresh
  // count. second_ is nil from then on, so the next switch ends the walk and later calls keep
  // returning false.
  if (!entry_.IsValidEntry() || count_ == kMaxValueCount) {
    entry_ = std::exchange(second_, {});
    count_ = 0;
  }
  if (!entry_.IsValidEntry()) return false;
  text = ValueOf(entry_);
  entry_ = entry_.GetNextEntry();
  ++count_;
  return true;
}

i32 PropValues::NextInt() {
  std::string_view text;
  return NextText(text) ? tts_kx_cstdlib_atoi(text) : kNoPropValue;
}

ErrorCode KbSymTab::LoadData(const ResourceBundle& rsrc, bool cache_graphemes) {
  // The old contents go first, so a failure leaves the table empty, neither half filled nor out of
  // date.
  UnloadData();
  KbSymTab table;
  KX_TRY(table.LoadTables(rsrc));
  if (cache_graphemes) KX_TRY(Own(table.CacheGraphemes(rsrc.heap)));
  table.FindSpecialSymbols();
  *this = std::move(table);
  return kOk;
}

ErrorCode KbSymTab::LoadTables(const ResourceBundle& rsrc) {
  // loadLex also succeeds on a file that holds something else, so loaded() has to be asked as
  // well.
  const auto require = [&rsrc](KbLex& table, LexKind kind) {
    KX_TRY(table.loadLex(rsrc, kind));
    return table.loaded() ? kOk : kChunkOutOfPlace;
  };
  KX_TRY(require(phones_, LexKind::kPhones));
  KX_TRY(require(constituents_, LexKind::kConstituents));
  KX_TRY(require(atoms_, LexKind::kAtoms));
  KX_TRY(require(graphemes_, LexKind::kGraphemes));
  // This table may be missing: FindProperty then finds nil, and the queries report no value.
  return properties_.loadLex(rsrc, LexKind::kProperties);
}

ErrorCode KbSymTab::CacheGraphemes(Heap heap) {
  constexpr char kCachedCodes = 100;
  constexpr SymbolId kCachedIds = 1000;
  grapheme_ids_ = Vector<SymbolId>(heap);
  grapheme_names_ = Vector<std::string_view>(heap);
  KX_TRY(grapheme_ids_.Resize(kCachedCodes));
  KX_TRY(grapheme_names_.Resize(kCachedIds));
  // IdIn and NameIn are called directly, since KnownGraphId and GraphSymString would read the
  // caches being filled here.
  for (char ch = 0; ch < kCachedCodes; ++ch) grapheme_ids_[u8(ch)] = IdIn(graphemes_, {&ch, 1});
  for (SymbolId id = 0; id < kCachedIds; ++id) grapheme_names_[id] = NameIn(graphemes_, id);
  return kOk;
}

void KbSymTab::FindSpecialSymbols() {
  // The initializers must stand in the order of the fields in SpecialSymbols. The tables must be
  // loaded by now, or the ids come out as kNoSymbol.
  special_ = {
      .graph_term = KnownGraphId("#"),
      .fst_default = KnownPhonId("{*}"),
      .phon_start = KnownPhonId("&"),
      .phon_term = KnownPhonId("#"),
      .acc = {KnownPhonId("{#ACC0}"), KnownPhonId("{#ACC1}"), KnownPhonId("{#ACC2}"),
              KnownPhonId("{#ACC3}"), KnownPhonId("{#ACC4}")},
      .syll_sep = KnownPhonId("."),
      .prim_acc = KnownPhonId("'"),
      .sec_acc = KnownPhonId("'2"),
      .word_sep = KnownPhonId("_"),
      .phr_sep_pause = KnownPhonId("*"),
      .phr_sep_pause2 = KnownPhonId("{#PB-S}"),
      .phr_sep_no_pause = KnownPhonId("+"),
      .phr_sep_no_pause2 = KnownPhonId("{#PB-W}"),
      .ipa_begin = KnownPhonId("{#BEG}"),
      .ipa_end = KnownPhonId("{#END}"),
      .ipa_word_sep = KnownPhonId("{#WB}"),
      .ipa_prim_acc = KnownPhonId("\""),
      .raw_char = KnownPhonId("{VOC}"),
      .star_cons = KnownConsId("*"),
      .star2_cons = KnownConsId("**"),
      .wild_cons = KnownConsId("%"),
      .wild2_cons = KnownConsId("%%"),
  };
}

SymbolId KbSymTab::IdIn(const KbLex& table, std::string_view name) {
  // The value of a name is its id in decimal. A missing name or a negative number ends as 0, which
  // is kNoSymbol.
  return SymbolId(std::max(tts_kx_cstdlib_atoi(ValueOf(table.Find(name))), 0));
}

std::string_view KbSymTab::NameIn(const KbLex& table, SymbolId id) {
  // The same table holds the way back, under a colon and the decimal id: the name of id 17 is at
  // the key ":17".
  LexCursor cursor = table.StartLookup();
  const bool found = cursor.LookupChar(':') && cursor.Lookup(tts_kx_QZ_utoa(id));
  return found ? ValueOf(cursor.GetFirstEntry()) : "";
}

SymbolId KbSymTab::KnownGraphId(std::string_view name) const {
  const SymbolId* cached = name.size() == 1 ? grapheme_ids_.GetElemAt(u8(name[0])) : nullptr;
  // A cached kNoSymbol is an answer too, so an unknown character in the cached range is not looked
  // up again. "#" (code 35) is in that range; "d" (code 100) goes to the lexicon.
  return cached != nullptr ? *cached : IdIn(graphemes_, name);
}

std::string_view KbSymTab::GraphSymString(SymbolId id) const {
  const std::string_view* cached = grapheme_names_.GetElemAt(id);
  return cached != nullptr ? *cached : NameIn(graphemes_, id);
}

// The key is like ":17(SG,):MAXACC", where a variable leaves its place empty.
LexEntry KbSymTab::FindProperty(SymbolId id, const FeatList* feats, Property property) const {
  TextArray<kMaxKeyLength + 1> key;
  key.App(':', id);
  // No list and an empty list make different keys: ":17:MAXACC" and ":17():MAXACC".
  if (feats != nullptr) {
    key.App('(');
    for (size_t i = 0; i < feats->size(); ++i) {
      const Feature feature = (*feats)[i];
      key.App(i > 0 ? "," : "", IsVariable(feature) ? "" : AtomSymString(AtomOf(feature)));
    }
    key.App(')');
  }
  key.App(':', NameOf(property));
  return properties_.Find(key);
}

i32 KbSymTab::IntPropValue(SymbolId id, Property property) const {
  return PropValues(FindProperty(id, nullptr, property)).NextInt();
}

bool KbSymTab::HasIntPropValue(SymbolId id, Property property, i32 value) const {
  PropValues values(FindProperty(id, nullptr, property));
  // Goes through the values in turn, where IntPropValue reads the first: with 2 and 3 stored,
  // asking for 3 gives true.
  for (std::string_view text; values.NextText(text);) {
    if (tts_kx_cstdlib_atoi(text) == value) return true;
  }
  return false;
}

PropValues KbSymTab::FeatMatchedPropVals(const ConsFeat& symbol, Property property) const {
  return PropValues(FindProperty(symbol.cons, &symbol.feats, property),
                    FindProperty(symbol.cons, nullptr, property));
}

ErrorCode KbSymTab::GetAccPatVals(SymbolId id, Vector<AccPat>& patterns, Property property) const {
  patterns.Clear();
  PropValues values(FindProperty(id, nullptr, property));
  // ReadAccPat eats text from the front, and what it leaves of a value is dropped. After an error
  // the patterns read so far remain.
  for (std::string_view text; values.NextText(text);) KX_TRY(Own(ReadAccPat(text, patterns)));
  return kOk;
}

// The length of a value bounds the recursion.
ErrorCode KbSymTab::ReadAccPat(std::string_view& text, Vector<AccPat>& list) const {
  KX_TRY(list.Emplace(list.heap()));
  // The reference holds during the recursion, which adds to pattern.children and not to list.
  AccPat& pattern = list.back();
  // In "%(1,NP(*))" the item is "%", and its children are the number 1 and the constituent NP,
  // which has the child "*".
  const std::string_view item = TakePatternItem(text);
  if (tts_kx_cstdlib_isdigit(CharAt(item, 0))) {
    pattern.number = u16(tts_kx_cstdlib_atoi(item));
  } else {
    pattern.cons = KnownConsId(item);
  }
  if (!text.starts_with('(')) return kOk;
  do {
    text.remove_prefix(1);
    KX_TRY(ReadAccPat(text, pattern.children));
  } while (text.starts_with(','));
  if (text.starts_with(')')) text.remove_prefix(1);
  return kOk;
}

// The length of the known phone like "{VOC}" with which the text begins, or 0.
size_t KbSymTab::ComplexPhoneLength(std::string_view text) const {
  constexpr size_t kMaxLength = 14;
  if (!text.starts_with('{')) return 0;
  // The next brace must be a closing one within 14 bytes, both braces counted. For "{VOC}" end is
  // 4 and the length 5; "{A{VOC}" gives 0, because its next brace opens.
  const size_t end = text.substr(0, kMaxLength).find_first_of("{}", 1);
  if (CharAt(text, end) != '}') return 0;
  return KnownPhonId(text.substr(0, end + 1)) != kNoSymbol ? end + 1 : 0;
}

std::string_view KbSymTab::GetQzPlusPhone(std::string_view text, size_t& position,
                                          size_t max_length) const {
  const std::string_view rest = Slice(text, position);
  size_t first = 0;
  size_t end = ComplexPhoneLength(rest);
  if (end == 0) {
    Qzpu unit;
    size_t last = 0;
    if (tts_kx_QzplGetSymbol(rest, unit, first, last) != QzpStatus::kSymbol) return {};
    // "{" is also a modifier, so the symbol may have run on into a complex phone.
    end = last + 1;
    // Goes backwards so that the earliest complex phone decides. If the symbol read from "a{VOC}"
    // is "a{", the phone found at 1 sets end to 1 and leaves "a".
    for (size_t at = last; at > first; --at) {
      if (ComplexPhoneLength(rest.substr(at)) > 0) end = at;
    }
  }
  if (end - first > max_length) return {};
  // Bytes before first are passed over too, though they belong neither to the result nor to its
  // length.
  position += end;
  return rest.substr(first, end - first);
}

}  // namespace kx::mosynt
