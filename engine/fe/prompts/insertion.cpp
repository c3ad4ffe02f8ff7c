#include "fe/prompts/insertion.h"

#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "common/sentence/text_edit.h"
#include "common/text/utf8_convert.h"

namespace kx::prompts {
namespace {

constexpr std::string_view kPromptTag = "_PR_";
constexpr std::string_view kExternal = "external";
constexpr u32 kNoUnit = 0xFFFFFFFF;
constexpr u32 kAddonUnitBit = 0x80000000;
constexpr size_t kPhraseTagRoom = 7;

// The strength of a prompt word that makes no phrase boundary.
constexpr u32 kNoPhraseBoundary = 255;

// Where the text word that runs through `at` ends: at the next blank or underscore.
size_t EndOfWord(std::string_view text, size_t at) {
  while (at < text.size() && !Contains(kWordSeparators, text[at])) ++at;
  return at;
}

// The last record of the list from `first` that starts before `position`.
Word hlp_GetNextTokenRecIdAtFrom(Word first, size_t position) {
  Word last;
  for (Word word = first; word && word.From() < position; word = word.Next()) last = word;
  return last;
}

// Creates a word behind `prev`, or at the front of the sentence without one.
ErrorCode CreateWordBehind(const Sentence& sentence, Word prev, Word& created) {
  if (prev) return prev.InsertAfter(created);
  const Word first = sentence.FirstWord();
  if (first) return first.InsertBefore(created);
  created = Word();
  return sentence.Append(created);
}

class Insertion {
 public:
  Insertion(const ActivePrompt& prompt, u16 pos, WorkingSet& set, ConsultItems& items, size_t item,
            const Sentence& sentence)
      : prompt_(prompt),
        db_(*prompt.db),
        owner_(db_.owner),
        set_(set),
        text_(set.text),
        items_(items),
        item_(item),
        sentence_(sentence),
        pos_(pos) {}

  ErrorCode Run(u16 length, size_t marker_index, bool& inserted) {
    inserted = false;
    // The audio first: a prompt that cannot be heard leaves the sentence as it was.
    const char* audio = nullptr;
    if (prompt_.type == PromptKind::kRecorded) {
      KX_TRY(FindAudio(audio));
      if (audio == nullptr) return kOk;
    }
    KX_TRY(FindStretch(length));
    KX_TRY(ReplaceWords());
    ErrorCode result;
    if (prompt_.type == PromptKind::kText) result = AlignWords();
    if (result.ok()) result = CloseStretch();
    if (result.ok()) {
      result = prompt_.type == PromptKind::kRecorded ? AddAudioMarker(marker_index, audio)
                                                     : AddPromptWords();
    }
    set_.delta = i16(set_.delta + added_);
    KX_TRY(result);
    mrblstring identifier(owner_.heap());
    KX_TRY(identifier.AssignAll({db_.domain, kIdentifierSeparator, prompt_.name}));
    owner_.log.OutEvent(Event::kPromptInserted, {"APID", identifier});
    inserted = true;
    return kOk;
  }

 private:
  ErrorCode FindAudio(const char*& audio) {
    if (db_.uriKind == UriKind::kSpeechBase) {
      if (db_.uriPrefix.empty()) return kOk;
      return owner_.log.Report(
          owner_.Keep({db_.uriPrefix, "#", tts_kx_QZ_utoa(prompt_.unitIndex)}, audio),
          Event::kOutOfMemory);
    }
    if (!owner_.fetcher) return kOk;
    mrblstring uri(owner_.heap());
    KX_TRY(owner_.log.Report(uri.AssignAll({db_.uriPrefix, prompt_.name, db_.uriSuffix}),
                             Event::kOutOfMemory));
    std::string_view key;
    const std::string_view base = db_.uriPrefix.empty() ? db_.uri.view() : std::string_view();
    if (owner_.fetcher.Call(&ITFAudioUri::Fetch, uri.view(), base, kNullHandle, key).failed())
      return kOk;
    audio = key.data();
    return kOk;
  }

