/*
 * Loads a pulse and a noise filter for each band from a header chunk and then a data chunk, and
 * finds a band by frequency. The header's band count and lengths decide how much room the data
 * must have and how large the vectors become. The bands are spans into one shared sample array, so
 * that array has to keep its size while they are in use.
 */
#include "be/parametric/mlsa/excitation_table.h"

#include "be/parametric/mlsa/units.h"

namespace kx::mlsa {
namespace {

constexpr size_t kMaxCommentSize = 64;
constexpr u16 kRequiredFlag = 1;
constexpr size_t kBandFieldsSize = sizeof(u32) + 2 * sizeof(i16);

template <class Read>
ErrorCode ReadNextChunk(mrblriff_reader& riff, u32 id, Read read) {
  RiffChunk chunk;
  ByteReader in;
  KX_TRY(riff.OpenChunk(chunk, &in));
  KX_TRY(chunk.id == id ? read(in) : kFailed);
  return riff.CloseChunk();
}

// Each word is stored as the exclusive-or of itself and all before it. `room` moves on.
std::span<const i16> ReadRunningXor(ByteReader& in, size_t count, std::span<i16>& room) {
  const std::span<i16> values = room.first(count);
  room = room.subspan(count);
  i16 before = 0;
  for (i16& value : values) {
    const i16 stored = in.I16();
    // Undoing it takes just the previous stored word: stored 5, 6, 6 gives 5, then 6 ^ 5 = 3, then
    // 6 ^ 6 = 0.
    value = i16(stored ^ std::exchange(before, stored));
  }
  return values;
}

}  // namespace

ErrorCode ExcitationTable::loadExcTable(mrblriff_reader& riff) {
  ErrorCode result =
      ReadNextChunk(riff, FourCC("EXHD"), [&](ByteReader in) { return ReadHeader(riff, in); });
  if (result.ok()) {
    result = ReadNextChunk(riff, FourCC("EXDT"), [&](ByteReader in) { return ReadBands(in); });
  }
  // Lack of memory stays distinguishable; other failures become kFailed.
  return result.ok() || result.Is(Reason::kOutOfMemory) ? result : kFailed;
}

ErrorCode ExcitationTable::ReadHeader(const mrblriff_reader& riff, ByteReader in) {
  char comment[kMaxCommentSize];
  KX_TRY(riff.ReadStringZ(in, comment));
  band_count_ = in.U32();
  const i16 pulse_length = in.I16();
  in.Skip(sizeof(u16));
  const i16 tap_count = in.I16();
  in.Skip(2 * sizeof(u16));
  const u16 flags = in.U16();

  in.Require(in.at_end() && (flags & kRequiredFlag) != 0);
  // The signs are checked before the lengths become size_t. A pulse may be empty, but BandFor
  // needs at least one band for its front().
  if (!in.Require(band_count_ > 0 && pulse_length >= 0 && tap_count > 0)) return kFailed;
  pulse_length_ = pulse_length;
  tap_count_ = tap_count;
  return kOk;
}

ErrorCode ExcitationTable::ReadBands(ByteReader in) {
  const size_t band_samples = pulse_length_ + tap_count_;
  // With 100 pulse samples and 20 taps, a band takes 120 * 2 + 8 = 248 bytes.
  if (!in.RequireRoom(band_count_, band_samples * sizeof(i16) + kBandFieldsSize)) return kFailed;
  KX_TRY(bands_.Resize(band_count_));
  KX_TRY(samples_.Resize(band_count_ * band_samples));

  std::span<i16> room = samples_;
  for (ExcitationBand& band : bands_) {
    band.pulse = ReadRunningXor(in, pulse_length_, room);
    band.noise_filter = ReadRunningXor(in, tap_count_, room);
    band.upper_edge = in.U32();
    band.pulse_gain = in.I16();
    band.noise_gain = in.I16();
  }
  return kOk;
}

const ExcitationBand& ExcitationTable::BandFor(u32 frequency) const {
  for (const ExcitationBand& band : bands_) {
    if (band.upper_edge >= frequency) return band;
  }
  return bands_.front();
}

}  // namespace kx::mlsa
