// Loading a model that reads itself from a RIFF file: open the file, have the model read it, close
// the file. Callers say what each failed step means to them.
//
//   mrblriff_reader riff(rsrc());
//   const RiffModelLoad load = LoadRiffModel(riff, RiffSource::kBrokerQuietly, name,
//                                            IgTreeModel::kForm, IgTreeModel::kVersion, tree_);
//   if (load.stopped_at == RiffModelStep::kOpen) ...  // no model here
#pragma once

#include "common/datafiles/riff_reader.h"

namespace kx {

enum class RiffModelStep { kOpen, kRead, kClose, kDone };

struct RiffModelLoad {
  RiffModelStep stopped_at = RiffModelStep::kDone;  // the step that failed, or kDone
  ErrorCode result;                                 // its failure
};

// `Model` has Init(mrblriff_reader&) and Deinit(). A model whose file does not close is given up.
// A reader that the model failed on stays open for the caller, which owns it.
template <class Model>
RiffModelLoad LoadRiffModel(mrblriff_reader& riff, RiffSource source, std::string_view name,
                            u32 form_type, u32 version, Model& model) {
  if (const ErrorCode opened = riff.ObjOpen(source, name, form_type, version); opened.failed())
    return {RiffModelStep::kOpen, opened};
  if (const ErrorCode read = model.Init(riff); read.failed()) return {RiffModelStep::kRead, read};
  if (const ErrorCode closed = riff.ObjClose(); closed.failed()) {
    model.Deinit();
    return {RiffModelStep::kClose, closed};
  }
  return {};
}

}  // namespace kx