  ErrorCode FindStretch(u16 length) {
    const std::string_view system = prompt_.systemNorm.value_or("");
    const size_t phonemes = system.find(kPhonemePart);
    if (phonemes != system.npos) {
      stretch_ = phonemes + 1;
      hlp_RemoveSetPhonInRange(text_, set_.markers, pos_, u16(stretch_));
      return kOk;
    }
    if (length != 0) {
      stretch_ = length;
    } else {
      size_t ext = 0;
      for (const Word word : sentence_.Words()) {
        if (word.From() > pos_) break;
        if (word.Is(WORD_INT_TN) && word.Text(LD_W_TNTAG) == kPromptTag && word.To() > pos_) {
          ext = word.To() - pos_;
          break;
        }
      }
      if (pos_ + ext >= text_.size()) {
        stretch_ = pos_ < text_.size() ? text_.size() - pos_ : 0;
      } else {
        size_t at = pos_ + ext;
        while (at < text_.size() &&
               (Contains(kWordSeparators, text_[at]) || db_.IsPunctuation(text_[at])))
          ++at;
        stretch_ = at - pos_;
      }
    }
    hlp_RemoveSetPhonInRange(text_, set_.markers, pos_, u16(stretch_));
    return RemoveFillers();
  }

  // Placeholders inside the stretch go, each with one blank beside it.
  ErrorCode RemoveFillers() {
    size_t removed = 0;
    for (size_t at = FindFiller(text_, pos_);
         at != std::string_view::npos && stretch_ > 3 && at < pos_ + stretch_;
         at = FindFiller(text_, at)) {
      size_t cut = at;
      size_t count = kFiller.size();
      if (at > pos_ && text_[at - 1] == ' ') {
        cut = at - 1;
        ++count;
      } else if (at + kFiller.size() < pos_ + stretch_ &&
                 CharAt(text_, at + kFiller.size()) == ' ') {
        ++count;
      }
      KX_TRY(CutText(cut, count));
      removed += count;
      stretch_ = stretch_ > count ? stretch_ - count : 0;
      at = cut;
    }
    set_.delta = i16(set_.delta - i64(removed));
    return kOk;
  }

  ErrorCode CutText(size_t at, size_t count) {
    text_.Remove(at, count);
    return FollowEdit({at, count, 0});
  }

  // Keeps the markers, the words and the consult items on their text when the sentence's text is
  // edited. A marker where text is inserted moves behind it; a word that starts there takes it in,
  // one that ends there does not. A word that a removal empties goes.
  ErrorCode FollowEdit(TextEdit edit) {
    const TextEdit marker_edit{set_.base() + edit.position, edit.removed, edit.inserted};
    // The first marker spans the text: the stage gives it the change of length once.
    for (MarkerT& marker : set_.markers.span().subspan(std::min<size_t>(1, set_.markers.size()))) {
      const u32 end = marker.cur_pos + marker.cur_len;
      marker.cur_pos = u32(marker_edit.Map(marker.cur_pos));
      if (marker.cur_len != 0) {
        const u32 mapped_end = u32(marker_edit.Map(end));
        marker.cur_len = mapped_end > marker.cur_pos ? mapped_end - marker.cur_pos : 0;
      }
    }
    for (Word word = sentence_.FirstWord(); word;) {
      const u32 from = u32(edit.Map(word.From(), AtInsertion::kStays));
      const u32 to = u32(edit.Map(word.To(), AtInsertion::kStays));
      const bool moved = from != word.From() || to != word.To();
      if (moved) KX_TRY(word.SetSpan(from, to));
      if (moved && to <= from && edit.removed > 0) {
        KX_TRY(word.DeleteAndAdvance());
      } else {
        word = word.Next();
      }
    }
    const auto grown = [&](u32 value) { return u32(std::max<i64>(value + edit.growth(), 0)); };
    items_[item_].len = grown(items_[item_].len);
    for (size_t k = item_ + 1; k < items_.size(); ++k) items_[k].from = grown(items_[k].from);
    return kOk;
  }

  ErrorCode ReplaceWords() {
    const size_t end = pos_ + stretch_;
    bool first_recorded = true;
    bool word_after = false;
    for (Word word = sentence_.FirstWord(); word;) {
      const WordType type = word.Type();
      const bool inside = word.From() >= pos_ && word.From() < end;
      if (type == WORD_DCT || type == WORD_CROSSTOKEN || type == WORD_USER) {
        if (word.From() >= end) word_after = true;
        if (inside && prompt_.type == PromptKind::kText) {
          NoteDeleted(word);
          KX_TRY(word.DeleteAndAdvance());
          continue;
        }
        if (inside) {
          KX_TRY(word.Set(LD_W_TYPE, first_recorded ? WORD_BEG_REC_PROMPT : WORD_REC_PROMPT));
          first_recorded = false;
        }
      } else if (type == WORD_PHRASE && prompt_.type == PromptKind::kText) {
        if (word.From() == pos_) KeepLeadingPhrase(word);
        if (word.From() >= end && !word_after && !phrase_after_) phrase_after_ = word;
        if (inside) {
          NoteDeleted(word);
          KX_TRY(word.DeleteAndAdvance());
          continue;
        }
      }
      word = word.Next();
    }
    return kOk;
  }

