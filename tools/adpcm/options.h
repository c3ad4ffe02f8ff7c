// The command line that both converters share: two file names, or a request for help.
#pragma once

#include <istream>
#include <ostream>
#include <string_view>

namespace adpcm {

struct Tool {
  std::string_view usage;
  void (*convert)(std::istream& in, std::ostream& out);
};

// Checks the arguments and converts the first file into the second. Messages go to standard
// output. Returns the exit status.
int RunTool(const Tool& tool, int argc, const char* const* argv);

}  // namespace adpcm
