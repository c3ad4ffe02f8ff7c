/*
 * Gathers the targets of separately compiled files into one list and supplies helpers for running
 * them. Registration objects only store a maker function while the program's globals are set up;
 * AllTargets later calls the makers, sorts the results and stops the program if a name occurs
 * twice.
 */
#include "fuzz/target.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

#include "tests/support/results.h"

namespace kx::fuzz {
namespace {

// A static inside a function is built on first use, so globals of other files can register in
// whatever order they are initialised.
std::vector<Targets (*)()>& Makers() {
  static std::vector<Targets (*)()> makers;
  return makers;
}

}  // namespace

Registration::Registration(Targets (*make)()) { Makers().push_back(make); }

Targets AllTargets() {
  Targets all;
  for (const auto make : Makers()) {
    for (Target& target : make()) all.push_back(std::move(target));
  }
  std::ranges::sort(all, {}, &Target::name);
  // Equal names are neighbours only after the sort, so this check must follow it.
  const auto twice = std::ranges::adjacent_find(all, {}, &Target::name);
  if (twice != all.end()) {
    std::cerr << "Two targets are named " << twice->name << ".\n";
    std::exit(EXIT_FAILURE);
  }
  return all;
}

std::function<void(ByteSpan)> InDataFile(std::string_view broker_id,
                                         std::function<void(TestInstall&)> use) {
  // The closure outlives this call, so it owns a copy of the name. Each input gets a new install,
  // and nothing carries over from one run to the next.
  return [broker_id = std::string(broker_id), use = std::move(use)](ByteSpan input) {
    TestInstall install;
    install.AddData(broker_id, input);
    use(install);
  };
}

void SetParameters(ParamContainer& params,
                   std::initializer_list<std::pair<std::string_view, std::string_view>> values) {
  for (const auto& [name, value] : values) EXPECT_OK(params.ParamSetStr(name, value));
}

}  // namespace kx::fuzz
