// Finds the best path with the Viterbi algorithm. The scores of the arcs are made for one position
// at a time, so only the back pointers grow with the sequence.
#include "fe/core/crf/model.h"

namespace kx::crf {
namespace {

// Run takes the positions in order: it scores the arcs, closes those that forcing rules out and
// extends the best paths, then follows the back pointers from the end. The score buffers are
// reused at each position, so a position must be finished before the next one starts.
class Decoder {
 public:
  Decoder(const Model& model, const TokenTable& tokens, const Log& log)
      : model_(model), tokens_(tokens), log_(log), label_count_(model.labels.size()) {}

  ErrorCode Run(Vector<u32>& path) {
    KX_TRY(Allocate());
    if (model_.forcing.is_loaded()) KX_LOG(log_, kLogDetail, "Apply wapiti forcing rules...");
    u32 forced_before = kNoId;
    for (size_t position = 0; position < tokens_.size(); ++position) {
      KX_TRY(ScoreArcs(position));
      if (model_.is_markov) Normalise();
      const u32 forced = ForcedLabel(position);
      // Forcing comes after normalising, since an arc set to 0 earlier would leave the exponential
      // as 1. The label forced one position back counts too, because it closes the arcs out of all
      // other labels.
      if (forced != kNoId || forced_before != kNoId) Force(forced_before, forced);
      forced_before = forced;
      Advance(position);
    }
    return TraceBack(path);
  }

 private:
  ErrorCode Allocate() {
    KX_TRY(arcs_.Resize(label_count_ * label_count_));
    KX_TRY(unigram_.Resize(label_count_));
    KX_TRY(best_.Resize(label_count_));
    KX_TRY(previous_.Resize(label_count_));
    return back_.Resize(tokens_.size() * label_count_);
  }

  // A writable row of the arc matrix: with 3 labels, label 2 owns elements 6 to 8.
  std::span<fix16> ArcsFrom(size_t label) {
    return arcs_.span().subspan(label * label_count_, label_count_);
  }

  ErrorCode ScoreArcs(size_t position) {
    std::ranges::fill(unigram_, 0);
    std::ranges::fill(arcs_, 0);
    KX_TRY(model_.patterns.empty() ? ObserveColumns(position) : ObservePatterns(position));
    // A unigram weight depends only on the current label, so the same scores are added to the arcs
    // out of each previous label.
    for (size_t from = 0; from < label_count_; ++from) {
      std::ranges::transform(unigram_, ArcsFrom(from), ArcsFrom(from).begin(), tts_kx_fix16_add);
    }
    return kOk;
  }

  ErrorCode ObservePatterns(size_t position) {
    const std::string_view prefix = model_.autouni ? "u" : "";
    for (const Pattern& pattern : model_.patterns) {
      KX_TRY(key_.Assign(prefix));
      KX_TRY(pattern.Expand(tokens_, position, log_, key_));
      // An added "u" belongs to the key that is looked up, but the kind of weights is read from
      // the character behind it.
      const std::string_view observation = key_.view().substr(prefix.size());
      // The first position has no previous label and so takes no bigram weights.
      Observe(key_, IsUnigram(observation), IsBigram(observation) && position > 0);
    }
    return kOk;
  }

  ErrorCode ObserveColumns(size_t position) {
    for (const std::string_view column : tokens_[position]) {
      if (model_.autouni) {
        KX_TRY(key_.AssignAll({"u", column}));
        Observe(key_, true, false);
      } else if (IsUnigram(column) || IsBigram(column)) {
        Observe(column, IsUnigram(column), IsBigram(column) && position > 0);
      } else {
        KX_LOG(log_, kLogError, "invalid feature: %.*s", KX_SV(column));
      }
    }
    return kOk;
  }

  void Observe(std::string_view key, bool unigram, bool bigram) {
    const u32 id = model_.observations.Find(key);
    // An observation that the model lacks leaves the scores as they are.
    if (id == kNoId) return;
    if (unigram) model_.weights.AddUnigram(id, unigram_.span());
    if (bigram) model_.weights.AddBigram(id, arcs_.span());
  }

