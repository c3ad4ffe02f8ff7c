// The command line of textspeak.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kx_tts.h"

namespace textspeak {

enum class Scanning { kScan, kScanAndSave, kReadSaved };

struct TuningResource {
  std::string content_type;
  std::string path;
};

// A text that was not given is empty.
struct Options {
  std::vector<const char*> install_paths;
  std::string broker_file;
  std::string text_file;
  std::string output_file;
  Scanning scanning = Scanning::kScan;
  bool extra_info = false;
  bool no_output = false;
  uint32_t text_format = KX_FORMAT_TEXT;
  std::vector<KX_PARAM> params;
  std::vector<TuningResource> resources;
};

// `words` are those behind the program's name. Nothing for a usage error, which may print a line.
std::optional<Options> ParseInputArgsFromArgv(std::span<const char* const> words);

void Usage(const char* program);

}  // namespace textspeak
