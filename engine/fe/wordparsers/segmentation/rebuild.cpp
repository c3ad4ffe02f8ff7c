// New word and hex markers for the stretches that the grammar changed.
#include "common/text/utf8.h"
#include "fe/wordparsers/segmentation/changes.h"

namespace kx::wordseg {
namespace {

// A hex marker's length counts so much for each group.
constexpr u32 kHexLengthPerGroup = 8;
constexpr std::string_view kZeroGroup = "0000";

// Where in the input the word's first `groups` characters end. Positions there count UTF-8 bytes.
u32 SourceOffset(const WordDef& word, size_t groups) {
  // For a word at ref_pos 10 with ref_len 6 and the groups 604f and 7d59, one group ends at 13 and
  // both at 16. The full count takes the word's own end and needs no decoding.
  if (groups == word.group_count()) return word.ref_pos + word.ref_len;
  u32 bytes = 0;
  for (size_t group = 0; group < groups; ++group) {
    const char16_t code = CodeOfGroup(word.Group(group));
    // Each half of a surrogate pair is a group of its own, so it counts as half of the longest
    // UTF-8 character.
    bytes += u32(IsHighSurrogate(code) || IsLowSurrogate(code) ? kMaxUtf8Length / 2
                                                               : Utf8Char(code).size());
  }
  // The cap keeps the offset inside the word even if its input takes fewer bytes than the decoded
  // characters.
  return word.ref_pos + std::min(bytes, word.ref_len);
}

// Works through the changed stretches from left to right: it sets the hex cursor to the old word
// at the start, drops the old markers, then gives each new word a word marker and a hex marker. A
// stretch runs up to a blank region code. An inserted space is marked as changed, so it lies
// inside a stretch and splits it into two words.
class MarkerRebuilder {
 public:
  explicit MarkerRebuilder(SegSentence& sentence)
      : sentence_(sentence),
        log_(sentence.log),
        markers_(sentence.markers),
        word_offsets_(markers_.heap()) {}

  ErrorCode Run() {
    for (const WordDef& word : sentence_.words) KX_TRY(word_offsets_.Add(sentence_.Offset(word)));
    const std::string_view regions = sentence_.regions;
    // The '\0' ends the string that find_first_of reads; it is not searched for itself.
    constexpr char kOpeners[] = {kChanged, kNormal, '\0'};
    for (size_t start = 0, end = 0;
         (start = regions.find_first_of(kOpeners, end)) != regions.npos;) {
      end = std::min(regions.find(kBlank, start), regions.size());
      // A stretch without a changed code keeps the markers it has.
      if (Contains(regions.substr(start, end - start), kChanged))
        KX_TRY(RebuildStretch(start, end));
    }
    // The first marker covers the whole text; the searches through the markers start behind it.
    markers_.front().cur_len = u32(sentence_.text.size());
    return kOk;
  }

 private:
  ErrorCode RebuildStretch(size_t start, size_t end) {
    KX_LOG(log_, kLogDetail,
           "processing modified region from %zu to %zu (last region processed %zu,%zu)", start, end,
           last_start_, last_end_);
    MoveHexCursorTo(start);
    // This must come before the adding: it goes by place and would take the new markers as well.
    DropMarkers(start, end);
    const std::string_view text = sentence_.text;
    for (const std::string_view word : Tokens(text.substr(start, end - start), " "))
      KX_TRY(AddWord(word.data() - text.data(), word));
    last_start_ = start;
    last_end_ = end;
    return kOk;
  }

  // To the old word that begins the stretch.
  void MoveHexCursorTo(size_t start) {
    size_t first = 0;
    size_t skipped = 0;
    // Relies on ascending offsets. The cursor is set afresh for each stretch, so groups left over
    // from an earlier one are not carried along; `skipped` serves the log.
    for (; first < word_offsets_.size() && word_offsets_[first] < start; ++first) {
      if (word_offsets_[first] >= last_end_) skipped += sentence_.words[first].group_count();
    }
    KX_LOG(log_, kLogDetail, "skipping %zu pinyin words in region (%zu,%zu)", skipped, last_end_,
           start);
    KX_LOG(log_, kLogDetail, "START curWordDef=%zu curHexCount=%zu", word_, groups_used_);
    word_ = first;
    groups_used_ = 0;
    KX_LOG(log_, kLogDetail, "END curWordDef=%zu curHexCount=%zu", word_, groups_used_);
  }

