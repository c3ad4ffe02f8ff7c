// One libFuzzer program for all targets; libFuzzer leaves options that begin with "--" alone.
//
//   fuzzer --list
//   fuzzer --target=NAME --seed-folder=FOLDER     writes the target's seeds
//   fuzzer --target=NAME [libFuzzer's options and folders]
#include <gtest/gtest.h>

#include <iostream>
#include <optional>

#include "fuzz/target.h"

namespace {

using kx::fuzz::Target;

Target chosen;

std::optional<std::string> Option(std::span<char*> arguments, std::string_view prefix) {
  for (const std::string_view argument : arguments) {
    if (argument.starts_with(prefix)) return std::string(argument.substr(prefix.size()));
  }
  return std::nullopt;
}

void WriteSeeds(const Target& target, const std::filesystem::path& folder) {
  int number = 0;
  for (const auto& seed : target.seeds())
    kx::datakit::WriteFile(folder / ("seed" + std::to_string(++number)), seed);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  // The test doubles report leaks and misuse through GoogleTest.
  GTEST_FLAG_SET(break_on_failure, true);
  const std::span arguments(*argv, *argc);
  for (const Target& target : kx::fuzz::AllTargets()) {
    if (Option(arguments, "--list")) std::cout << target.name << '\n';
    if (target.name == Option(arguments, "--target=")) chosen = target;
  }
  if (Option(arguments, "--list")) std::exit(EXIT_SUCCESS);
  if (!chosen.run) {
    std::cerr << "Choose a target with --target=NAME; --list shows them.\n";
    std::exit(EXIT_FAILURE);
  }
  if (const auto folder = Option(arguments, "--seed-folder=")) {
    WriteSeeds(chosen, *folder);
    std::exit(EXIT_SUCCESS);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const kx::u8* data, size_t size) {
  chosen.run({data, size});
  return 0;
}
