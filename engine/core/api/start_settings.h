// The parameters of a request that starts inside an analysed text.
#pragma once

#include "common/runtime/param_container.h"
#include "kx_text_analysis.h"

namespace kx {

// It is no restore point, since that would also undo what a pipeline sets when the request loads
// it.
class StartSettings {
 public:
  explicit StartSettings(const ResourceBundle& rsrc) : params_(*rsrc.paramc), saved_(rsrc.heap) {}

  // Sets what the text had set before the start; `settings` may be null.
  ErrorCode Apply(const KX_TASETTINGS* settings);
  // Puts back what Apply has changed, also after its failure.
  ErrorCode Restore();

 private:
  struct Saved {
    std::string_view name;
    bool existed;
    mrblstring value;
  };

  ErrorCode Set(std::string_view name, std::string_view value);
  ErrorCode SetNumber(std::string_view name, u32 value);
  ErrorCode ApplyLanguage(const KX_TASETTINGS& settings);

  ParamContainer& params_;
  Vector<Saved> saved_;
};

}  // namespace kx
