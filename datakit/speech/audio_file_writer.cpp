/*
 * Assembles WAV, .au and SPHERE files from samples that are already encoded. WAV goes through
 * RiffWriter, while the other two formats get a header built here, followed by the data unchanged.
 */
#include "datakit/speech/audio_file_writer.h"

#include <stdexcept>

#include "datakit/riff_writer.h"

namespace kx::datakit {
namespace {

constexpr std::size_t kAuHeaderSize = 24;
constexpr std::size_t kAuAnnotationAlignment = 8;

void BigEndianU32(ByteWriter& out, std::uint32_t value) { out.U32(__builtin_bswap32(value)); }

}  // namespace

Bytes WriteWavFormat(const WavFormat& format) {
  // Two channels of 16 bits make a block of 4 bytes, and at a rate of 8000 that is 32000 bytes per
  // second.
  const std::uint32_t block = format.channels * format.bits / 8;
  return ByteWriter()
      .U16(format.tag)
      .U16(format.channels)
      .U32(format.rate)
      .U32(format.rate * block)
      .U16(std::uint16_t(block))
      .U16(format.bits)
      .Take();
}

Bytes WriteWav(const std::vector<std::pair<std::string, Bytes>>& chunks) {
  // The empty version keeps RiffWriter from adding its LIST chunk ahead of the given ones.
  RiffWriter riff("WAVE", {.version = ""});
  for (const auto& [id, content] : chunks) riff.Chunk(id, content);
  return riff.Finish();
}

Bytes WriteWav(const std::vector<std::int16_t>& samples, const WavFormat& format) {
  return WriteWav({{"fmt ", WriteWavFormat(format)},
                   {"data", ByteWriter().Array<std::int16_t>(samples).Take()}});
}

Bytes WriteAu(const AuFile& file) {
  // The outer remainder turns a padding of 8 into 0. An annotation of 5 bytes gets 3 zeros, which
  // puts the data at offset 32.
  const std::size_t padding =
      (kAuAnnotationAlignment - file.annotation.size() % kAuAnnotationAlignment) %
      kAuAnnotationAlignment;
  const std::size_t offset = kAuHeaderSize + file.annotation.size() + padding;
  ByteWriter out;
  out.Text(".snd");
  for (const std::size_t field : {offset, file.data.size(), std::size_t(file.encoding),
                                  std::size_t(file.sample_rate), std::size_t(file.channels)}) {
    BigEndianU32(out, std::uint32_t(field));
  }
  return out.Text(file.annotation).Zeros(padding).Append(file.data).Take();
}

Bytes WriteSphere(const SphereFile& file) {
  std::string header = "NIST_1A\n";
  const std::string size = std::to_string(file.header_size);
  // The size is right-aligned in seven columns, so 1024 gets three spaces. The min keeps the
  // subtraction from wrapping for longer numbers.
  header += std::string(7 - std::min<std::size_t>(size.size(), 7), ' ') + size + '\n';
  for (const auto& [name, value] : file.fields) {
    if (const auto* number = std::get_if<std::int64_t>(&value)) {
      header += name + " -i " + std::to_string(*number) + '\n';
    } else {
      const std::string& text = std::get<std::string>(value);
      header += name + " -s" + std::to_string(text.size()) + ' ' + text + '\n';
    }
  }
  header += "end_head\n";
  // This has to come before resize, which would silently cut off a header that is too long.
  if (header.size() > file.header_size) throw std::length_error("SPHERE header");
  header.resize(file.header_size, ' ');
  return ByteWriter().Text(header).Append(file.data).Take();
}

}  // namespace kx::datakit
