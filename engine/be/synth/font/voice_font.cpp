/*
 * Reads a voice font into memory, apart from its coded recording, and answers queries about its
 * units. Load walks the chunks once: ReadChunk stores each one, and passes the string pairs of
 * VINF to SetAttribute. Only when all chunks are in does Load compare the unit count with the unit
 * table, and GetUnitData relies on that check when it indexes the table. Fingerprint gives the
 * stored text, or builds one from the name and the unit count.
 */
#include "be/synth/font/voice_font.h"

#include "common/base/numbers.h"
#include "common/base/strings.h"
#include "interfaces/speech_decoder.h"

namespace kx {
namespace {

constexpr u64 kUnitRecordSize = 8;
constexpr u32 kJoinBreakBit = 0x80000000;
constexpr u16 kWideDurationBits = 32;

ErrorCode CopyWhole(std::string_view text, std::span<char> field) {
  CopyCut(text, field);
  // One place is needed for the terminator: 8 characters fit a field of 9, not one of 8.
  return text.size() < field.size() ? kOk : kLookupModule.Error(Reason::kNotSupported);
}

}  // namespace

// A font "abc" with 120 units gives "abc021". With 0 units no digit is added, and the text is just
// the name.
ErrorCode MakeFontFingerprint(std::string_view name, u32 unit_count, std::span<char> text) {
  std::array<char, std::numeric_limits<u32>::digits10 + 1> digits{};
  size_t count = 0;
  for (; unit_count != 0; unit_count /= 10)
    digits[count++] = static_cast<char>('0' + unit_count % 10);
  // Returning here when the name is cut also keeps the subspan below within `text`.
  KX_TRY(CopyWhole(name, text));
  return CopyWhole({digits.data(), count}, text.subspan(name.size()));
}

ErrorCode VoiceFont::Load(const ResourceBundle& rsrc, std::string_view name) {
  // Comes first because the chunk handlers use the name in their log lines and its heap for the
  // fingerprint.
  KX_TRY(name_.Assign(name));
  const Log log(rsrc, kLookupModule);
  mrblriff_reader riff(rsrc);
  KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, kVoiceFontForm, kVersion));
  // The samples are read as they are needed: a file cut short is refused now, not in a request.
  KX_TRY(riff.RequireWholeForm());
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) { return ReadChunk(riff, chunk, log); }));
  // Done after the loop, so CTUN and UNIT may come in either order. The record size is 64 bits
  // wide, which keeps the product from wrapping.
  if (unit_count_ * kUnitRecordSize > units_.size()) {
    return kLookupModule.Error(Reason::kIncompatibleData);
  }
  return riff.ObjClose();
}

ErrorCode VoiceFont::ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk, const Log& log) {
  ByteReader in;
  switch (chunk.id) {
    case FourCC("VINF"):
      return ForEachFontAttribute(riff, log, [&](const mrblstring& key, const mrblstring& value) {
        return SetAttribute(key, value, log);
      });
    case FourCC("VFFP"):
      KX_TRY(riff.GetChunkData(in));
      return riff.ReadStringZ(in, fingerprint_.emplace(name_.heap()));
    case FourCC("CODR"):
      KX_TRY(riff.GetChunkData(in));
      return coder_data_.Assign(in.rest());
    case FourCC("CTUN"):
      KX_TRY(riff.GetChunkData(in));
      unit_count_ = in.U32();
      return in.ok() ? kOk : kLookupModule.Error(Reason::kIncompatibleData);
    case FourCC("UNIT"):
      return riff.DetachChunkData(units_);
    case FourCC("SPCH"):
      // Only the extent is kept; the bytes are mapped later, range by range.
      speech_ = {riff.GetPosition(), chunk.size};
      return kOk;
    default:
      KX_LOG(log, kLogNotice, "Unknown data: %s for %s", FourCCText(chunk.id).CStr(), name_.CStr());
      return kOk;
  }
}

ErrorCode VoiceFont::SetAttribute(const mrblstring& key, const mrblstring& value, const Log& log) {
  // Converted for every key, though only the numeric ones use it. Keys not named here are accepted
  // and ignored.
  const auto number = static_cast<u16>(tts_kx_cstdlib_atoi(value));
  if (key == "Freq") sample_rate_ = number;
  if (key == "AvgSpeed") words_per_minute_ = number;
  if (key == "DurSizeBits") has_wide_durations_ = number == kWideDurationBits;
  if (key != "Coder") return kOk;
  if (value.empty()) {
    KX_LOG(log, kLogWarning, "undefined coder for (Quorix) synth data %s: %s", name_.CStr(),
           key.CStr());
    return kLookupModule.Error(Reason::kIncompatibleData);
  }
  // The prefix makes the value a component name, under which the lookup asks the broker for the
  // decoder.
  return decoder_name_.AssignAll({kDecoderComponentPrefix, value});
}

ErrorCode VoiceFont::GetUnitData(u32 unit, UnitDataRecord& record) const {
  record = {};
  if (unit >= unit_count_) return kLookupModule.Error(Reason::kBadArgument);
  ByteReader in = units_.reader().At(unit * kUnitRecordSize);
  const u32 start = in.U32();
  record = {
      .unit = unit, .start = start & ~kJoinBreakBit, .join_break = (start & kJoinBreakBit) != 0};
  if (has_wide_durations_) {
    record.duration = in.U32();
  } else {
    // Read in its own statement because the operands of | have no fixed order of evaluation. The
    // bytes 0x12 0x34 give 0x123; the low 4 bits of the second are dropped.
    const u32 high_byte = in.U8();
    record.duration = high_byte << 4 | in.U8() >> 4;
  }
  return kOk;
}

ErrorCode VoiceFont::Fingerprint(std::span<char> text) const {
  return fingerprint_ ? CopyWhole(*fingerprint_, text)
                      : MakeFontFingerprint(name_, unit_count_, text);
}

}  // namespace kx
