/*
 * Writes a "VFNT" font whose unit records give start and duration as times, and converts sample
 * positions into such times. FontUnitBetween gets both ends of a unit from FontTimeOfSample, which
 * searches the engine's own conversion. WriteVoiceFont then states the duration width in "VINF"
 * and passes the same choice to WriteUnit, so the two agree.
 */
#include "datakit/speech/voice_font_writer.h"

#include <limits>

#include "common/dsp/unit_time.h"
#include "datakit/bit_writer.h"

namespace kx::datakit {
namespace {

constexpr u32 kStartBits = 31;
constexpr u32 kPackedDurationBits = 12;
constexpr u32 kWideDurationBits = 32;

void WriteUnit(ByteWriter& out, const FontUnit& unit, bool wide_duration) {
  BitWriter start(BitOrder::kLeastSignificantFirst);
  // The join flag takes the top bit of the 32, which leaves 31 for the start.
  out.Append(start.PackU32(unit.start, kStartBits).PackU32(unit.join_break, 1).bytes());
  if (wide_duration) {
    out.U32(unit.duration);
  } else {
    BitWriter duration(BitOrder::kMostSignificantFirst);
    // The 12 bits fill two bytes, the last 4 bits being zero, and the U16 brings the field to the
    // 4 bytes of a wide duration.
    out.Append(duration.PackU32(unit.duration, kPackedDurationBits).bytes()).U16(0);
  }
}

}  // namespace

u32 FontTimeOfSample(u32 sample_rate, u32 sample) {
  const auto miss = [&](i32 time) {
    return i64{tts_kx_Convert2Samples(sample_rate, time)} - sample;
  };
  // The search needs a conversion that never falls as time grows. Throughout, high converts to the
  // sample or later, and low is 0 or converts to an earlier one.
  i32 low = 0;
  i32 high = std::numeric_limits<i32>::max();
  if (miss(high) <= 0) throw std::invalid_argument("unsupported sampling rate or position");
  while (high - low > 1) {
    const i32 middle = low + (high - low) / 2;
    (miss(middle) < 0 ? low : high) = middle;
  }
  // The two times are now neighbours; if both miss by the same amount, the earlier one wins.
  return static_cast<u32>(-miss(low) <= miss(high) ? low : high);
}

FontUnit FontUnitBetween(u32 sample_rate, u32 begin, u32 end) {
  const u32 start = FontTimeOfSample(sample_rate, begin);
  // The duration is a difference of converted ends, as converting the length by itself could round
  // differently and leave a gap before the next unit.
  return {start, FontTimeOfSample(sample_rate, end) - start};
}

Bytes WriteVoiceFont(const VoiceFont& font, const RiffOptions& options) {
  RiffWriter riff("VFNT", options);
  riff.Chunk("VINF", [&] {
    const u32 duration_bits = font.wide_durations ? kWideDurationBits : kPackedDurationBits;
    riff.StringZ("Freq").StringZ(std::to_string(font.sample_rate));
    riff.StringZ("AvgSpeed").StringZ(std::to_string(font.words_per_minute));
    riff.StringZ("DurSizeBits").StringZ(std::to_string(duration_bits));
    riff.StringZ("Coder").StringZ(font.speech.coder);
  });
  if (font.fingerprint) riff.Chunk("VFFP", [&] { riff.StringZ(*font.fingerprint); });
  riff.Chunk("CODR", font.speech.coder_data);
  riff.Chunk("CTUN", [&] { riff.U32(std::ssize(font.units)); });
  riff.Chunk("UNIT", [&] {
    for (const FontUnit& unit : font.units) WriteUnit(riff, unit, font.wide_durations);
  });
  riff.Chunk("SPCH", font.speech.frames);
  return riff.Finish();
}

}  // namespace kx::datakit
