// Builds the sample install, a sub-folder for the language and one for each voice.
//
//   make_sample_data FOLDER [PART...]      without a part: all
#include <algorithm>
#include <iostream>
#include <span>

#include "samples/data/diphones/finch.h"
#include "samples/data/english/english.h"
#include "samples/data/parametric/voices.h"

namespace kx::samples {
namespace {

struct Part {
  std::string_view name;
  void (*add)(const Install&);
};

// Each name is both the argument on the command line and the sub-folder that the part is written
// to.
constexpr Part kParts[] = {
    {"english", AddEnglish},
    {"finch", AddFinch},
    {"lark", AddLark},
    {"wren", AddWren},
};

const Part& FindPart(std::string_view name) {
  const auto part = std::ranges::find(kParts, name, &Part::name);
  if (part == std::end(kParts)) throw std::invalid_argument("no such part: " + std::string(name));
  return *part;
}

void Make(const std::filesystem::path& folder, std::span<char*> names) {
  // The Install is made anew for each part, so a run for "lark" clears old data from that
  // sub-folder alone.
  const auto make = [&](const Part& part) { part.add(Install(folder / part.name)); };
  if (names.empty()) std::ranges::for_each(kParts, make);
  // Names are looked up one at a time, so the parts before an unknown name are already built when
  // FindPart throws.
  for (const char* name : names) make(FindPart(name));
}

}  // namespace
}  // namespace kx::samples

int main(int argc, char** argv) try {
  if (argc < 2) throw std::invalid_argument("usage: make_sample_data FOLDER [PART...]");
  // With the folder alone argc is 2, so the span is empty and Make builds every part.
  kx::samples::Make(argv[1], {argv + 2, argv + argc});
  return EXIT_SUCCESS;
} catch (const std::exception& error) {
  std::cerr << "make_sample_data: " << error.what() << '\n';
  return EXIT_FAILURE;
}
