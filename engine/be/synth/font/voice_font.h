// A unit voice font, the RIFF form "VFNT":
//
//   VINF  pairs of strings: "Freq", "AvgSpeed", "DurSizeBits", "Coder"
//   VFFP  the fingerprint; optional
//   CODR  the coder's header and tables
//   CTUN  u32 number of units
//   UNIT  8 bytes a unit: u32 start, with the join-break flag in bit 31; then the duration, as u32
//         when "DurSizeBits" is 32, else in 12 bits, most significant first
//   SPCH  the coded recording, which stays in the file
#pragma once

#include <optional>

#include "be/synth/font/lookup_component.h"
#include "interfaces/unit_lookup.h"

namespace kx {

inline constexpr u32 kVoiceFontForm = FourCC("VFNT");

// Writes the fingerprint of a font that stores none: its name and, backwards, the digits of its
// unit count. The text is always terminated; kNotSupported when it had to be cut.
ErrorCode MakeFontFingerprint(std::string_view name, u32 unit_count, std::span<char> text);

// Calls `set(key, value)` for each pair of strings in the open "VINF" chunk, until it fails.
template <class Set>
ErrorCode ForEachFontAttribute(mrblriff_reader& riff, const Log& log, Set set) {
  ByteReader in;
  KX_TRY(riff.GetChunkData(in));
  mrblstring key(riff.name().heap()), value(key.heap());
  while (!in.at_end()) {
    KX_TRY(riff.ReadStringZ(in, key));
    if (in.at_end()) break;  // padding, or a key without a value
    KX_TRY(riff.ReadStringZ(in, value));
    KX_TRY(set(key, value));
    KX_LOG(log, kLogNotice, "VF attribute %s=%s", key.CStr(), value.CStr());
  }
  return kOk;
}

class VoiceFont {
 public:
  static constexpr u32 kTag = kVoiceFontForm;
  static constexpr u32 kVersion = RiffVersion(5, 2, 4);

  explicit VoiceFont(const ResourceBundle& rsrc)
      : name_(rsrc.heap), decoder_name_(rsrc.heap), coder_data_(rsrc.heap) {}

  ErrorCode Load(const ResourceBundle& rsrc, std::string_view name);

  u16 sample_rate() const { return sample_rate_; }
  u16 words_per_minute() const { return words_per_minute_; }
  u32 unit_count() const { return unit_count_; }
  std::string_view decoder_name() const { return decoder_name_; }
  ByteSpan coder_data() const { return coder_data_.span(); }
  ChunkExtent speech() const { return speech_; }

  ErrorCode GetUnitData(u32 unit, UnitDataRecord& record) const;
  ErrorCode Fingerprint(std::span<char> text) const;

 private:
  ErrorCode ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk, const Log& log);
  ErrorCode SetAttribute(const mrblstring& key, const mrblstring& value, const Log& log);

  mrblstring name_;
  mrblstring decoder_name_;
  std::optional<mrblstring> fingerprint_;
  u16 sample_rate_ = 0;
  u16 words_per_minute_ = 0;
  bool has_wide_durations_ = false;
  u32 unit_count_ = 0;
  Vector<u8> coder_data_;
  RiffDetachedData units_;
  ChunkExtent speech_;
};

}  // namespace kx
