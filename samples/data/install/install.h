// The folder that the sample install is written to, laid out as the platform layer scans it.
// Whatever fails here or in a converter throws.
#pragma once

#include <filesystem>
#include <string>

#include "datakit/byte_writer.h"
#include "datakit/header_writer.h"

namespace kx::samples {

// The folder of one language or voice.
class Install {
 public:
  // Removes the data files and headers of an earlier run.
  explicit Install(std::filesystem::path folder);

  // The broker string has only lower-case letters, digits and "/".
  void AddData(std::string_view broker_string, const datakit::Bytes& content) const;
  void AddHeader(const std::string& name, const datakit::HeaderWriter& header) const;
  // The licence of the Debian package that the data are converted from, and what was changed.
  void AddNotice(const std::string& package, std::string_view changes) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace kx::samples