  void NoteDeleted(Word word) {
    deleted_pause_ = word.Get(LD_W_SILDUR);
    const std::string_view type = word.Text(LD_W_SILTYPE);
    deleted_external_ = !type.empty() && type == kExternal;
  }

  void KeepLeadingPhrase(Word word) {
    const std::optional<u16> pause = word.Find(LD_W_SILDUR);
    const std::optional<u16> priority = word.Find(LD_W_PRIORITY);
    if (!pause || !priority || !word.Has(LD_W_TNTAG)) {
      leading_ = {0, kNoBoundary, {}};
      return;
    }
    leading_ = {*pause, *priority, word.Text(LD_W_TNTAG).substr(0, kPhraseTagRoom)};
  }

  // The text gets as many words as the prompt: placeholders where it has fewer, joined words where
  // it has more.
  ErrorCode AlignWords() {
    const std::string_view orth = prompt_.Orthography();
    size_t prompt_words = 1;
    for (std::string_view rest = orth;;) {
      const u16 boundary = hlp_SearchWordBoundaryInOrth(rest);
      if (boundary == kNoWordBoundary) break;
      ++prompt_words;
      rest.remove_prefix(boundary + 1);
    }
    const size_t count = prompt_.wordCount;
    size_t cursor = EndOfWord(text_, pos_);
    size_t text_words = 1;
    const u32 alignment =
        db_.alv1.empty() ? kNoAlignment : db_.alv1.GetOr(prompt_.entryIndex, kNoAlignment);
    for (size_t j = 1; j < count; ++j) {
      size_t v = 1;
      if (!db_.alv1.empty()) {
        v = alignment == kNoAlignment ? 1 : GetOr(db_.alv2, size_t(alignment) + j, u8(1));
      } else if (count >= prompt_words) {
        v = j <= count - prompt_words ? 0 : 1;
      } else {
        v = j == 1 ? prompt_words + 1 - count : 1;
      }
      if (v == 0) {
        size_t point = cursor;
        while (point > pos_ && db_.IsPunctuation(text_[point - 1])) --point;
        KX_TRY(InsertFiller(point));
      } else if (v == 1) {
        ++text_words;
      } else {
        for (size_t join = 1; join < v; ++join) cursor = JoinAt(cursor);
        text_words += v;
      }
      while (cursor < text_.size() &&
             (Contains(kWordSeparators, text_[cursor]) || db_.IsPunctuation(text_[cursor])))
        ++cursor;
      cursor = EndOfWord(text_, cursor);
    }
    for (; text_words < prompt_words; ++text_words) cursor = JoinAt(cursor);
    stretch_ += added_;
    return kOk;
  }

  static u8 GetOr(ByteSpan bytes, size_t at, u8 fallback) {
    return at < bytes.size() ? bytes[at] : fallback;
  }

  // Turns the boundary at `at` into a hyphen; gives the end of the word behind it. An alignment
  // table may ask for more text words than the stretch has: the words behind it are not the
  // prompt's and are never joined.
  size_t JoinAt(size_t at) {
    if (at >= pos_ + stretch_ + added_) return at;
    if (at < text_.size() && Contains(kWordSeparators, text_[at])) text_[at] = '-';
    return EndOfWord(text_, std::min(at + 1, text_.size()));
  }

  ErrorCode InsertFiller(size_t point) {
    KX_TRY(owner_.log.Report(text_.Insert(point, kBlankFiller), Event::kOutOfMemory));
    KX_TRY(FollowEdit({point, 0, kBlankFiller.size()}));
    added_ += kBlankFiller.size();
    return kOk;
  }

