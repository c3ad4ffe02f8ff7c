// Replaces text that a user dictionary knows by its entry, before the language's own segmentation.
#pragma once

#include <optional>

#include "fe/wordparsers/regions/region_sentence.h"
#include "interfaces/fe_udwl.h"

namespace kx {

class UserWords {
 public:
  UserWords(const ResourceBundle& rsrc, RegionSentence& sentence)
      : sentence_(sentence), buffer_(rsrc.heap), cuts_(rsrc.heap) {}

  void ObjOpen(const ParamContainer& params, ObjectRef<IFeUdwl> service);
  ErrorCode ProcessStart(const ParamContainer& params);

  // Whether no key reaches across a blank that was removed from native text.
  bool keeps_blanks() const { return keeps_blanks_; }

  // Looks up what the caller marked as one expression, where there is no region yet.
  ErrorCode ScanTextForMWRegions();
  // Looks for keys in the regions.
  ErrorCode LookUpWords();

 private:
  struct Limits {
    size_t key = 0;
    size_t output = 0;
  };
  struct Entry {
    u32 type = UTOI_UNDEF;  // of the region that the text belongs in, when there is an entry
    std::string_view text;  // lasts until the next look-up
    UdctMatch match;
  };
  // A range that is being searched, and what the search has done to it.
  struct Scan {
    ByteRange range;
    bool latin = false;
    size_t last_entry_end = 0;
  };

  ErrorCode Prepare(Limits limits, bool& available);
  Entry LookUpUdctWord(std::string_view key, bool latin);
  Entry LookUpLongest(ByteRange& key, bool latin);
  bool IsValid(const Entry& entry) const;
  ErrorCode ReplaceWord(ByteRange key, const Entry& entry);
  ErrorCode ReplaceInRegion(ByteRange key, const Entry& entry);

  ErrorCode LookUpMultiword(ByteRange key);
  ErrorCode LookUpWord(size_t region);
  ErrorCode LookUpWordsInNativeRegion(size_t region);
  ErrorCode FindRemovedBlanks(size_t region);
  ErrorCode LookUpSubWordsInNativeRegion(Scan& scan);
  ByteRange LatinKey(const Scan& scan, size_t offset, std::optional<ByteRange> multiword) const;
  std::optional<ByteRange> MultiwordIn(ByteRange range) const;
  std::optional<ByteRange> FindMultiword(ByteRange range, bool further) const;
  void TraceText(LogId point) const;

  RegionSentence& sentence_;
  ObjectRef<IFeUdwl> service_;
  u16 max_lookup_length_ = 0;
  u16 max_return_length_ = 0;
  u16 transcription_count_ = 0;
  bool allows_pinyin_ = true;
  bool keeps_blanks_ = false;
  Limits limits_;
  Vector<char> buffer_;
  Vector<size_t> cuts_;  // the lengths of the pieces of a region
};

}  // namespace kx
