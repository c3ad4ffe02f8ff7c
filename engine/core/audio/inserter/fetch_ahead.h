// Audio that the back end fetches before it plans the speech around it, so that audio that cannot
// be had is left out as if the text did not name it: no silence is cut for it and no marker moves
// for it. The marker of audio that was fetched names its task, which the inserter opens without
// fetching again.
#pragma once

#include "common/base/vector.h"
#include "common/runtime/resource_bundle.h"
#include "interfaces/markers.h"

namespace kx {

inline constexpr ModuleInfo kAudioInserterModule{"AUDIOINSERTER", "5.0", 185};

// Leaves out, with the inserter's event, each insertion of audio that cannot be had; only a want
// of memory fails. Without an audio fetcher all stay as they are, and so do those that name
// fetched audio. The strings of the insertions that stay last as long as their tasks, which the
// inserter ends.
ErrorCode FetchInsertedAudio(const ResourceBundle& rsrc, Vector<MarkerT>& markers);

}  // namespace kx
