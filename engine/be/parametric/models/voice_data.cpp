/*
 * Turns the raw chunks of a parsed voice into models that can be searched. The first stream holds
 * the durations, and its state count is what the spectrum, the MSD streams and their trees are
 * measured against, so it has to load first. Within a stream each step builds on those before it:
 * role, densities, trees, windows.
 */
#include "be/parametric/models/voice_data.h"

#include "be/parametric/models/select_module.h"

namespace kx {
namespace {

using Role = ModelStream::Role;

ErrorCode LoadDWinFile(const StreamParam& param, ModelStream& stream) {
  for (size_t index = 0; index < param.windows.size(); ++index) {
    const size_t length = param.windows[index].size() / sizeof(i32);
    // Without this test `length - 1` would wrap.
    if (length == 0) return kMalformedModel;
    // Slot 0, the static window, keeps its zero span. Three coefficients give one frame on each
    // side; four give two before and one behind.
    if (index + 1 < kWindows) stream.windows[index + 1] = {length / 2, length - 1 - length / 2};
  }
  return kOk;
}

}  // namespace

ErrorCode VData::LoadVData(const Log& log, const VParam& param) {
  KX_TRY(streams_.Resize(param.streams.size()));
  for (size_t index = 0; index < streams_.size(); ++index) {
    const StreamParam& source = param.streams[index];
    ModelStream& stream = streams_[index];
    // The first stream stays kDuration whatever its `is_msd` says.
    if (index > 0) stream.role = source.is_msd ? Role::kMsd : Role::kSpectrum;
    KX_TRY(LoadModelFile(log, source, stream));
    KX_TRY(LoadTrees(source, stream));
    KX_TRY(LoadDWinFile(source, stream));
    if (index > 0 && !CanGenerate(source, stream)) return kUnusableModel;
  }
  return kOk;
}

ErrorCode VData::LoadModelFile(const Log& log, const StreamParam& param, ModelStream& stream) {
  if (stream.role == Role::kDuration) return durations_.loadQuantizedDurFile(log, param.pdfs);
  if (stream.role == Role::kMsd) {
    stream.dimension = 1;
    return stream.msd.loadQuantizedMsdFile(log, param.pdfs, state_count(), param.kind);
  }
  if (spectrum_.state_count() != 0) return kUnusableModel;  // a second spectrum
  KX_TRY(spectrum_.loadVQQuantizedCepFile(log, param.pdfs));
  KX_TRY(spectrum_.loadCodebookSet(log, param.codebooks));
  stream.dimension = spectrum_.dimension();
  return spectrum_.state_count() == state_count() ? kOk : kUnusableModel;
}

ErrorCode VData::LoadTrees(const StreamParam& param, ModelStream& stream) const {
  TreeSet trees(streams_.heap());
  KX_TRY(tts_kx_LoadTreesFile(param.trees, trees));
  if (stream.role == Role::kDuration) {
    stream.trees.front() = trees.front();
    return trees.front().FitsDensities(durations_.pdf_count()) ? kOk : kMalformedModel;
  }
  for (const Tree& tree : trees) {
    // A state below the first wraps to a huge number, so the one comparison below rejects it too.
    const size_t state = size_t{tree.state()} - Tree::kFirstState;
    if (state >= state_count()) return kMalformedModel;
    const size_t pdf_count =
        stream.role == Role::kMsd ? stream.msd.pdf_count(state) : spectrum_.pdf_count(state);
    if (!tree.FitsDensities(pdf_count)) return kMalformedModel;
    stream.trees[state] = tree;
  }
  // A slot that no tree was put in still has state 0.
  const auto is_loaded = [](const Tree& tree) { return tree.state() != 0; };
  return std::all_of(stream.trees.begin(), stream.trees.begin() + state_count(), is_loaded)
             ? kOk
             : kUnusableModel;
}

// The solver knows one set of windows.
bool VData::CanGenerate(const StreamParam& param, const ModelStream& stream) const {
  const size_t modelled_windows =
      stream.role == Role::kMsd ? stream.msd.window_count() : spectrum_.window_count();
  // The file leaves out the static window, hence the added one.
  return modelled_windows == kWindows && param.windows.size() + 1 == kWindows &&
         param.coefficients.size() >= stream.dimension;
}

}  // namespace kx
