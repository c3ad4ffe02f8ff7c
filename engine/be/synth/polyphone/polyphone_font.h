// A voice font of polyphones: stretches of half-phones ("demi-units") that are coded as one piece
// with 1175mrf22. It is the RIFF form "VFNT", with the chunks
//
//   VINF  pairs of strings: "Freq", "AvgSpeed", "Coder"
//   CODR  the coder's header and tables
//   UNIT  u32 polyphones, u32 units, and a byte each for the size of a record, the size of a speech
//         header and the bit widths of the nine fields below; then a record for each unit:
//           head flag 0, last flag, samples, the unit before it in its polyphone
//           head flag 1, last flag, offset of the polyphone in SPCH
//   SPCH  for each polyphone a speech header (samples of its head, coded bytes) and its frames
//
// Fields are packed least significant bit first.
#pragma once

#include <optional>

#include "be/synth/font/lookup_component.h"

namespace kx::synth {

inline constexpr u32 kPolyphoneSampleRate = 22050;
// A decoded polyphone has samples around its units: 640 for the decoder to settle and 220 of the
// speech before them, and 440 of the speech behind them.
inline constexpr u32 kPolyphoneLeadIn = 640 + 220;
inline constexpr u32 kPolyphoneLeadOut = 440;

struct DemiUnit {
  std::optional<u32> previous;  // none for the head of a polyphone
  bool is_last = false;
  u32 samples = 0;
  u32 offset = 0;     // samples from the head's first
  ChunkExtent coded;  // the polyphone's frames in the file
};

class PolyphoneFont {
 public:
  explicit PolyphoneFont(const ResourceBundle& rsrc)
      : rsrc_(rsrc), log_(rsrc, kSynthModule), coder_data_(rsrc.heap) {}

  ErrorCode Load(std::string_view name);

  // These are 0 when the font does not tell.
  u16 sample_rate() const { return sample_rate_; }
  u16 words_per_minute() const { return words_per_minute_; }
  u32 unit_count() const { return unit_count_; }
  ByteSpan coder_data() const { return coder_data_.span(); }

  // kFailure for a unit that the font does not have, and for damaged records.
  ErrorCode GetDemiUnit(u32 id, DemiUnit& unit);

  // The bytes last until the next operation on the font.
  ErrorCode Map(ChunkExtent extent, ByteSpan& bytes);
  ErrorCode Unmap() { return file_.is_mapped() ? file_.DataUnmap() : kOk; }

 private:
  template <size_t N>
  using Widths = std::array<u32, N>;
  struct Record;

  ErrorCode ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk);
  ErrorCode SetAttribute(const mrblstring& font, const mrblstring& key, const mrblstring& value);
  ErrorCode ReadUnitHeader();
  ErrorCode ReadRecord(u32 id, Record& record) const;
  ErrorCode ReadSpeechHeader(u32 offset, u32& head_samples, ChunkExtent& coded);

  const ResourceBundle& rsrc_;
  Log log_;
  u16 sample_rate_ = 0;
  u16 words_per_minute_ = 0;
  Vector<u8> coder_data_;
  RiffDetachedData units_;
  ChunkExtent speech_;
  BrokerData file_;

  u32 unit_count_ = 0;
  u8 record_size_ = 0;
  u8 speech_header_size_ = 0;
  Widths<4> demi_widths_{};
  Widths<3> head_widths_{};
  Widths<2> speech_header_widths_{};
  ByteSpan records_;
};

}  // namespace kx::synth
