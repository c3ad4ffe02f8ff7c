// The chain of settings records that a text analysis hands out. A record that has been handed out
// never changes again.
#pragma once

#include "common/base/vector.h"
#include "kx_text_analysis.h"

namespace kx {

class AnalysisSettings {
 public:
  explicit AnalysisSettings(Heap heap) : chain_(heap) {}

  // Frees the chain and starts a new one, in which nothing is set.
  ErrorCode Restart() {
    constexpr u32 kUnset = KX_TASETTING_NOT_SET;
    chain_.Clear();
    return Append({.volume = kUnset,
                   .rate = kUnset,
                   .pitch = kUnset,
                   .wait_factor = kUnset,
                   .read_mode = kUnset});
  }

  // The settings in force, for one more record to point to.
  const KX_TASETTINGS* Share() {
    ++chain_.back()->reference_count;
    return chain_.back().get();
  }

  // The settings in force, to be changed.
  ErrorCode Edit(KX_TASETTINGS*& settings) {
    if (chain_.back()->reference_count != 0) KX_TRY(Append(*chain_.back()));
    settings = chain_.back().get();
    return kOk;
  }

  bool Holds(const KX_TASETTINGS* settings) const {
    return std::any_of(chain_.begin(), chain_.end(),
                       [=](const auto& own) { return own.get() == settings; });
  }

 private:
  ErrorCode Append(KX_TASETTINGS settings) {
    settings.reference_count = 0;
    Owned<KX_TASETTINGS> added;
    KX_TRY(added.Create(chain_.heap(), settings));
    KX_TRY(chain_.Add(std::move(added)));
    if (chain_.size() > 1) chain_[chain_.size() - 2]->next = chain_.back().get();
    return kOk;
  }

  Vector<Owned<KX_TASETTINGS>> chain_;
};

}  // namespace kx
