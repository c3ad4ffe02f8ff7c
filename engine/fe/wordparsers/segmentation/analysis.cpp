/*
 * Prepares a sentence for word segmentation. The text and markers are copied into the sentence,
 * each byte is given a region, and words are collected from the markers that start in normal text.
 * Annotations, which follow a word behind backslashes, are read into the word and then cut from
 * the sentence's copy. Input without normal or spelled text ends the work early, with no words and
 * `segmentable` false.
 */
#include "fe/wordparsers/segmentation/analysis.h"

namespace kx::wordseg {
namespace {

constexpr size_t kTextMargin = 32;
constexpr char16_t kFirstBopomofo = 0x3105;
constexpr char16_t kLastBopomofo = 0x312d;

// A backslash at the start or behind a blank is ordinary text.
bool StartsAnnotation(std::string_view text, size_t at) {
  // The test for 0 comes first because the byte before is read.
  return at > 0 && text[at] == '\\' && text[at - 1] != ' ';
}

// The size of `text` when there is none.
size_t FindAnnotation(std::string_view text, size_t from) {
  while (from < text.size() && !StartsAnnotation(text, from)) ++from;
  // Callers may start one byte behind the end, after a search that found nothing, and still get
  // the size.
  return std::min(from, text.size());
}

std::string_view WithoutAnnotations(std::string_view word) {
  return word.substr(0, FindAnnotation(word, 0));
}

bool HasString(const MarkerT& marker, MarkerType type) {
  return marker.type == type && marker.arg.string() != nullptr;
}

bool ChangesReading(const MarkerT& marker) {
  return marker.type == MARKER_SET_PHON || HasString(marker, MARKER_SET_TN);
}
bool ChangesLanguage(const MarkerT& marker) { return HasString(marker, MARKER_SET_LANG); }

class Analyser {
 public:
  // The input is a view that stays as it was while the sentence's own text is edited. The words'
  // orthography and annotations point into it, so it has to outlive them.
  Analyser(std::string_view input, SegSentence& sentence)
      : input_(input), sentence_(sentence), log_(sentence.log) {}

  // Later marks overwrite earlier ones: first the markers that change the reading, then types of
  // input and Latin, and blanks last. A blank inside a phonetic stretch is thus still a blank.
  ErrorCode MarkRegions() {
    sentence_.regions.Clear();
    sentence_.syllable_marks.Clear();
    KX_TRY(sentence_.regions.Resize(input_.size(), kNormal));
    KX_TRY(sentence_.syllable_marks.Resize(input_.size(), ' '));
    for (const MarkerT& marker : OtherMarkers()) {
      if (!ChangesReading(marker)) continue;
      const Region region = marker.type == MARKER_SET_PHON       ? kPhonetic
                            : marker.text().starts_with("spell") ? kSpelled
                                                                 : kNormal;
      // A reading holds until the next marker that changes it, or to the end of the input. A
      // reading that is neither phonetic nor spelled marks its stretch as normal.
      Mark(marker, NextOffset(marker, ChangesReading), region);
    }
    for (const MarkerT& marker : OtherMarkers()) {
      // Types of input end with the marker's own length, while a language holds until the next
      // language marker.
      const size_t end = sentence_.Offset(marker) + marker.cur_len;
      if (marker.type == MARKER_SET_TYPE_OF_INPUT && marker.value() == UTOI_PHON_QZP)
        Mark(marker, end, kPhonetic);
      if (marker.type == MARKER_SET_TYPE_OF_INPUT && marker.value() == UTOI_PHON_PYT)
        Mark(marker, end, kPinyinInput);
      if (ChangesLanguage(marker) && marker.text().starts_with("latin"))
        Mark(marker, NextOffset(marker, ChangesLanguage), kLatin);
    }
    for (size_t at = 0; at < input_.size(); ++at) {
      if (input_[at] == ' ') sentence_.regions[at] = kBlank;
    }
    return kOk;
  }

