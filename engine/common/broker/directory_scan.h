// Fills the registry from a directory tree, on a platform that offers directory search.
#pragma once

#include "common/broker/registry.h"

namespace kx {

// Registers every "*.hdr" file and, in directories without one, every "*.dat" file under its name.
// A header that does not parse is reported and skipped; any other failure ends the scan.
ErrorCode ScanDirectory(const ResourceBundle& rsrc, std::string_view directory, Registry& registry);

// Joins with a "/" and resolves "/./" and "/../" as far as the text allows.
ErrorCode JoinPath(std::string_view directory, std::string_view name, mrblstring& path);

}  // namespace kx