  // Turns the scores of the arcs out of each label into probabilities.
  void Normalise() {
    for (size_t from = 0; from < label_count_; ++from) {
      fix16 sum = 0;
      for (fix16& arc : ArcsFrom(from)) {
        arc = tts_kx_fix16_exp(arc);
        sum = tts_kx_fix16_add(sum, arc);
      }
      // Dividing needs the complete sum, hence a second pass. Four arcs with equal scores come out
      // at about a quarter each.
      for (fix16& arc : ArcsFrom(from)) arc = tts_kx_fix16_div(arc, sum);
    }
  }

  u32 ForcedLabel(size_t position) const {
    const std::string_view label = model_.forcing.LabelAt(tokens_, position);
    // A forced label that the model does not know also gives kNoId, so the position stays free.
    return label.empty() ? kNoId : model_.labels.Find(label);
  }

  // Closes the arcs that do not lead from and to the forced labels.
  void Force(u32 forced_from, u32 forced_to) {
    // Markov scores are multiplied along a path, so 0 rules an arc out; the others are added, so
    // the lowest value does.
    const fix16 impossible = model_.is_markov ? 0 : kFix16Min;
    for (size_t from = 0; from < label_count_; ++from) {
      const bool closed = forced_from != kNoId && from != forced_from;
      for (size_t to = 0; to < label_count_; ++to) {
        if (closed || (forced_to != kNoId && to != forced_to)) ArcsFrom(from)[to] = impossible;
      }
    }
  }

  // Extends the best path to each label by one position. Ties go to the lowest label.
  void Advance(size_t position) {
    // Without bigram weights or a label forced before, all rows are equal here, and row 0 stands
    // for them all. No back pointers are written.
    if (position == 0) {
      std::ranges::copy(ArcsFrom(0), best_.begin());
      return;
    }
    // The swap keeps the last position's scores as input; what lands in best_ is stale and is
    // overwritten by the fill.
    best_.Swap(previous_);
    std::ranges::fill(best_, kFix16Min);
    const std::span<u32> back = back_.span().subspan(position * label_count_, label_count_);
    for (u32 from = 0; from < label_count_; ++from) {
      const std::span<const fix16> arcs = ArcsFrom(from);
      for (size_t to = 0; to < label_count_; ++to) {
        const fix16 score = model_.is_markov ? tts_kx_fix16_mul(previous_[from], arcs[to])
                                             : tts_kx_fix16_add(previous_[from], arcs[to]);
        // With previous scores 2 and 5 and added arcs 4 and 1, both paths reach 6, and the first
        // label stays.
        if (score <= best_[to]) continue;
        best_[to] = score;
        back[to] = from;
      }
    }
  }

  ErrorCode TraceBack(Vector<u32>& path) const {
    KX_TRY(path.Resize(tokens_.size()));
    u32 label = u32(std::ranges::max_element(best_) - best_.begin());
    for (size_t position = tokens_.size(); position-- > 0;) {
      path[position] = label;
      // At position 0 the value read here is never used, as the loop ends.
      label = back_[position * label_count_ + label];
    }
    return kOk;
  }

  // This must be declared before the buffers, whose initialisers read its heap.
  const Model& model_;
  const TokenTable& tokens_;
  const Log& log_;
  const size_t label_count_;
  mrblstring key_{model_.heap};
  Vector<fix16> unigram_{model_.heap};
  Vector<fix16> arcs_{model_.heap};  // by previous label, then by label
  Vector<fix16> best_{model_.heap};  // of the paths that end in each label
  Vector<fix16> previous_{model_.heap};
  Vector<u32> back_{model_.heap};
};

}  // namespace

ErrorCode Decode(const Model& model, const TokenTable& tokens, const Log& log, Vector<u32>& path) {
  return Decoder(model, tokens, log).Run(path);
}

}  // namespace kx::crf