  // The stretch is closed to further matches.
  ErrorCode CloseStretch() {
    const ConsultItem old = items_[item_];
    const u32 at = set_.base() + pos_;
    const u32 length = u32(stretch_);
    size_t last = item_;
    if (at > old.from) {
      items_[item_].len = at - old.from;
      KX_TRY(owner_.log.Report(items_.AddElemAt(++last, {false, at, length}), Event::kOutOfMemory));
    } else {
      items_[item_] = {false, old.from, length};
    }
    if (old.end() > at + length) {
      KX_TRY(owner_.log.Report(
          items_.AddElemAt(last + 1, {old.consult, at + length, old.end() - (at + length)}),
          Event::kOutOfMemory));
    }
    return kOk;
  }

  ErrorCode AddAudioMarker(size_t from_index, const char* audio) {
    const u32 at = set_.base() + pos_;
    size_t index = std::min(from_index, set_.markers.size());
    while (index < set_.markers.size() && set_.markers[index].cur_pos <= at) ++index;
    return owner_.log.Report(
        set_.markers.AddElemAt(index, {.type = MARKER_INSERT_AUDIO,
                                       .ref_pos = index > 0 ? set_.markers[index - 1].ref_pos : 0,
                                       .cur_pos = at,
                                       .arg = audio}),
        Event::kOutOfMemory);
  }

  ErrorCode AddPromptWords() {
    Word prev = hlp_GetNextTokenRecIdAtFrom(sentence_.FirstWord(), pos_);
    if (leading_.priority != kNoBoundary) KX_TRY(AddLeadingPhrase(prev));
    size_t cursor = pos_;
    size_t previous_end = pos_;
    for (size_t k = 0; k < prompt_.wordCount; ++k) {
      const bool last = k + 1 == prompt_.wordCount;
      const u16 boundary = hlp_SearchWordBoundaryInOrth(Slice(text_, cursor, text_.size()));
      size_t end = boundary == kNoWordBoundary ? text_.size() : cursor + boundary;
      // Prompt words that the stretch has no text word for stand empty behind the last one, not
      // over the words that follow the stretch.
      if (k > 0 && cursor >= pos_ + stretch_) cursor = end = previous_end;
      previous_end = end;
      Word word;
      KX_TRY(CreateWordBehind(sentence_, prev, word));
      KX_TRY(word.Set(LD_W_TYPE, k == 0 ? WORD_BEG_PROMPT : WORD_PROMPT));
      KX_TRY(word.SetSpan(cursor, end));
      KX_TRY(SetPromptWord(k, word));
      const Pause pause = PauseBehind(k, last);
      KX_TRY(word.Set(LD_W_SILDUR, u16(pause.length)));
      if (last && deleted_external_) KX_TRY(word.Set(LD_W_SILTYPE, kExternal));

      const size_t word_start = cursor;
      cursor = end;
      while (cursor < text_.size() && Contains(kWordSeparators, text_[cursor])) ++cursor;
      prev = hlp_GetNextTokenRecIdAtFrom(word, cursor);
      if (!pause.inherited) KX_TRY(SetPhraseBehind(pause, last, word_start, prev));
    }
    return sentence_.CheckConsistency(kCheckPhrases, kRepairAll);
  }

  // The phrase record that stood at the stretch's start stands in front of the prompt's words.
  ErrorCode AddLeadingPhrase(Word& prev) {
    Word phrase;
    KX_TRY(CreateWordBehind(sentence_, prev, phrase));
    KX_TRY(phrase.Set(LD_W_TYPE, WORD_PHRASE));
    KX_TRY(phrase.SetSpan(0, 0));
    KX_TRY(phrase.Set(LD_W_PRIORITY, leading_.priority));
    KX_TRY(phrase.Set(LD_W_SILDUR, leading_.pause));
    KX_TRY(phrase.Set(LD_W_TNTAG, leading_.tag));
    prev = phrase;
    return kOk;
  }

  // Prompt word k's phonemes, units and word values.
  ErrorCode SetPromptWord(size_t k, Word word) {
    const WordEntry entry = prompt_.Word(k);
    converted_.Clear();
    KX_TRY(owner_.log.Report(AppendUtf8AsDepes(prompt_.WordText(entry), converted_),
                             Event::kOutOfMemory));
    KX_TRY(word.Set(LD_W_PHON, converted_));
    KX_TRY(word.Set(LD_W_SPTCHK, converted_));
    KX_TRY(UnitsOf(entry, units_));
    KX_TRY(word.SetArray(LD_W_SGT, units_.span()));
    KX_TRY(word.Set(LD_W_POS, "*"));
    KX_TRY(word.Set(LD_W_CGN, "*"));
    KX_TRY(word.Set(LD_W_LNG, ""));
    if (!db_.hasWordPrm) return kOk;
    const size_t row = size_t(prompt_.wordIndex) + k;
    return word.Set(LD_W_PRM, tts_kx_QZ_utoa(db_.U8V(row, db_.wordPrmColumn).value_or(0)));
  }

