// Chinese words by the longest dictionary match, from left to right. Characters that no dictionary
// knows are left out.
#include "fe/wordparsers/chinese/chinese_parser.h"

namespace kx {
namespace {

// The walk in Normalize has two sources of words: segments gathered beforehand for the stretches
// under a domain other than normal, and a look-up in the normal domain wherever no segment begins.
// SegmentStretch stores only words that were found, so a character unknown to its domain gets a
// second chance here.
class MaxWords : public ChineseParser {
 public:
  static constexpr ModuleInfo kModule = kWparserImplModule;

  explicit MaxWords(const ResourceBundle& rsrc) : ChineseParser(rsrc, kModule) {}

  ErrorCode Normalize(const NormalizeRequest& request) {
    KX_TRY(StartRegion(request));
    segments_.Clear();
    if (use_domains_) {
      KX_TRY(identity_.Resize(text_.size() + 1));
      // The text is looked up as it stands, so the map back to the region's own offsets is the
      // identity. The extra entry stands for the end of the text.
      for (size_t i = 0; i < identity_.size(); ++i) identity_[i] = u16(i);
      KX_TRY(words_.GetDomainSegmentations(request.region, text_, identity_, Language::kChinese,
                                           max_word_length(), segments_));
    }
    const std::string_view text = text_;
    size_t segment = 0;
    WordmEntry word(heap());
    for (size_t at = 0; at < text.size();) {
      // A looked-up word may run over the start of a later segment, which is then passed over:
      // after a word over bytes 0 to 8, a segment that starts at 6 is skipped.
      const std::span<const DomainSegment> segments = segments_.segments;
      while (segment < segments.size() && segments[segment].start < at) ++segment;
      std::string_view transcription;
      std::string_view orthography;
      bool found = false;
      if (segment < segments.size() && segments[segment].start == at) {
        const DomainSegment& chosen = segments[segment++];
        orthography = Slice(text, at, chosen.length);
        transcription = segments_.TranscriptionOf(chosen);
        found = chosen.type == WordmEntry::Type::kFound;
      } else {
        KX_TRY(words_.LookupChinese(Slice(text, at), max_word_length(), kNormalDomain, word));
        orthography = word.orthography;
        transcription = word.transcription;
        found = word.type == WordmEntry::Type::kFound;
      }
      if (found) {
        KX_TRY(WriteWord(request, at, orthography, transcription));
      } else {
        KX_LOG(log(), kLogDetail, "[UTOI] position %d (word.cbOrth=%d) not in dict", int(at),
               int(orthography.size()));
      }
      KX_TRY(AddAlignment(request, at, !found));
      // Without a length the walk could not advance and would not end.
      if (orthography.empty()) break;
      at += orthography.size();
    }
    return FinishRegion(request);
  }

 private:
  DomainSegments segments_{heap()};
  Vector<u16> identity_{heap()};
};

constexpr IWparserImpl IWparserImplMaxWords = MakeWparserImplInterface<MaxWords>();

}  // namespace

ErrorCode tts_kx_wparserDctMaxWords_GetInterface(u32 version, const ObjectInterface*& table) {
  return HandOutInterface<MaxWords>(IWparserImplMaxWords, version, table);
}

}  // namespace kx
