// A knowledge base of the morpho-syntactic analyser, ready to install.
#pragma once

#include <string>

#include "datakit/byte_writer.h"

namespace kx::datakit {

struct AnalyserFile {
  std::string short_name;
  Bytes bytes;

  // It holds "_", so it needs a header entry or an archive: the scan cannot give it.
  std::string BrokerString(const std::string& language) const {
    return "mosynt_" + short_name + "_" + language;
  }
};

}  // namespace kx::datakit