  // The pause behind a prompt word and the strength of the phrase boundary that it makes.
  struct Pause {
    u32 length = 0;  // in milliseconds
    u32 strength = kNoPhraseBoundary;
    bool inherited = false;  // the last word's, from the words that the prompt replaced
  };

  // The word's own boundary, or its boundary column where the database has one. The last word
  // takes the replaced words' pause where it has none or where theirs was external.
  Pause PauseBehind(size_t k, bool last) const {
    Pause pause{.length = prompt_.Word(k).boundary};
    const bool given = pause.length != 0 && pause.length != kNoBoundary;
    if (db_.hasPhrsBnd) {
      pause.strength = db_.U8V(size_t(prompt_.wordIndex) + k, db_.phrsBndColumn).value_or(0);
      if (pause.strength == kPhraseWithoutPause) pause.length = 0;
      if (pause.strength < kPhraseWithoutPause &&
          (pause.length == 0 || pause.length == kNoBoundary)) {
        pause.length = 1;
      }
    } else if (given) {
      pause.strength = kPhraseAfterPause;
    }
    if (last) {
      if (pause.length == kNoBoundary || deleted_external_) {
        pause.length = deleted_pause_;
        pause.inherited = true;
      }
      if (pause.length != 0) pause.strength = kPhraseAfterPause;
    } else if (pause.length == kNoBoundary) {
      pause.length = 0;
    } else if (pause.length != 0) {
      pause.strength = kPhraseAfterPause;
    }
    return pause;
  }

  // A phrase record behind the word: the one that followed the stretch for the last word, else a
  // new one. Without a boundary the last word drops the one that followed.
  ErrorCode SetPhraseBehind(const Pause& pause, bool last, size_t word_start, Word& prev) {
    if (pause.strength == kNoPhraseBoundary) {
      if (last && phrase_after_) KX_TRY(phrase_after_.Delete());
      if (last) phrase_after_ = Word();
      return kOk;
    }
    Word phrase = last ? phrase_after_ : Word();
    if (!phrase) {
      KX_TRY(CreateWordBehind(sentence_, prev, phrase));
      KX_TRY(phrase.Set(LD_W_TYPE, WORD_PHRASE));
      KX_TRY(phrase.SetSpan(word_start, word_start));
      KX_TRY(phrase.Set(LD_W_TNTAG, ""));
      prev = phrase;
    }
    KX_TRY(phrase.Set(LD_W_PRIORITY, u16(pause.strength)));
    return phrase.Set(LD_W_SILDUR, u16(pause.length));
  }

  ErrorCode UnitsOf(const WordEntry& entry, Vector<u32>& units) const {
    units.Clear();
    for (size_t i = 0; i < entry.unit_count; ++i) {
      u32 id = prompt_.unitIds.GetOr(size_t(entry.first_unit) + i, kNoUnit);
      if (db_.addonOffset != 0 && id != kNoUnit) {
        id = db_.addonUsage && (id & kAddonUnitBit) != 0 ? kNoUnit : id + db_.addonOffset;
      }
      KX_TRY(owner_.log.Report(units.Add(id), Event::kOutOfMemory));
    }
    return kOk;
  }

  struct LeadingPhrase {
    u16 pause = 0;
    u16 priority = kNoBoundary;
    std::string_view tag;
  };

