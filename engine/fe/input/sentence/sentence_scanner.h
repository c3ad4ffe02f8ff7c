// Finds where sentences end in the pending text, by the language's rules and by a limit on their
// length, and marks each end with a MARKER_SENTENCE_BOUNDARY. It then says whether a whole element
// is there, and takes it. The pending text always has its sync marker.
#pragma once

#include "fe/input/blocks/external_data.h"
#include "fe/input/sentence/sentence_rules.h"
#include "fe/input/sentence/text_element.h"
#include "fe/support/dictionaries.h"

namespace kx {

// Puts a sentence end in its place among the markers, unless it is there already.
ErrorCode InsertSentenceEnd(MarkerBlock& markers, const IntMarkerT& end);

class SentenceScanner {
 public:
  SentenceScanner(const ResourceBundle& rsrc, RegexInstance& regex, DataContainer& data);

  // The rules arrive when `loader` next loads its file. May be called again for another language.
  ErrorCode ObjOpen(ExternalData& loader);
  void ProcessStart(u32 default_spell_pause);

  // Whether the text ends in a sentence mark and one blank, so that what comes next may matter.
  bool PreScanTextElement() const;
  // Goes on near the end of what it has scanned before. `mode` holds at the start of the text.
  ErrorCode ScanTextElement(bool detect_sentence_ends, ReadMode mode);
  // Both bring `mode` up to date.
  ErrorCode HasTextElementLeft(bool& complete, ReadMode& mode);
  ErrorCode GetTextElement(ReadMode& mode, TextElement& element);

  u32 GetScanPosition() const { return scan_pos_; }
  void ResetScanPosition(u32 position) { scan_pos_ = position; }
  // Makes the next scan go back over the blanks with which the last one ended.
  void NoteBlockRead();
  // Hands the output sentence's read-out settings to the text parser.
  ErrorCode SetReadoutMarkersAsParameters();

 private:
  struct Extent {
    size_t start;
    size_t end;
  };

  ErrorCode ReadAbbreviationStops();
  ErrorCode ScanParts(ReadMode mode, bool& scanned);
  ErrorCode ScanPart(const RegexSubject& text, Extent part);
  ErrorCode MatchSb(RuleList which, const RegexSubject& subject, size_t start);
  ErrorCode NoteBoundary(Extent boundary, size_t subject_end);
  ErrorCode FollowsNonFinalAbbreviation(size_t offset, bool& listed) const;
  bool IsInsideUnit(size_t offset) const;
  ErrorCode InjectMarker(Extent boundary);
  ErrorCode LimitSentenceLengths();
  ErrorCode ForceSentenceEnd(size_t& offset);
  void NoteScanEnd();

  const ResourceBundle& rsrc_;
  Log log_;
  ParamContainer& params_;
  RegexInstance& regex_;
  DataContainer& data_;
  SentenceRules rules_;
  Dictionaries dictionaries_;      // may be absent
  mrblstring abbreviation_stops_;  // bytes, besides blanks, behind which an abbreviation begins
  Vector<Extent> found_;           // by the rules, in the scan under way
  std::optional<ElementEnd> early_end_;  // of an element of too many blanks or markers
  u32 default_spell_pause_ = 0;
  size_t max_markers_in_empty_text_ = 0;
  // Positions in the input text stream.
  u32 scan_pos_ = 0;
  u32 last_scan_start_ = 0;
  u32 last_non_blank_end_ = 0;
};

}  // namespace kx
