#include "core/audio/inserter/fetch_ahead.h"

#include <algorithm>

#include "common/runtime/shared_object.h"
#include "core/audio/inserter/insertion.h"

namespace kx {
namespace {

bool InsertsAudio(const MarkerT& marker) { return marker.type == MARKER_INSERT_AUDIO; }

// A marker may name audio that was fetched already, such as a prompt's. Its stream is not opened
// to see: the inserter may be reading another unit of the same speech base.
ErrorCode Fetch(ObjectRef<ITFAudioUri> fetcher, MarkerT& marker) {
  if (marker.text().starts_with(kFetchedAudioKeyPrefix)) return kOk;
  std::string_view key;
  KX_TRY(fetcher.Call(&ITFAudioUri::Fetch, marker.text(), "", kNullHandle, key));
  marker.arg = key.data();
  return kOk;
}

}  // namespace

ErrorCode FetchInsertedAudio(const ResourceBundle& rsrc, Vector<MarkerT>& markers) {
  if (std::none_of(markers.begin(), markers.end(), InsertsAudio)) return kOk;
  SharedObject<ITFAudioUri> fetcher;
  if (fetcher.Open(rsrc, kAudioFetcherObjectName).failed() || fetcher.version() != 1) return kOk;
  const Log log(rsrc, kAudioInserterModule);
  size_t kept = 0;
  for (MarkerT& marker : markers) {
    if (InsertsAudio(marker)) {
      const ErrorCode fetched = Fetch(fetcher.ref(), marker);
      if (fetched.failed()) log.OutPublic(InserterEvent::kCannotFetch);
      if (fetched.Is(Reason::kOutOfMemory)) return fetched;
      if (fetched.failed()) continue;
    }
    markers[kept++] = marker;
  }
  markers.Truncate(kept);
  return kOk;
}

}  // namespace kx
