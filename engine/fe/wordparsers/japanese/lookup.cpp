// The words that may cover each stretch of the text: dictionary words, runs of one character
// kind, the begin word and unknown words, filed by start and length.
#include <algorithm>

#include "common/base/ascii.h"
#include "common/base/numbers.h"
#include "fe/support/dictionaries.h"
#include "fe/wordparsers/japanese/parser.h"

namespace kx::jparser {
namespace {

// Values of `tags_`, one for each cell; words are looked up or formed by character kind only where
// a cell is marked kPlain.
constexpr char kPlain = '!';
constexpr char kTagStart = '"';
constexpr char kInTag = '#';
constexpr char kTagEnd = '$';
constexpr std::string_view kPronunciationStart =
    "\x1e"
    "pr\\";
constexpr std::string_view kPronunciationEnd = "\\pr\x1f";
constexpr std::string_view kCharKindCost = "922";  // also that of unknown words
// The longest runs that make one word of digits, and of letters or katakana.
constexpr size_t kMaxDigitRun = 32;
// Applies to each kind but digits; a longer run is split, so twenty letters become words of
// sixteen and four.
constexpr size_t kMaxLetterRun = 16;
constexpr size_t kMaxNameBytes = 64;  // of a part of speech
constexpr std::string_view kNormalDomain = "normal";

// Room for kMaxTriples triples of three fields, 3 * 40 = 120; the two limits have to change
// together.
constexpr u16 kMaxFields = 120;
constexpr u16 kMaxTriples = 40;
// Returned when no length is left to try. It has to stay above kMaxWordLength, since that is what
// ends the loop in LookUpAt.
constexpr u16 kNoLength = 21;
constexpr size_t kMaxSpellKey = 22;

// The lead bytes of Shift_JIS. The half-width katakana lie in the gap between the two ranges and
// so count as single bytes.
constexpr bool IsLeadByte(u8 byte) {
  return (byte >= 0x81 && byte <= 0x9f) || (byte >= 0xe0 && byte <= 0xfc);
}

// The count of kind-1 cells next to `at`, going by `step`, up to 5.
int DigitsBeside(std::span<const u8> kinds, size_t at, int step) {
  int count = 0;
  // Stopping at 5 is enough for DecideComma, which only has to tell groups of one to four digits
  // from longer ones. The index is signed so that a step of -1 can run off the front.
  for (i64 i = i64(at) + step; i >= 0 && size_t(i) < kinds.size() && count < 5; i += step) {
    if (kinds[size_t(i)] != kDigit) break;
    ++count;
  }
  return count;
}

// What a comma between digits becomes: a digit inside a number written in groups of three.
u8 DecideComma(std::span<const u8> kinds, size_t at) {
  // In "1,234" the counts are 1 and 3, and the comma becomes a digit; in "12,34" only two digits
  // follow, and it gets no kind. Groups of four are taken like groups of three.
  const int left = DigitsBeside(kinds, at, -1);
  const int right = DigitsBeside(kinds, at, 1);
  const bool group_follows = right == 3 || right == 4;
  if (left == 3 || left == 4) return group_follows ? kDigit : kNoKind;
  if (left != 1 && left != 2) return kNoKind;
  // A first group of one or two digits must not itself follow a comma that has a digit before it.
  // In "12,34,567" the second comma has two digits on its left, then a comma after the digit 2, so
  // it gets no kind.
  const i64 before = i64(at) - left - 1;
  if (before >= 1 && kinds[size_t(before)] == kComma) {
    return kinds[size_t(before - 1)] != kDigit && group_follows ? kDigit : kNoKind;
  }
  return group_follows ? kDigit : kNoKind;
}

// The entry of `entries` for `domain`, and its solution: what follows its `leading` fields.
struct Choice {
  DctEntry entry;
  std::string_view solution;
  bool complete = false;  // the entry has all its leading fields
};

// Takes the first entry that lists the domain, else the last one whose domain field is empty, else
// the first of all. `entries` must not be empty and `leading` must be at least 1, since the domain
// is the last of the leading fields.
Choice ChooseSolution(const DctEntries& entries, std::string_view domain, size_t leading) {
  const auto domains_of = [&](DctEntry entry) { return entry.Field(leading - 1); };
  std::optional<size_t> chosen;
  for (size_t i = 0; i < entries.size() && !chosen; ++i) {
    if (ListsDomain(domains_of(entries[i]), domain)) chosen = i;
  }
  for (size_t i = entries.size(); i > 0 && !chosen; --i) {
    if (domains_of(entries[i - 1]).empty()) chosen = i - 1;
  }
  Choice choice{entries[chosen.value_or(0)], {}};
  std::string_view rest = choice.entry.text;
  for (size_t field = 0; field < leading; ++field) {
    const size_t end = rest.find(entries.separator());
    // An entry that runs out of separators comes back with an empty solution and `complete` still
    // false; the callers decide whether that matters.
    if (end == rest.npos) return choice;
    rest.remove_prefix(end + 1);
  }
  choice.solution = rest;
  choice.complete = true;
  return choice;
}

// The second field of an entry that holds a reading.
ErrorCode SecondField(const Log& log, std::string_view text, char separator, std::string_view key,
                      std::string_view& field) {
  // Both separators are required: with "|" as the separator, "a|b|c" gives "b", while "a|b" is an
  // error.
  const size_t first = text.find(separator);
  if (first == text.npos) return log.Fail(Event::kNoFirstField, Reason::kFailure, {"char", key});
  const size_t second = text.find(separator, first + 1);
  if (second == text.npos) return log.Fail(Event::kNoSecondField, Reason::kFailure, {"char", key});
  field = text.substr(first + 1, second - first - 1);
  return kOk;
}

}  // namespace

Parser::Parser(Heap heap, const Log& log, const Tables& tables, const WparserDctAccess& access)
    : heap_(heap),
      log_(log),
      tables_(tables),
      access_(access),
      strings_(heap),
      cells_(heap),
      normalised_(heap),
      tags_(heap),
      kinds_(heap),
      words_(heap),
      entry_(heap),
      fields_(heap),
      key_(heap),
      surface_(heap),
      scratch_(heap),
      nodes_(heap),
      predecessors_(heap),
      end_lists_(heap),
      end_starts_(heap),
      in_table_(heap),
      cells_table_(heap),
      trees_(heap),
      attributes_(heap),
      out_(heap) {}

ErrorCode Parser::Store(std::string_view text, Str& piece) {
  // The piece is an offset and a length, not a pointer, so it stays valid when `strings_` grows.
  // The offset has to be taken before the text is appended.
  piece = {u32(strings_.size()), u32(text.size())};
  return strings_.Append(text);
}

ErrorCode Parser::CellsToText(u16 first, u16 count, bool normalised, mrblstring& out) const {
  const Vector<Cell>& cells = normalised ? normalised_ : cells_;
  out.Clear();
  // A range that runs past the end is cut short without an error. Normalised cells of size 0 add
  // nothing, so a key can be shorter than its count of cells suggests.
  for (size_t i = first; i < size_t(first) + count && i < cells.size(); ++i) {
    KX_TRY(out.Append(cells[i].view()));
  }
  return kOk;
}

// The order matters. Tags are marked first because both kinds of look-up read them, and unknown
// words come last because they fill what `words_` leaves uncovered. The keys come from a
// normalised copy, so `cells_` can still supply the surfaces.
ErrorCode Parser::LookUp(std::span<const DomainSegment> domains, bool& complete) {
  complete = true;
  MarkTags();
  const Settings& settings = tables_.settings;
  if (!settings.begin_symbol.empty()) {
    KX_TRY(AddWord("", settings.begin_symbol, " ", "0", true, 0, 0));
  }
  if (settings.char_kind_words) KX_TRY(AddCharKindWords());
  KX_TRY(normalised_.Assign(cells_.span()));
  Normalise();
  // Carried from cell to cell: a stretch that lies in no domain segment uses the domain found
  // last.
  std::string_view domain = kNormalDomain;
  for (u16 cell = 0; cell < cells_.size(); ++cell) KX_TRY(LookUpAt(cell, domains, domain));
  if (!settings.unknown_pos.empty()) KX_TRY(AddUnknownWords());
  return kOk;
}

// Region tags, and pronunciation tags, are no text to look up.
void Parser::MarkTags() {
  const size_t count = cells_.size();
  const auto holds = [&](size_t at, std::string_view bytes) {
    if (at + bytes.size() > count) return false;
    for (size_t i = 0; i < bytes.size(); ++i) {
      if (cells_[at + i].view() != bytes.substr(i, 1)) return false;
    }
    return true;
  };
  std::optional<size_t> open;
  bool pronunciation = false;
  for (size_t at = 0; at < count;) {
    if (!open) {
      // The longer opening is tested first, as it begins with the same byte as a plain region tag.
      // `tags_` is written by index here, so it must already have an element for each cell.
      pronunciation = holds(at, kPronunciationStart);
      if (pronunciation || cells_[at].view() == "\x1e") {
        open = at;
        const size_t length = pronunciation ? kPronunciationStart.size() : 1;
        for (size_t i = 0; i < length; ++i) tags_[at + i] = i == 0 ? kTagStart : kInTag;
        at += length;
      } else {
        tags_[at++] = kPlain;
      }
    } else if (pronunciation && holds(at, kPronunciationEnd)) {
      // The whole closing sequence belongs to the tag and only its last cell is marked kTagEnd. A
      // pronunciation tag around one cell thus takes nine cells: a start, seven inside and an end.
      for (size_t i = 0; i < kPronunciationEnd.size(); ++i) tags_[at + i] = kInTag;
      at += kPronunciationEnd.size();
      tags_[at - 1] = kTagEnd;
      open.reset();
    } else if (cells_[at].view() == "\x1f") {
      tags_[at++] = kTagEnd;
      open.reset();
    } else {
      tags_[at++] = kInTag;
    }
  }
  // A tag that is never closed counts as text from its opening cell on, so the rest of the input
  // is still looked up.
  if (open) std::fill(tags_.begin() + *open, tags_.end(), kPlain);
}

ErrorCode Parser::AddCharKindWords() {
  const size_t count = cells_.size();
  for (size_t i = 0; i < count; ++i) {
    // Characters of unknown or other kind share kNoKind, and cells in tags get kTagKind. Neither
    // makes words below, but both break the runs around them.
    const i16 kind = tags_[i] == kPlain ? tables_.KindOf(cells_[i].view()) : i16(kTagKind);
    kinds_[i] = u8(kind < 0 || kind == kOtherKind ? i16(kNoKind) : kind);
  }
  // Commas are judged on a copy, so that one decision does not affect the next. In "1,234,567" the
  // first comma becomes a digit; counted in place, the second would then see five digits on its
  // left and be refused instead of seeing three.
  KX_TRY(scratch_.Assign({reinterpret_cast<const char*>(kinds_.data()), count}));
  const std::span<const u8> before(reinterpret_cast<const u8*>(scratch_.CStr()), count);
  for (size_t i = 0; i < count; ++i) {
    if (before[i] == kComma) kinds_[i] = DecideComma(before, i);
  }
  mrblstring reading(heap_);
  for (size_t first = 0; first < count;) {
    const u8 kind = kinds_[first];
    const size_t limit = kind == kDigit ? kMaxDigitRun : kMaxLetterRun;
    size_t end = first + 1;
    while (end < count && kinds_[end] == kind && end - first < limit) ++end;
    if (kind != kTagKind && kind != kNoKind) {
      KX_TRY(ReadingOf(u16(first), u16(end - first), i16(kind), reading));
      KX_TRY(CellsToText(u16(first), u16(end - first), false, surface_));
      // Positions in the boxes are one ahead of the cells when there is a begin word, and the
      // length key is the count of cells less one.
      const u16 start = u16(first + (has_begin_ ? 1 : 0));
      KX_TRY(AddWord(surface_, tables_.kind_parts_of_speech[kind], reading, kCharKindCost, true,
                     start, u16(end - first - 1)));
    }
    first = end;
  }
  return kOk;
}

ErrorCode Parser::ReadingOf(u16 first, u16 count, i16 kind, mrblstring& reading) const {
  reading.Clear();
  size_t antepenultimate_end = 0;
  for (size_t i = first; i < size_t(first) + count; ++i) {
    // Notes how long the reading was before the last two cells. For katakana of three or more
    // cells the mark goes in there: readings "a", "b", "c" and "d" become "ab'cd". Nothing is
    // inserted if no reading precedes that point.
    if (i + 2 == size_t(first) + count) antepenultimate_end = reading.size();
    const CharEntry* entry = tables_.Find(cells_[i].view(), kind);
    if (entry != nullptr) KX_TRY(reading.Append(entry->reading));
  }
  if (kind == kKatakana && count >= 3 && antepenultimate_end > 0) {
    return reading.Replace(antepenultimate_end, 0, "'");
  }
  return kOk;
}

// Voiced and semi-voiced marks join their kana, half-width kana become full-width and full-width
// letters ASCII. Keys are looked up in this form; surfaces keep the text's own.
void Parser::Normalise() {
  const auto replace = [](std::span<const Normalisation> lists, std::string_view text, Cell& cell) {
    for (const Normalisation& list : lists) {
      for (size_t i = 0; i < list.from.size() && i < list.to.size(); ++i) {
        // Replacements of more than two bytes are passed over, which lets two replaced cells fit
        // into the four bytes of `pair` below.
        if (list.from[i] != text || list.to[i].size() > 2) continue;
        cell.size = u8(list.to[i].size());
        std::copy(list.to[i].begin(), list.to[i].end(), cell.bytes);
        return true;
      }
    }
    return false;
  };
  for (size_t i = normalised_.size(); i-- > 0;) {
    Cell& cell = normalised_[i];
    if (i + 1 < normalised_.size() && normalised_[i + 1].size > 0) {
      Cell& mark = normalised_[i + 1];
      char pair[4];
      std::copy_n(cell.bytes, cell.size, pair);
      std::copy_n(mark.bytes, mark.size, pair + cell.size);
      const std::string_view text(pair, cell.size + mark.size);
      const bool half = mark.size == 1;
      if (replace(half ? tables_.half_width_marks : tables_.full_width_marks, text, cell)) {
        // The mark's cell stays, with size 0, so that `normalised_` and `cells_` keep the same
        // indexes. LookUpAt starts no word at such a cell, and CellsToText adds nothing for it.
        mark.size = 0;
        continue;
      }
    }
    replace(tables_.single, std::string_view(cell.bytes, cell.size), cell);
  }
}

ErrorCode Parser::LookUpAt(u16 cell, std::span<const DomainSegment> domains,
                           std::string_view& last_domain) {
  const u16 position = u16(cell + (has_begin_ ? 1 : 0));
  // The lengths that a guided look-up has yet to try; the entry that gave them does not last.
  std::array<char, kMaxWordLength> list{};
  std::string_view lengths;
  bool guided = false;
  // Lengths are tried as 1, 2, 3 and so on until a first word is found; from then on only those
  // its list names. A "0" in the list ends the look-up, and so does a byte below it, which wraps
  // to a large number.
  for (u16 length = 1; length >= 1 && length <= kMaxWordLength;) {
    const size_t last = size_t(cell) + length - 1;
    // No word reaches past the text or into a tag, and none starts at a mark that was joined to
    // the kana before it.
    if (last >= cells_.size() || tags_[last] != kPlain || normalised_[cell].size == 0) break;
    KX_TRY(CellsToText(cell, length, false, surface_));
    KX_TRY(CellsToText(cell, length, true, key_));
    for (const DomainSegment& segment : domains) {
      // Segment bounds count two units to a cell: cell 3 with length 2 needs a segment from 6 or
      // less to 10 or more. The first segment that holds the whole stretch wins.
      if (segment.from <= 2u * cell && 2u * (cell + length) <= segment.to) {
        last_domain = segment.domain;
        break;
      }
    }
    bool found = false;
    KX_TRY(Fetch(key_, last_domain, found));
    const auto next_length = [&] {
      if (lengths.empty()) return kNoLength;
      // One character is one length, as its distance from "0", so ":" stands for 10.
      const u16 next = u16(u8(lengths[0]) - u8('0'));
      lengths.remove_prefix(1);
      return next;
    };
    if (!found) {
      if (!guided) {
        ++length;
      } else {
        length = next_length();
      }
      continue;
    }
    // Only the first word found at a start says which lengths to try next; a list on a later one
    // is cut off all the same, or its part of speech would not be known.
    const size_t comma = fields_[0].find(',');
    // A first field of "N,24" means part of speech "N", with lengths 2 and 4 to try next. A first
    // word without a comma leaves the list empty, which ends the look-up at this start.
    if (!guided && comma != std::string_view::npos) {
      const std::string_view given = fields_[0].substr(comma + 1);
      lengths = {list.data(), std::min(given.size(), list.size())};
      std::copy_n(given.begin(), lengths.size(), list.begin());
    }
    guided = true;
    fields_[0] = fields_[0].substr(0, comma);
    // An entry may have no part of speech and still steer the look-up through its list; it then
    // adds no word.
    if (!fields_[0].empty()) KX_TRY(AddReadings(position, length, key_));
    length = next_length();
  }
  return kOk;
}

ErrorCode Parser::Fetch(std::string_view key, std::string_view domain, bool& found) {
  found = false;
  const Dictionaries& dictionaries = *access_.dictionaries;
  // The count is capped before it is narrowed, or 256 would become 0.
  const u8 parts = u8(std::min<u16>(access_.dictionary_count, 255));
  DctEntries entries;
  std::string_view solution;
  if (access_.new_format) {
    KX_TRY(dictionaries.PartLookup("word", key, parts, entries));
    // A word entry has one field before its solution and a character entry four. The character
    // dictionary is asked only when the word dictionary has nothing.
    size_t leading = 1;
    if (entries.empty()) {
      KX_TRY(dictionaries.Lookup("char", key, entries));
      leading = 4;
    }
    if (entries.empty()) return kOk;
    solution = ChooseSolution(entries, domain, leading).solution;
  } else {
    KX_TRY(dictionaries.PartLookup("word", key, parts, entries));
    if (entries.size() != 1) return kOk;
    solution = entries[0].text;
  }
  found = true;
  // `fields_` holds views into `entry_`, so the next Fetch invalidates them along with the entry.
  KX_TRY(entry_.Assign(solution));
  fields_.Clear();
  std::string_view rest = entry_;
  while (fields_.size() < kMaxFields && !rest.empty()) {
    KX_TRY(fields_.Add(TakeField(rest, entries.separator())));
  }
  // LookUpAt reads the first field without a check, so an empty solution still has to give one
  // empty field.
  if (fields_.empty()) KX_TRY(fields_.Add({}));
  return kOk;
}

// Each triple of fields (part of speech, reading, cost) is one reading of the word.
ErrorCode Parser::AddReadings(u16 position, u16 length, std::string_view key) {
  const auto field = [&](size_t index) {
    const std::string_view* found = fields_.GetElemAt(index);
    return found != nullptr ? *found : std::string_view();
  };
  for (size_t triple = 0; triple < kMaxTriples; ++triple) {
    const size_t at = 3 * triple;
    // Two empty fields end the list, and fields beyond the entry read as empty. A triple with just
    // one of the two missing is an error instead.
    if (triple > 0 && field(at).empty() && field(at + 1).empty()) break;
    const std::string_view pos = field(at);
    const std::string_view pron = field(at + 1);
    const std::string_view* empty = pos.empty() ? &pos : pron.empty() ? &pron : nullptr;
    if (empty != nullptr || surface_.empty()) {
      const char* name = surface_.empty() ? "WORD" : empty == &pos ? "POS" : "PRON";
      return log_.Fail(Event::kEmptyField, Reason::kFailure, {"empty field", name, "word=", key});
    }
    const std::string_view cost = field(at + 2);
    // A missing cost is no error here, but the word is stored without one, and AddNodes then
    // reports the lattice as incomplete.
    KX_TRY(AddWord(surface_, pos, pron, cost, !cost.empty(), position, u16(length - 1)));
  }
  return kOk;
}

ErrorCode Parser::AddWord(std::string_view word, std::string_view pos, std::string_view pron,
                          std::string_view wcost, bool has_wcost, u16 start, u16 key) {
  const Symbol symbol = tables_.SymbolOf(pos.substr(0, kMaxNameBytes));
  // A word whose part of speech the tables do not know is dropped without an error, so callers
  // cannot count on `words_` having grown.
  if (symbol == kNoSymbol) return kOk;
  BoxWord added{.has_wcost = has_wcost, .symbol = symbol, .start = start, .key = key};
  KX_TRY(Store(word, added.word));
  KX_TRY(Store(pos, added.pos));
  KX_TRY(Store(pron, added.pron));
  KX_TRY(Store(wcost, added.wcost));
  if (tables_.settings.merge_readings) {
    // Words with the same place, symbol and surface form a chain, and only its head stays in the
    // boxes. If word 3 leads to 7, a new word 9 is linked after 7. The head's cost alone reaches
    // the lattice.
    for (BoxWord& other : words_) {
      if (other.start != start || other.key != key || other.symbol != symbol ||
          View(other.word) != word) {
        continue;
      }
      BoxWord* last = &other;
      while (last->next_reading >= 0) last = &words_[size_t(last->next_reading)];
      // Has to be set before the word is added, since growing `words_` can move the element that
      // `last` points to.
      last->next_reading = i32(words_.size());
      added.start = kNotInBoxes;  // a further reading
      return words_.Add(added);
    }
  }
  return words_.Add(added);
}

ErrorCode Parser::AddUnknownWords() {
  Vector<u8> uncovered(heap_);
  KX_TRY(uncovered.Fill(positions_, 1));
  for (const BoxWord& word : words_) {
    if (word.start == kNotInBoxes) continue;
    // A word covers its start and `key` further positions, so the upper bound is inclusive.
    for (size_t p = word.start; p <= size_t(word.start) + word.key && p < positions_; ++p) {
      uncovered[p] = 0;
    }
  }
  const size_t shift = has_begin_ ? 1 : 0;
  for (size_t first = 0; first < positions_;) {
    if (!uncovered[first]) {
      ++first;
      continue;
    }
    size_t end = first;
    while (end < positions_ && uncovered[end]) ++end;
    // Each gap becomes one word, however long: with six positions and words on 0 to 1 and on 4,
    // the gaps are 2 to 3 and 5. Cells in tags fall into such gaps too.
    KX_TRY(CellsToText(u16(first - shift), u16(end - first), false, surface_));
    const Settings& settings = tables_.settings;
    KX_TRY(AddWord(surface_, settings.unknown_pos, settings.unknown_pron, kCharKindCost, true,
                   u16(first), u16(end - first - 1)));
    first = end;
  }
  return kOk;
}

ErrorCode Parser::LookUpCharacter(std::string_view text, u32 mode, CharLookup& found) {
  found.kind = CharLookup::kNone;
  found.key_length = 0;
  found.reading.Clear();
  text = text.substr(0, std::min(text.size(), kMaxSpellKey));
  if (text.empty()) return kOk;
  const bool double_byte = text.size() >= 2 && IsLeadByte(u8(text[0]));
  const std::string_view key = text.substr(0, double_byte ? 2 : 1);
  // Set before any look-up, so the caller learns how many bytes the character takes even when
  // nothing is found.
  found.key_length = u16(key.size());
  DctEntries entries;
  std::string_view reading;
  if (access_.new_format) {
    KX_TRY(access_.dictionaries->Lookup("char", key, entries));
    if (entries.empty()) return kOk;
    const Choice choice = ChooseSolution(entries, kNormalDomain, 4);
    // A malformed entry is logged and counts as not found, so it does not stop the caller with an
    // error.
    if (choice.solution.empty() || !choice.complete) {
      log_.OutPublic(Event::kBadCharEntry, {"char", key});
      return kOk;
    }
    const std::string_view restriction = choice.entry.Field(0);
    const std::string_view alphanumeric = choice.entry.Field(1);
    if (mode == 1 && !alphanumeric.empty() && alphanumeric != "1") return kOk;
    // The first field decides where the reading comes from: the second field of the solution if it
    // is empty or "1", otherwise the third leading field.
    if (restriction.empty() || restriction == "1") {
      if (choice.solution[0] == entries.separator()) return kOk;
      KX_TRY(SecondField(log_, choice.solution, entries.separator(), key, reading));
    } else {
      reading = choice.entry.Field(2);
    }
  } else {
    KX_TRY(access_.dictionaries->PartLookup(
        "word", key, u8(std::min<u16>(access_.dictionary_count, 255)), entries));
    if (entries.size() != 1) return kOk;
    KX_TRY(SecondField(log_, entries[0].text, entries.separator(), key, reading));
  }
  // The kind is set only once there is a reading, so each earlier return leaves it at kNone.
  found.kind = double_byte ? CharLookup::kDoubleByte : CharLookup::kSingleByte;
  // "#65" stands for the byte 65; a "#" without digits stays as it is.
  if (reading.size() >= 2 && reading[0] == '#' && tts_kx_cstdlib_isdigit(reading[1])) {
    const i64 value = tts_kx_cstdlib_atol(reading.substr(1));
    // Only values that fit one non-zero byte are converted; "#0" and "#256" are kept as text.
    if (value >= 1 && value <= 255) {
      const char byte = char(value);
      return found.reading.Assign({&byte, 1});
    }
  }
  return found.reading.Assign(reading);
}

}  // namespace kx::jparser