  const ActivePrompt& prompt_;
  const ActivePromptDb& db_;
  PromptServices& owner_;
  WorkingSet& set_;
  mrblstring& text_;
  ConsultItems& items_;
  size_t item_;
  const Sentence& sentence_;
  const size_t pos_;
  size_t stretch_ = 0;
  size_t added_ = 0;
  LeadingPhrase leading_;
  Word phrase_after_;
  mrblstring converted_{owner_.heap()};
  Vector<u32> units_{owner_.heap()};
  u16 deleted_pause_ = 0;
  bool deleted_external_ = false;
};

}  // namespace

u16 hlp_SearchWordBoundaryInOrth(std::string_view text) {
  const std::string_view orth = text.substr(0, std::min(text.find(kPhonemePart), text.size()));
  const size_t at = orth.find_first_of(kWordSeparators);
  return at == orth.npos || at >= kNoWordBoundary ? kNoWordBoundary : u16(at);
}

void hlp_RemoveSetPhonInRange(std::string_view text, Vector<MarkerT>& markers, u16 offset,
                              u16 length) {
  for (size_t k = 0; k < markers.size();) {
    PhonRange range;
    if (markers[k].type == MARKER_SET_PHON &&
        hlp_GetRangeForSETPHON(text, markers.span(), k, range)) {
      const size_t end = GovernedEnd(text, markers.span(), k);
      if (range.start >= offset && end < size_t(offset) + length) {
        markers.Remove(k);
        continue;
      }
    }
    ++k;
  }
}

namespace {

// Writes a prompt's orthography into the text at its prompt-insertion marker, with word markers
// and tokens, so that the text stages read it as one token of its own.
class OrthographyInsertion {
 public:
  OrthographyInsertion(const ActivePrompt& prompt, u16 pos, WorkingSet& set, size_t& marker,
                       const Sentence& sentence)
      : db_(*prompt.db),
        set_(set),
        text_(set.text),
        sentence_(sentence),
        orth_(prompt.Orthography()),
        pos_(pos),
        marker_(marker) {}

  ErrorCode Run() {
    if (orth_.empty()) return kModule.Error(Reason::kBadArgument);
    Measure();
    KX_TRY(InsertText());
    KX_TRY(AddWordMarkers());
    return AddTokens();
  }

 private:
  void Measure() {
    size_t p = pos_;
    while (p < text_.size() && db_.IsPunctuation(text_[p])) ++p;
    space_after_ = p < text_.size() && text_[p] != ' ';
    after_pos_ = p < text_.size() && !space_after_ ? p + 1 : space_after_ ? pos_ : p;
    if (pos_ > 0) {
      size_t q = pos_ - 1;
      while (q > 0 && db_.IsPunctuation(text_[q])) --q;
      space_before_ = text_[q] != ' ';
      word_start_ = space_before_ ? pos_ + 1 : q + 1;
    }
    ins_ = orth_.size() + space_before_ + space_after_;
  }

  ErrorCode InsertText() {
    const Log& log = db_.owner.log;
    KX_TRY(log.Report(text_.Insert(pos_, space_after_ ? " " : ""), Event::kOutOfMemory));
    KX_TRY(log.Report(text_.Insert(pos_, orth_), Event::kOutOfMemory));
    KX_TRY(log.Report(text_.Insert(pos_, space_before_ ? " " : ""), Event::kOutOfMemory));
    set_.delta = i16(set_.delta + i64(ins_));
    return kOk;
  }

  bool HasWordMarkerAt(u32 position) const {
    for (const MarkerT& marker : set_.markers) {
      if (marker.type == MARKER_WORD && marker.cur_pos == position) return true;
    }
    return false;
  }

  // The input characters of a word marker.
  struct Source {
    u32 pos;
    u32 len;
  };

  // The word marker before the prompt-insertion marker, when its characters hold the escape: the
  // prompt divides that word. The marker keeps the characters before the escape (none when the
  // word begins with it, as the rest of a word that a prompt before divided does), and gives back
  // those behind it, which are the rest's.
  Source DivideWordMarker() {
    const MarkerT& prompt_marker = set_.markers[marker_];
    for (size_t k = marker_; k-- > 0;) {
      MarkerT& word = set_.markers[k];
      if (word.type != MARKER_WORD) continue;
      const u32 word_end = word.ref_pos + word.ref_len;
      const u32 escape_end = prompt_marker.ref_pos + prompt_marker.ref_len;
      if (word.ref_pos > prompt_marker.ref_pos || word_end <= prompt_marker.ref_pos ||
          word_end < escape_end) {
        return {};
      }
      word.ref_len = prompt_marker.ref_pos - word.ref_pos;
      if (word.ref_len == 0) word.ref_pos = 0;
      return {escape_end, word_end - escape_end};
    }
    return {};
  }