  // Each hex marker goes together with its word marker.
  void DropMarkers(size_t start, size_t end) {
    for (size_t index = 1; index < markers_.size(); ++index) {
      const size_t offset = sentence_.Offset(markers_[index]);
      if (markers_[index].type != MARKER_SET_HEXA || offset < start || offset > end) continue;
      const MarkerT* word = sentence_.FindMarker(MARKER_WORD, offset);
      const size_t word_index = word != nullptr ? word - markers_.data() : index;
      if (word != nullptr) {
        KX_LOG(log_, kLogDetail, "invalidate (WORD and HEX) markers %zu and %zu", word_index,
               index);
        // The higher index goes first so that the lower one stays valid. With the word at 4 and
        // the hex marker at 5, 5 and then 4 are removed, index drops to 3, and the loop goes on at
        // 4, where the former marker 6 now stands.
        markers_.Remove(std::max(word_index, index));
      }
      index = std::min(word_index, index);
      markers_.Remove(index--);
    }
  }

  ErrorCode AddWord(size_t start, std::string_view word) {
    const size_t end = start + word.size();
    KX_LOG(log_, kLogDetail, "processing word from %zu to %zu", start, end);
    const size_t syllables = CountSyllables(word, sentence_.form);
    if (syllables == 0)
      return log_.Fail(Event::kBadReplacement, Reason::kFailure,
                       {"parsing region", Slice(sentence_.text, start)});
    KX_LOG(log_, kLogDetail, "got %zu words", syllables);

    MarkerT marker{.type = MARKER_WORD,
                   .cur_pos = u32(BasePosition(markers_) + start),
                   .cur_len = u32(word.size())};
    // The sentence owns the string, because the hex marker keeps just a pointer to its characters.
    KX_TRY(sentence_.new_hex_strings.Emplace(markers_.heap()));
    mrblstring& hex = sentence_.new_hex_strings.back();
    KX_TRY(TakeGroups(syllables, hex, marker));

    const auto is_later = [&](const MarkerT& other) { return other.cur_pos > marker.cur_pos; };
    // The new pair goes behind markers at the same position and before the first later one, which
    // keeps the list in order.
    const size_t index =
        std::find_if(markers_.begin() + 1, markers_.end(), is_later) - markers_.begin();
    KX_TRY(markers_.AddElemAt(index, marker));
    KX_LOG(log_, kLogDetail, "add WORD marker at index %zu (spos=%zu, epos=%zu)", index, start,
           end);
    marker.type = MARKER_SET_HEXA;
    // For "ni3hao3" with the groups 604f and 7d59, the word marker is 7 long and the hex marker
    // 16. Both share position and input span.
    marker.cur_len = u32(syllables) * kHexLengthPerGroup;
    marker.arg = hex.CStr();
    KX_LOG(log_, kLogDetail, "add HEX marker at index %zu (spos=%zu, epos=%zu)", index + 1, start,
           end);
    return markers_.AddElemAt(index + 1, marker);
  }

  // Takes the next `count` groups of the old words, and gives the marker their span in the input.
  ErrorCode TakeGroups(size_t count, mrblstring& hex, MarkerT& marker) {
    // If the old words have 2 and 1 groups and the new ones 1 and 2 syllables, the first call
    // takes one group and stops inside the first old word. The second takes the group left there,
    // moves on and takes the one of the second word. Old words without groups are passed over.
    while (count > 0 && word_ < sentence_.words.size()) {
      const WordDef& word = sentence_.words[word_];
      const size_t taken = std::min(count, word.group_count() - groups_used_);
      if (taken > 0) {
        // The first piece sets where the span begins; later pieces only lengthen it.
        if (hex.empty()) marker.ref_pos = SourceOffset(word, groups_used_);
        KX_TRY(hex.Append(word.hex.substr(groups_used_ * kGroupDigits, taken * kGroupDigits)));
        groups_used_ += taken;
        count -= taken;
        marker.ref_len =
            std::max(SourceOffset(word, groups_used_), marker.ref_pos) - marker.ref_pos;
      }
      // Groups are left here only once count has reached 0, so the cursor stays inside this word
      // for the next call.
      if (groups_used_ < word.group_count()) break;
      ++word_;
      groups_used_ = 0;
    }
    // Syllables for which the old words have no group left get zero groups.
    for (; count > 0; --count) KX_TRY(hex.Append(kZeroGroup));
    return kOk;
  }

  SegSentence& sentence_;
  const Log& log_;
  Vector<MarkerT>& markers_;
  Vector<size_t> word_offsets_;  // of the old words, whose markers go
  size_t word_ = 0;  // the hex cursor: an old word, and how many of its groups are dealt out
  size_t groups_used_ = 0;
  size_t last_start_ = 0;
  size_t last_end_ = 0;
};

}  // namespace

ErrorCode RebuildMarkers(SegSentence& sentence) { return MarkerRebuilder(sentence).Run(); }

}  // namespace kx::wordseg
