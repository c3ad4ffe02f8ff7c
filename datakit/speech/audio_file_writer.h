// Writes the foreign audio files that a text can insert beside the engine's own container: the
// ".au" files of Unix workstations and NIST SPHERE files. The samples are given as they are stored.
#pragma once

#include <string>
#include <variant>
#include <vector>

#include "datakit/byte_writer.h"

namespace kx::datakit {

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
