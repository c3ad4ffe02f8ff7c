// What the stage that identifies languages and the stage that switches voices both know.
#pragma once

#include <optional>

#include "common/runtime/param_container.h"
#include "core/streams/stream_opener.h"
#include "fe/multilingual/lid/model.h"
#include "fe/support/cross_language.h"
#include "interfaces/comp_query.h"

namespace kx::lid {

inline constexpr std::string_view kScopeParameter = "lidscope";
inline constexpr std::string_view kOriginalVoiceParameter = "lidoriginalvoice";
// The state between chunks: empty, kUnknown, or a language.
inline constexpr std::string_view kStateParameter = "lidon";

// Values of a language marker, besides a code.
inline constexpr char kUnknown[] = "unknown";  // identify from here on
inline constexpr char kNormal[] = "normal";    // back to the voice's own language
inline constexpr std::string_view kIdentifiedSuffix = "_lid";

enum class Scope { kNone, kUserDefined, kMessage };
inline constexpr std::array<std::string_view, 3> kScopeNames = {"none", "user-defined", "message"};
inline constexpr std::array<std::string_view, 2> kNoOrYes = {"no", "yes"};

// The value whose name is `text`, in any case.
template <class Value, size_t N>
std::optional<Value> Named(const std::array<std::string_view, N>& names, std::string_view text) {
  for (size_t i = 0; i < N; ++i) {
    if (EqualsNoCase(names[i], text)) return Value(i);
  }
  return std::nullopt;
}

// For a listener: takes the value that `text` names, or refuses it in the module's name.
template <class Value, size_t N>
ErrorCode Learn(const std::array<std::string_view, N>& names, std::string_view text, Value& value,
                const ModuleInfo& module) {
  const std::optional<Value> named = Named<Value>(names, text);
  value = named.value_or(value);
  return named ? kOk : module.Error(Reason::kValueRefused);
}

inline bool IsLanguageMarker(const MarkerT& marker, std::string_view value) {
  return marker.type == MARKER_SET_LANG && marker.text() == value;
}

enum class LidState { kOff, kIdentify, kLanguage };
LidState StateOf(std::string_view value);

// A chunk that opens with language markers of its own settles the state; `state` is then kOff.
ErrorCode UpdateStateFromOpeningMarkers(ParamContainer& params, std::span<const MarkerT> markers,
                                        LidState& state);

// The text and markers that a stage's inputs hold.
struct Chunk {
  explicit Chunk(const TextStreams& streams);

  // Cut to the text.
  size_t Offset(const MarkerT& marker) const {
    return std::min<size_t>(std::max(marker.cur_pos, base) - base, text.size());
  }
  // Where the stretch ends that the marker at `index` opens: at the next language or type of input.
  size_t StretchEnd(size_t index) const;

  std::string_view text;
  std::span<const MarkerT> markers;
  u32 base;
};

// Finds an installed voice for a language, or for any member of a group.
class VoiceFinder {
 public:
  // Does without the component query when there is none.
  void Open(const ResourceBundle& rsrc) { query_.Open(rsrc, kCompQueryObjectName).Ignore(); }
  const SharedObject<ICompQuery>& query() const { return query_; }

  // Prefers the voice that the request began with. The voice is empty when there is none.
  ErrorCode Find(const ParamContainer& params, const LanguageCode& language,
                 VoiceRequest& found) const;

 private:
  SharedObject<ICompQuery> query_;
};

}  // namespace kx::lid