  ErrorCode AddWordMarkers() {
    const u32 base = set_.base();
    const Source rest = DivideWordMarker();
    MarkerT& prompt_marker = set_.markers[marker_];
    const u32 old_position = prompt_marker.cur_pos;
    prompt_marker.cur_len = u32(orth_.size());
    if (space_before_ && prompt_marker.cur_pos == base + pos_) ++prompt_marker.cur_pos;
    for (size_t k = marker_ + 1; k < set_.markers.size(); ++k) set_.markers[k].cur_pos += u32(ins_);

    if (!HasWordMarkerAt(base + u32(word_start_))) KX_TRY(AddWordMarker(base + u32(word_start_)));
    for (size_t at = orth_.find(' '); at != orth_.npos; at = orth_.find(' ', at + 1))
      KX_TRY(AddWordMarker(old_position + space_before_ + u32(at) + 1));
    // Where the prompt divides a word, the next word is the word's rest.
    const size_t next_word = after_pos_ + ins_;
    if (next_word < text_.size() && !HasWordMarkerAt(base + u32(next_word)))
      KX_TRY(AddWordMarker(base + u32(next_word), space_after_ ? rest : Source()));
    return kOk;
  }

  // A new word marker goes behind the prompt-insertion marker, or in front of it where blanks and
  // punctuation put the word's start before it, and always before the first marker that does not
  // lie before it: the array stays sorted. The new markers come in text order, so each search
  // starts behind the last one added.
  ErrorCode AddWordMarker(u32 position, Source source = {}) {
    const Vector<MarkerT>& markers = set_.markers;
    size_t at = position >= markers[marker_].cur_pos ? std::max(marker_ + 1, next_marker_) : 0;
    while (at < markers.size() && markers[at].cur_pos < position) ++at;
    const MarkerT word{
        .type = MARKER_WORD, .ref_pos = source.pos, .ref_len = source.len, .cur_pos = position};
    KX_TRY(db_.owner.log.Report(set_.markers.AddElemAt(at, word), Event::kOutOfMemory));
    if (at <= marker_) ++marker_;
    next_marker_ = at + 1;
    return kOk;
  }

  ErrorCode AddTokens() {
    KX_TRY(ShiftTokens());
    Landmarks at;
    KX_TRY(FindLandmarks(at));
    KX_TRY(InsertPromptTokens(at));
    return at.region ? ContinueRegion(at) : kOk;
  }

  // Tokens behind the insertion point move behind the inserted text.
  ErrorCode ShiftTokens() const {
    for (const Token token : sentence_.Tokens()) {
      const size_t from = token.From() >= pos_ ? token.From() + ins_ : token.From();
      const size_t to = token.To() > pos_ ? token.To() + ins_ : token.To();
      if (from != token.From() || to != token.To()) KX_TRY(token.SetSpan(from, to));
    }
    return kOk;
  }

  // The tokens around the inserted text, and the region that it interrupts.
  struct Landmarks {
    Token at_pos, at_word_start, after, last;
    struct Region {
      std::string_view tag;
      size_t from = 0;
      size_t to = 0;
      Token token;
    };
    std::optional<Region> region;
  };

  // A basic token across the insertion point is split around the inserted text: each side of a
  // word or number that the prompt divides is read on its own. The rest of a blank counts as
  // starting where the prompt does. The rest of a word or number goes behind the regions that
  // begin before the prompt, which follow the token they begin with: the walk then meets them, as
  // it does where blanks stand around the prompt, and the region that the prompt interrupts goes
  // on behind it.
  ErrorCode FindLandmarks(Landmarks& at) const {
    const size_t after_insertion = after_pos_ + ins_;
    for (Token token = sentence_.FirstToken(); token; token = token.Next()) {
      at.last = token;
      size_t from = token.From();
      if (IsBasicTokenType(token.Type()) && from < pos_ && pos_ < token.To()) {
        const bool blank = token.Is(TOKEN_WSPACE);
        Token behind = token;
        while (!blank && behind.Next() && behind.Next().Is(TOKEN_USER_TN) &&
               behind.Next().From() < pos_) {
          behind = behind.Next();
        }
        Token rest;
        KX_TRY(behind.InsertAfter(token.Type(), pos_ + ins_, token.To(), rest));
        KX_TRY(token.SetSpan(from, pos_));
        if (!blank) continue;
        token = at.last = rest;
        from = pos_;
      }
      if (token.Is(TOKEN_USER_TN))
        at.region = {token.Text(LD_T_TNTAG), token.From(), token.To(), token};
      if (!at.at_pos && from >= pos_) at.at_pos = token;
      if (!at.at_word_start && from >= word_start_) at.at_word_start = token;
      if (!at.after && from >= after_insertion) at.after = token;
      if (at.at_pos && at.at_word_start && at.after) break;
    }
    return kOk;
  }

