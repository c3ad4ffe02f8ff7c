/*
 * Gives each observation its range of weight indices, stores the weights densely or sparsely, and
 * adds a range to a row of scores. Synchronise must run before Set, which accepts only indices
 * that are laid out. FinishLoading must follow the last Set before Add is used on a sparse store.
 */
#include "fe/core/crf/weights.h"

#include "common/base/sort.h"

namespace kx::crf {

ErrorCode Weights::Synchronise(size_t label_count, const KeyMap& observations, const Log& log) {
  if (label_count == 0 || observations.size() == 0) {
    KX_LOG(log, kLogError, "cannot synchronize an empty model");
    return kModule.Error(Reason::kNotInitialised);
  }
  if (label_count_ != 0 && label_count_ != label_count) {
    KX_LOG(log, kLogWarning, "labels count changed, discarding the model");
    // Ranges depend on the number of labels, so the old indices mean nothing now.
    weight_count_ = 0;
    layout_.Clear();
    dense_.Clear();
    sparse_.Clear();
  }
  label_count_ = label_count;

  KX_TRY(layout_.Reserve(observations.size()));
  const auto allot = [&](u64 count) {
    // Returns the old total and moves it on. With 2 labels, an observation of both kinds gets 0 to
    // 1 for unigrams and 2 to 5 for label pairs.
    return u32(std::exchange(weight_count_, weight_count_ + count));
  };
  // Observations laid out by an earlier call keep their ranges.
  for (size_t id = layout_.size(); id < observations.size(); ++id) {
    Offsets offsets;
    if (IsUnigram(observations.Key(id))) offsets.unigram = allot(label_count);
    if (IsBigram(observations.Key(id))) offsets.bigram = allot(u64{label_count} * label_count);
    // The total is 64 bits wide, so it is tested before a truncated offset can be stored. kNoId
    // itself must stay free as the mark for no range.
    if (weight_count_ >= kNoId) return kModule.Error(Reason::kBadData);
    KX_TRY(layout_.Add(offsets));
  }
  return is_sparse_ ? kOk : dense_.Resize(weight_count_);
}

ErrorCode Weights::Set(u32 index, fix16 weight) {
  if (index >= weight_count_) return kModule.Error(Reason::kBadData);
  // A weight that is absent adds nothing, so zeros need no entry.
  if (is_sparse_) return weight != 0 ? sparse_.Add({index, weight}) : kOk;
  dense_[index] = weight;
  return kOk;
}

void Weights::FinishLoading() {
  // The stable sort keeps equal indices in loading order, so the first entry loaded for an index
  // is the one that stays.
  StableSort(sparse_, [](const Entry& a, const Entry& b) { return a.index < b.index; });
  const auto same_index = [](const Entry& a, const Entry& b) { return a.index == b.index; };
  sparse_.Truncate(std::unique(sparse_.begin(), sparse_.end(), same_index) - sparse_.begin());
}

void Weights::Add(u32 first, std::span<fix16> scores) const {
  if (first == kNoId) return;
  if (!is_sparse_) {
    const fix16* weights = dense_.data() + first;
    for (size_t i = 0; i < scores.size(); ++i) scores[i] = tts_kx_fix16_add(scores[i], weights[i]);
    return;
  }
  // Finds the first entry in the range. For first = 10 and 3 scores, entries 9, 11 and 15 start at
  // 11, which goes to score 1; 15 is 5 away and ends the loop.
  const Entry* entry = std::ranges::lower_bound(sparse_, first, {}, &Entry::index);
  for (; entry != sparse_.end() && entry->index - first < scores.size(); ++entry) {
    fix16& score = scores[entry->index - first];
    score = tts_kx_fix16_add(score, entry->weight);
  }
}

}  // namespace kx::crf
