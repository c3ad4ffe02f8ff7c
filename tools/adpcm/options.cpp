/*
 * Checks the arguments, opens both files and hands the streams to the tool's converter. Opening
 * the output empties it, so the input is opened, compared and probed first. The converter returns
 * nothing, so the streams' final states decide the exit status.
 */
#include "options.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

namespace adpcm {
namespace {

int Report(std::string_view line, int status = EXIT_FAILURE) {
  std::cout << line << '\n';
  return status;
}

bool IsHelp(std::string_view argument) { return argument == "-h" || argument == "--help"; }

bool SameFile(const char* first, const char* second) {
  // With an error code, an output that does not exist yet gives false instead of throwing.
  std::error_code missing;
  return std::filesystem::equivalent(first, second, missing);
}

int ConvertFile(const Tool& tool, const char* input_path, const char* output_path) {
  std::ifstream in(input_path, std::ios::binary);
  if (!in) return Report("Error: input File not found");
  if (SameFile(input_path, output_path)) return Report("Error: input and output are the same File");

  // An input that opens but cannot be read, such as a directory, must not cost the old output.
  constexpr std::string_view kReadError = "Error: input File cannot be read";
  // An empty input sets only eofbit here, so it passes and is converted.
  in.peek();
  if (in.bad()) return Report(kReadError);

  std::ofstream out(output_path, std::ios::binary);
  if (!out) return Report("Error: output File cannot be created");
  tool.convert(in, out);
  // Closing flushes the buffer, so a late write failure shows in the state tested below.
  out.close();
  if (in.bad()) return Report(kReadError);
  return out ? EXIT_SUCCESS : Report("Error: output File cannot be written");
}

}  // namespace

int RunTool(const Tool& tool, int argc, const char* const* argv) {
  if ((argc == 2 || argc == 3) && IsHelp(argv[1])) return Report(tool.usage, EXIT_SUCCESS);
  if (argc != 3) return Report(tool.usage);
  return ConvertFile(tool, argv[1], argv[2]);
}

}  // namespace adpcm