  ErrorCode CollectWords() {
    for (const MarkerT& marker : OtherMarkers()) {
      if (!StartsInNormalText(marker, MARKER_WORD)) continue;
      KX_TRY(sentence_.words.Add({size_t(&marker - sentence_.markers.data()), marker.ref_pos,
                                  marker.ref_len,
                                  input_.substr(sentence_.Offset(marker), marker.cur_len)}));
    }
    // A second pass, so that a hex string finds its word wherever the two stand in the list. They
    // are matched by offset.
    for (const MarkerT& marker : OtherMarkers()) {
      if (!StartsInNormalText(marker, MARKER_SET_HEXA)) continue;
      WordDef* word = WordAt(sentence_.Offset(marker));
      if (word == nullptr) {
        log_.OutPublic(Event::kInconsistent);
        // A hex string without a word ends the collecting but not the analysis. The words keep
        // what they have so far, and no syllables are counted.
        return kOk;
      }
      word->hex = marker.text();
      word->has_hex = true;
      KX_TRY(ReadAnnotations(*word));
    }
    for (WordDef& word : sentence_.words) {
      if (word.has_hex) CountSyllablesOf(word);
    }
    return kOk;
  }

  // Annotations go from spelled text, and from normal words that have a hex string.
  ErrorCode RemoveAnnotations() {
    // A reference and not a copy, so the loop's limit follows the text as it gets shorter.
    const mrblstring& text = sentence_.text;
    size_t word_start = 0;
    WordDef* word = nullptr;
    for (size_t at = 0; at < text.size(); ++at) {
      const Region region = sentence_.RegionAt(at);
      if ((region == kNormal || region == kSpelled) &&
          (at == 0 || sentence_.RegionAt(at - 1) == kBlank)) {
        word_start = at;
        // Null in spelled text, because words are collected from normal text only.
        word = WordAt(at);
      }
      const bool removable =
          word != nullptr ? word->has_hex && region == kNormal : region == kSpelled;
      if (!removable || !StartsAnnotation(text, at)) continue;

      // Both annotations go at once, up to the next blank. In "ab\n\x cd" the first backslash is
      // at 2 and the blank at 6, so 4 bytes go and "ab cd" is left.
      const u32 count = u32(std::min(text.view().find(' ', at), text.size()) - at);
      KX_TRY(sentence_.Replace(at, count, ""));
      if (MarkerT* marker = sentence_.FindMarker(MARKER_WORD, word_start))
        marker->cur_len -= std::min(count, marker->cur_len);
      if (word != nullptr) word->orthography = WithoutAnnotations(word->orthography);
    }
    sentence_.markers.front().cur_len = u32(text.size());
    return kOk;
  }

 private:
  // Leaves out the sync marker at the front, so the list must not be empty.
  std::span<const MarkerT> OtherMarkers() const { return sentence_.markers.span().subspan(1); }

  bool StartsInNormalText(const MarkerT& marker, MarkerType type) const {
    return marker.type == type && sentence_.RegionAt(sentence_.Offset(marker)) == kNormal;
  }

  size_t NextOffset(const MarkerT& marker, bool (*is_next)(const MarkerT&)) const {
    const MarkerT* end = std::as_const(sentence_.markers).end();
    // The search starts from the marker's own address, so `marker` must be an element of the
    // sentence's list and not a copy.
    const MarkerT* next = std::find_if(&marker + 1, end, is_next);
    return next != end ? sentence_.Offset(*next) : input_.size();
  }

  void Mark(const MarkerT& from, size_t end, Region region) {
    for (size_t at = sentence_.Offset(from); at < std::min(end, input_.size()); ++at)
      sentence_.regions[at] = region;
  }

  WordDef* WordAt(size_t offset) {
    // The result points into the word list and holds only while no word is added.
    for (WordDef& word : sentence_.words) {
      if (sentence_.Offset(word) == offset) return &word;
    }
    return nullptr;
  }

