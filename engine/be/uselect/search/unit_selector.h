// Chooses a unit for each position of a sentence: the path through the preselected candidates whose
// target and join costs add up to the least. It goes block by block, and looks one phoneme beyond
// the end of each.
#pragma once

#include "be/uselect/search/cascade.h"
#include "be/uselect/search/flat_search.h"

namespace kx::uselect {

class UnitSelector {
 public:
  static constexpr size_t kMaxCandidates = 255;

  UnitSelector(const ResourceBundle& rsrc, const DataParts& parts, const SearchSettings& settings);

  // For each position; 0 takes the voice's own number. Needed again for a new voice.
  ErrorCode SetMaxCandidates(u32 wanted);
  // Needed whenever an add-on has come or gone. A sentence that is under way is searched anew.
  void OnPartsChanged();

  // The sentence must stay as it is until its last block is done.
  ErrorCode BeginSentence(const SentenceInput& sentence);
  // Whether it is a mere pause, for which nothing is searched.
  bool IsSilent() const;
  // Each block starts at the phoneme at which the one before it ended.
  ErrorCode ProcessUnitSelector(Block block);
  // The global ids of the block's units.
  std::span<const u32> UnitsOf(Block block) const {
    return chosen_.span().subspan(block.first_position(), block.positions());
  }

 private:
  const UselVoice& voice() const { return parts_.voice(); }

  ErrorCode TakeSilenceUnits();
  ErrorCode Restart();
  ErrorCode Advance(size_t position);
  bool GetsSecondPass(size_t position) const;
  ErrorCode SelectNextCandidate(size_t position, Pass pass);
  UnitCandidate CandidateFrom(const PreselResult& result, size_t position) const;
  bool IsNucleus(size_t phoneme) const;
  void SelectBestPredecessor();
  void Inherit(const UnitCandidate& before, UnitCandidate& candidate) const;
  void Record(const CandidateList& list);
  void TraceBack(size_t first_position);

  Log log_;
  const DataParts& parts_;
  SelectionTarget target_;
  ResultList results_;
  FlatSearch flat_search_;
  size_t max_candidates_ = 0;

  const SentenceInput* sentence_ = nullptr;
  size_t next_position_ = 0;
  CandidateList previous_;  // linked to the list before it
  CandidateList current_;   // not yet: a backward pass may add to it
  CandidateList next_;
  // By position and candidate.
  Vector<u32> ids_;
  Vector<u8> predecessors_;
  Vector<u32> chosen_;  // by position
};

}  // namespace kx::uselect
