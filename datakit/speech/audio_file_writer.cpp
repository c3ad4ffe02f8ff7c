#include "datakit/speech/audio_file_writer.h"

#include <stdexcept>

namespace kx::datakit {
namespace {

constexpr std::size_t kAuHeaderSize = 24;
constexpr std::size_t kAuAnnotationAlignment = 8;

void BigEndianU32(ByteWriter& out, std::uint32_t value) { out.U32(__builtin_bswap32(value)); }

}  // namespace

Bytes WriteAu(const AuFile& file) {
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
  if (header.size() > file.header_size) throw std::length_error("SPHERE header");
  header.resize(file.header_size, ' ');
  return ByteWriter().Text(header).Append(file.data).Take();
}

}  // namespace kx::datakit
