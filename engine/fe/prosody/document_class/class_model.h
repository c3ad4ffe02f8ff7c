// The voice's maximum-entropy model of document classes (DCME).
#pragma once

#include "fe/core/crf/crf.h"

namespace kx::prosody {

inline constexpr ModuleInfo kSpropModule{"FE_SPROP", "1.0", 250};

class SpropModel {
 public:
  explicit SpropModel(const ResourceBundle& rsrc) : rsrc_(rsrc), log_(rsrc, kSpropModule) {}

  // A voice without a model, or with a damaged one, is no failure.
  ErrorCode Load();
  bool is_loaded() const { return model_.is_loaded(); }

  // The label lasts until the next call. `reference`, the class that the text is known to have, is
  // only traced.
  ErrorCode Label(std::string_view text, std::string_view reference, std::string_view& label);

 private:
  ErrorCode BuildName(mrblstring& name) const;
  void DumpParameters() const;
  std::string_view Keywords() const;

  const ResourceBundle& rsrc_;
  Log log_;
  CrfModel model_{rsrc_};
  mrblstring normalized_{rsrc_.heap};
  mrblstring features_{rsrc_.heap};
  Vector<mrblstring> predictions_{rsrc_.heap};
};

}  // namespace kx::prosody