  ErrorCode ReadAnnotations(WordDef& word) {
    const size_t start = sentence_.Offset(word);
    // Cut at the word's end so that a following word's annotations are not found, but not at its
    // start, so offsets remain input positions.
    const std::string_view text = input_.substr(0, start + word.orthography.size());
    const size_t first = FindAnnotation(text, start);
    const size_t second = FindAnnotation(text, first + 1);
    // A word may have two annotations at most, and must not begin with one. For "ab\n\x" at 0 the
    // searches give 2 and 4, so the part of speech is "n" and the attribute "x".
    if (first == start || FindAnnotation(text, second + 1) < text.size()) {
      return log_.Fail(Event::kBadAnnotation, Reason::kFailure, {"at input position", start});
    }
    KX_LOG(log_, kLogDetail, "word _%.*s_", KX_SV(word.orthography));
    for (size_t at = start; at < first; ++at) {
      if (InRange(text[at], '0', '6') || word.orthography.size() == 1)
        sentence_.syllable_marks[at] = 'x';
    }
    word.part_of_speech = Slice(text.substr(0, second), first + 1);
    word.attribute = Slice(text, second + 1);
    if (!word.part_of_speech.empty())
      KX_LOG(log_, kLogDetail, "pos _%.*s_", KX_SV(word.part_of_speech));
    if (!word.attribute.empty()) KX_LOG(log_, kLogDetail, "attr _%.*s_", KX_SV(word.attribute));
    return kOk;
  }

  // A word stays one syllable unless it has a hex group for each.
  void CountSyllablesOf(WordDef& word) const {
    for (size_t group = 0; group < word.group_count(); ++group) {
      word.bopomofo |= InRange(CodeOfGroup(word.Group(group)), kFirstBopomofo, kLastBopomofo);
    }
    // One Bopomofo group is enough to keep the whole word as a single syllable.
    if (word.bopomofo) return;
    const std::string_view orthography = WithoutAnnotations(word.orthography);
    const size_t count = CountSyllables(orthography, sentence_.form);
    word.single_character = count == 0 && orthography.size() == 1;
    if (count > 0 && word.hex.size() == count * kGroupDigits) word.syllable_count = count;
  }

  std::string_view input_;
  SegSentence& sentence_;
  const Log& log_;
};

}  // namespace

ErrorCode Analyse(std::string_view text, std::span<const MarkerT> markers, SegSentence& sentence,
                  bool& segmentable) {
  // Set before anything can fail, so that the caller finds a definite value after an error too.
  segmentable = false;
  if (text.size() + kTextMargin > kMaxTextBytes) return kModule.Error(Reason::kBadArgument);
  text = UpToNul(text);
  KX_LOG(sentence.log, kLogDetail, "Processing Sentence=\"%.*s\"", KX_SV(text));
  sentence.words.Clear();
  sentence.new_hex_strings.Clear();
  KX_TRY(sentence.text.Assign(text));
  KX_TRY(sentence.markers.Assign(markers));

  Analyser analyser(text, sentence);
  KX_TRY(analyser.MarkRegions());
  // Text made only of blanks, phonetic input, Pinyin or Latin has nothing to segment. The word
  // list was cleared above, so none are left from an earlier sentence.
  segmentable = Contains(sentence.regions, kNormal) || Contains(sentence.regions, kSpelled);
  if (!segmentable) return kOk;
  sentence.LogMarkers("Start of Chinese Word Segmentation");
  sentence.LogTexts("Orth   ", "Region ", "Hex    ");

  // Words come first: removal depends on which of them have a hex string, and the annotations must
  // be read before they are cut out.
  KX_TRY(analyser.CollectWords());
  KX_TRY(analyser.RemoveAnnotations());
  sentence.LogMarkers("After POS and ATTRIBUTE processing");
  sentence.LogTexts("AFTER POS   ", "AFTER POS   ", "AFTER POS   ");
  return kOk;
}

}  // namespace kx::wordseg
