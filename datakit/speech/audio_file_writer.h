// Writes the foreign audio files that a text can insert beside the engine's own container: WAV,
// the ".au" files of Unix workstations and NIST SPHERE files. The samples are given as they are
// stored.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "datakit/byte_writer.h"

namespace kx::datakit {

// The "fmt " chunk of a WAV file; the byte rate and block size follow from these.
struct WavFormat {
  std::uint16_t tag = 1;  // 1 linear PCM, 6 A-law, 7 mu-law
  std::uint16_t channels = 1;
  std::uint32_t rate = 8000;
  std::uint16_t bits = 16;
};

// The content of the "fmt " chunk.
Bytes WriteWavFormat(const WavFormat& format);
// A "WAVE" file of these chunks in this order, so that one can be left out or damaged.
Bytes WriteWav(const std::vector<std::pair<std::string, Bytes>>& chunks);
// A whole file, "fmt " and then "data" with the samples little-endian.
Bytes WriteWav(const std::vector<std::int16_t>& samples, const WavFormat& format = {});

// The encodings of ".au": mu-law, 8-bit and 16-bit linear, A-law.
enum class AuEncoding : std::uint32_t { kMuLaw = 1, kLinear8 = 2, kLinear16 = 3, kALaw = 27 };

struct AuFile {
  AuEncoding encoding = AuEncoding::kLinear16;
  std::uint32_t sample_rate = 8000;
  std::uint32_t channels = 1;
  std::string annotation = {};  // padded with zeros to a multiple of 8 bytes
  Bytes data = {};              // big-endian, as the format stores samples
};

// The header's numbers are big-endian.
Bytes WriteAu(const AuFile& file);

// A header line: an integer ("-i") or a text ("-sN", N its length).
struct SphereField {
  std::string name;
  std::variant<std::int64_t, std::string> value;
};

struct SphereFile {
  std::vector<SphereField> fields;
  Bytes data = {};
  std::size_t header_size = 1024;  // a multiple of 1024 by convention; the header is padded to it
};

// Throws std::length_error where the fields do not fit the header.
Bytes WriteSphere(const SphereFile& file);

}  // namespace kx::datakit
