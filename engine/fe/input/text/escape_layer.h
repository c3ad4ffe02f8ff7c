// Takes the escape sequences out of the input text and records each as a marker where it stood. A
// sequence that the end of a block cuts waits for more text. All state lasts from pass to pass, so
// the outcome does not depend on where the blocks end.
#pragma once

#include "fe/input/blocks/data_container.h"
#include "fe/input/text/escape_matcher.h"

namespace kx {

// The text parser adds the input to the raw block in pieces of at most this many bytes.
inline constexpr size_t kTextPieceSize = 128;

class EscapeLayer {
 public:
  static constexpr ErrorCode kMoreTextNeeded = kEscapeCodes.Error(Reason::kNoRoom);

  EscapeLayer(const ResourceBundle& rsrc, RegexInstance& regex, DataContainer& data)
      : params_(*rsrc.paramc), log_(rsrc, kEscapeLogModule), data_(data), matcher_(rsrc, regex) {}

  // Called again for another language's data, it keeps the positions.
  ErrorCode ObjOpen(ExternalData& loader);
  ErrorCode ProcessStart();
  std::optional<u32> DefaultSpellPause() const {
    return matcher_.GetDefault(MARKER_SET_SPELL_PAUSE).number;
  }

  // Whether the engine has announced the end of a request. Asking withdraws the announcement.
  ErrorCode TakeStopNotice(bool& stopped);
  void SetPosInOut(u32 input, u32 output);
  void SetMarkerSyncPos(u32 position);
  // Makes the next pass restate, as markers, the read-out settings that parameters hold.
  void SetReset() { settings_due_ = true; }

  // One pass over the container's raw input, into its text, markers and strings. What must wait
  // stays in the raw input; when that is all of it, nothing is done: kMoreTextNeeded.
  ErrorCode Process();

 private:
  // The type of input that the sequences so far have set.
  struct Region {
    u32 type = UTOI_UNDEF;
    bool opened_by_slash = false;
    u32 alphabet = UTOI_UNDEF;  // the type of input its phonemes are written in
  };

  bool MustWait(std::string_view text) const;
  bool HasOpenRegion() const;
  ErrorCode AppendSettings();
  ErrorCode AppendText(std::string_view& rest, size_t length);
  ErrorCode TakeSequence(std::string_view& rest);
  ErrorCode TakeUnrecognised(std::string_view& rest);
  ErrorCode AppendSequence(const EscapeSequence& sequence, bool slash_form);
  void TrackRegion(IntMarkerT& marker, bool slash_form);
  ErrorCode AppendDefaults(const IntMarkerT& cause);
  ErrorCode AppendMarker(IntMarkerT marker, std::optional<std::string_view> text = std::nullopt);
  IntMarkerT MarkerHere(MarkerType type, MarkerOrigin origin = MarkerOrigin::kText) const;
  void Consume(std::string_view& rest, size_t length);

  ParamContainer& params_;
  Log log_;
  DataContainer& data_;
  EscapeMatcher matcher_;
  u32 input_position_ = 0;   // bytes of the request's text that are consumed
  u32 output_position_ = 0;  // bytes of text that are produced
  bool settings_due_ = false;
  Region region_;
};

}  // namespace kx
