/*
 * Loads the tables of a voice font and finds where the speech of a unit lies. Load collects the
 * chunks, reads the field widths from the unit table and opens the file again for mapping; the
 * speech itself stays in the file. GetDemiUnit follows the links from a unit back to the head of
 * its polyphone, whose speech header tells the size of the coded frames. One stretch of the file
 * is mapped at a time, so reading a unit ends an earlier mapping.
 */
#include "be/synth/polyphone/polyphone_font.h"

#include "be/synth/font/voice_font.h"
#include "objects/compact/bit_map.h"

namespace kx::synth {
namespace {

constexpr u32 kFontVersion = RiffVersion(5, 1, 2);
constexpr ErrorCode kDamaged = kSynthModule.Error(Reason::kFailure);

constexpr size_t kMaxRecordSize = 50;
constexpr u32 kMaxFieldBits = 32;
constexpr u32 kMaxUnitsInPolyphone = 10000;
// Keeps all positions in a polyphone within 32 bits.
constexpr u64 kMaxPolyphoneSamples = 1 << 30;

// Unpacks consecutive fields with the bit widths that the font gives. It fails for a width above
// 32, a record above 50 bytes or a failed read, and the fields may then be partly filled.
template <size_t N>
bool ReadStream(ByteSpan record, const std::array<u32, N>& widths, std::array<u32, N>& fields) {
  ooc::EBitMap in(record);
  for (size_t i = 0; i < N; ++i) {
    if (widths[i] > kMaxFieldBits) return false;
    fields[i] = in.GetNBits(widths[i]);
  }
  return record.size() <= kMaxRecordSize && in.ok();
}

}  // namespace

struct PolyphoneFont::Record {
  bool is_head = false;
  bool is_last = false;
  u32 samples = 0;  // these two are not for a head
  u32 previous = 0;
  u32 speech_offset = 0;  // only for a head
};

// ---- Loading ----

ErrorCode PolyphoneFont::Load(std::string_view name) {
  mrblriff_reader riff(rsrc_);
  KX_TRY(riff.ObjOpen(RiffSource::kBroker, name, kVoiceFontForm, kFontVersion));
  KX_TRY(riff.ForEachChunk([&](const RiffChunk& chunk) { return ReadChunk(riff, chunk); }));
  KX_TRY(riff.ObjClose());
  // Waits until the chunks are through, because it needs both UNIT and CODR and they may come in
  // either order.
  if (const ErrorCode result = ReadUnitHeader(); result.failed()) {
    KX_LOG(log_, kLogNotice, "error in psi_Lookup__InitFromDatFiles");
    return result;
  }
  return rsrc_.broker->DataOpen(name, file_);
}

ErrorCode PolyphoneFont::ReadChunk(mrblriff_reader& riff, const RiffChunk& chunk) {
  switch (chunk.id) {
    case FourCC("VINF"):
      return ForEachFontAttribute(riff, log_, [&](const mrblstring& key, const mrblstring& value) {
        return SetAttribute(riff.name(), key, value);
      });
    case FourCC("CODR"): {
      ByteReader in;
      KX_TRY(riff.GetChunkData(in));
      return coder_data_.Assign(in.rest());
    }
    // Known but not used, so it is passed over without the notice for unknown chunks.
    case FourCC("CTUN"):
      return kOk;
    case FourCC("UNIT"):
      return riff.DetachChunkData(units_);
    case FourCC("SPCH"):
      speech_ = {riff.GetPosition(), chunk.size};
      return kOk;
    default:
      KX_LOG(log_, kLogNotice, "Unknown data: %s for %s", FourCCText(chunk.id).CStr(),
             riff.name().CStr());
      return kOk;
  }
}

ErrorCode PolyphoneFont::SetAttribute(const mrblstring& font, const mrblstring& key,
                                      const mrblstring& value) {
  if (key == "Freq") sample_rate_ = u16(tts_kx_cstdlib_atoi(value));
  if (key == "AvgSpeed") words_per_minute_ = u16(tts_kx_cstdlib_atoi(value));
  // A font with no coder entry, or an empty one, is accepted; a different name is refused.
  if (key != "Coder" || value.empty() || value == kPolyphoneCoder) return kOk;
  KX_LOG(log_, kLogError, "Incompatible encoding of %s: %s", font.CStr(), value.CStr());
  return kSynthModule.Error(Reason::kIncompatibleData);
}

ErrorCode PolyphoneFont::ReadUnitHeader() {
  if (units_.empty() || coder_data_.empty()) return kSynthModule.Error(Reason::kNullArgument);
  ByteReader in = units_.reader();
  in.Skip(sizeof(u32));  // the number of polyphones
  unit_count_ = in.U32();
  record_size_ = in.U8();
  speech_header_size_ = in.U8();
  for (u32& width : demi_widths_) width = in.U8();
  for (u32& width : head_widths_) width = in.U8();
  for (u32& width : speech_header_widths_) width = in.U8();
  // The product is taken in 64 bits, since a 32-bit count times the record size could wrap and
  // pass for a small table.
  records_ = in.Bytes(u64{unit_count_} * record_size_);
  return in.ok() ? kOk : kSynthModule.Error(Reason::kIncompatibleData);
}

// ---- Units ----

ErrorCode PolyphoneFont::GetDemiUnit(u32 id, DemiUnit& unit) {
  Record record;
  KX_TRY(ReadRecord(id, record));
  unit = {.is_last = record.is_last, .samples = record.samples};
  // Must be kept now, because the loop below overwrites the record on its way to the head.
  if (!record.is_head) unit.previous = record.previous;

  // Take a head of 900 samples, then units of 500 and 300. For the last one the loop adds 500 and
  // then 0 for the head's record, and the speech header adds 900, so its offset is 1400. The head
  // itself has offset 0 and takes its length from the speech header.
  u64 offset = 0;
  for (u32 steps = 0; !record.is_head; ++steps) {
    // Links in a damaged font may form a circle, which this limit breaks.
    if (steps == kMaxUnitsInPolyphone) return kDamaged;
    KX_TRY(ReadRecord(record.previous, record));
    offset += record.samples;
  }
  u32 head_samples = 0;
  KX_TRY(ReadSpeechHeader(record.speech_offset, head_samples, unit.coded));
  if (unit.previous) {
    offset += head_samples;
  } else {
    unit.samples = head_samples;
  }
  unit.offset = u32(offset);
  // The sum cannot overflow 64 bits within the step limit. Capping it at 2^30 leaves room for
  // callers to add the lead-in and context in 32 bits.
  return offset + unit.samples <= kMaxPolyphoneSamples ? kOk : kDamaged;
}

ErrorCode PolyphoneFont::ReadRecord(u32 id, Record& record) const {
  if (id >= unit_count_) return kDamaged;
  const ByteSpan bytes = records_.subspan(size_t{id} * record_size_, record_size_);
  std::array<u32, 4> demi{};
  // The flags are read with the layout for demi-units first, to learn which layout applies. A head
  // is then read again with its own widths, and both readings must agree that it is one.
  if (!ReadStream(bytes, demi_widths_, demi)) return kDamaged;
  const auto [is_head, is_last, samples, previous] = demi;
  if (is_head == 0) {
    record = {.is_last = is_last != 0, .samples = samples, .previous = previous};
    return kOk;
  }
  std::array<u32, 3> head{};
  if (!ReadStream(bytes, head_widths_, head) || head.front() == 0) return kDamaged;
  record = {.is_head = true, .is_last = is_last != 0, .speech_offset = head.back()};
  return kOk;
}

ErrorCode PolyphoneFont::ReadSpeechHeader(u32 offset, u32& head_samples, ChunkExtent& coded) {
  // Computed in 64 bits so that a huge offset fails the check instead of wrapping round.
  const u64 frames = u64{offset} + speech_header_size_;
  if (frames > speech_.size) return kDamaged;
  ByteSpan bytes;
  KX_TRY(Map({speech_.position + offset, speech_header_size_}, bytes));
  std::array<u32, 2> fields{};
  if (!ReadStream(bytes, speech_header_widths_, fields)) return kDamaged;
  const auto [samples, coded_bytes] = fields;
  head_samples = samples;
  coded = {speech_.position + u32(frames), coded_bytes};
  // The fields are copied out by now, so the header can be unmapped. The frames are mapped later
  // from the extent.
  return frames + coded_bytes <= speech_.size ? Unmap() : kDamaged;
}

ErrorCode PolyphoneFont::Map(ChunkExtent extent, ByteSpan& bytes) {
  // Cleared first, so that a failure or an empty extent leaves the caller no view of the old
  // mapping.
  bytes = {};
  KX_TRY(Unmap());
  return extent.size > 0 ? file_.DataMap(extent.position, extent.size, bytes) : kOk;
}

}  // namespace kx::synth