  // The prompt's own token between its blanks, and a prompt region from the word's start.
  ErrorCode InsertPromptTokens(const Landmarks& at) const {
    Token slot;
    if (at.at_pos) {
      KX_TRY(at.at_pos.InsertBefore(slot));
    } else if (at.last) {
      KX_TRY(at.last.InsertAfter(slot));
    } else {
      KX_TRY(sentence_.Append(slot));
    }
    if (space_before_) {
      KX_TRY(slot.Set(LD_T_TYPE, TOKEN_WSPACE));
      KX_TRY(slot.SetSpan(pos_, pos_ + 1));
      KX_TRY(slot.InsertAfter(slot));
    }
    KX_TRY(slot.Set(LD_T_TYPE, TOKEN_INT_TN));
    KX_TRY(slot.SetSpan(pos_ + space_before_, pos_ + ins_ - space_after_));
    KX_TRY(slot.Set(LD_T_TNTAG, kPromptTag));
    KX_TRY(slot.Set(LD_T_NORM, orth_));
    Token made = slot;
    Token region_token;
    const bool behind_prompt = word_start_ == pos_ + space_before_ || !at.at_word_start;
    KX_TRY((behind_prompt ? slot : at.at_word_start)
               .InsertAfter(TOKEN_USER_TN, word_start_, after_pos_ + ins_, region_token));
    KX_TRY(region_token.Set(LD_T_TNTAG, kPromptName));
    if (behind_prompt) made = region_token;
    if (!space_after_) return kOk;
    Token space;
    return made.InsertAfter(TOKEN_WSPACE, pos_ + ins_ - 1, pos_ + ins_, space);
  }

  // The region that the prompt interrupts goes on behind it.
  ErrorCode ContinueRegion(const Landmarks& at) const {
    const Landmarks::Region& region = *at.region;
    mrblstring tag(db_.owner.heap());
    KX_TRY(tag.Assign(region.tag));
    const bool trimmed = region.from < word_start_;
    if (trimmed) KX_TRY(region.token.SetSpan(region.from, word_start_));
    // The region may itself be the token after the insertion: its continuation then takes its
    // place, and it goes only after that.
    const Token behind = at.after ? at.after.Next() : Token();
    if (at.after && !(behind && behind.Is(TOKEN_USER_TN))) {
      size_t from = pos_ + ins_;
      while (from < text_.size() && text_[from] == ' ') ++from;
      Token rest;
      KX_TRY(at.after.InsertAfter(TOKEN_USER_TN, from, std::max(from, region.to), rest));
      KX_TRY(rest.Set(LD_T_TNTAG, tag));
    }
    return trimmed ? kOk : region.token.Delete();
  }

  const ActivePromptDb& db_;
  WorkingSet& set_;
  mrblstring& text_;
  const Sentence& sentence_;
  const std::string_view orth_;
  const size_t pos_;
  size_t& marker_;          // of the prompt-insertion marker, which word markers may come before
  size_t next_marker_ = 0;  // where the search for the next word marker's place starts
  bool space_before_ = false;
  bool space_after_ = false;
  size_t after_pos_ = 0;
  size_t word_start_ = 0;
  size_t ins_ = 0;
};

}  // namespace

ErrorCode tts_kx_activeprompt_InsertOrth(const ActivePrompt& prompt, u16 pos, WorkingSet& set,
                                         size_t& marker_index, const Sentence& sentence) {
  if (marker_index >= set.markers.size()) return kModule.Error(Reason::kBadArgument);
  return OrthographyInsertion(prompt, pos, set, marker_index, sentence).Run();
}

ErrorCode tts_kx_activeprompt_Insert(const ActivePrompt& prompt, u16 pos, u16 length,
                                     WorkingSet& set, size_t marker_index, ConsultItems& items,
                                     size_t item, const Sentence& sentence, bool& inserted) {
  return Insertion(prompt, pos, set, items, item, sentence).Run(length, marker_index, inserted);
}

}  // namespace kx::prompts
