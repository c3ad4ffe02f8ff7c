// Databases of prompts, opened on a test install, and a sentence to match them in.
#pragma once

#include "datakit/prompts/apdb_writer.h"
#include "fe/prompts/apdb.h"
#include "tests/support/results.h"
#include "tests/support/sentence/test_sentence.h"
#include "tests/support/test_install.h"

namespace kx::test {

using datakit::ApdbCondition;
using datakit::ApdbGroup;
using datakit::ApdbPrompt;
using datakit::ApdbSpec;
using datakit::ApdbWord;

// A database of the voice "finch" of language "eng", which the parameters of the fixture name.
inline ApdbSpec FinchDatabase(std::vector<ApdbGroup> groups, std::string domain = "shop") {
  return {.attributes = {{"Lng", "eng"},
                         {"Voice", "finch"},
                         {"Domain", domain},
                         {"PhrasePunctuation", ",;"},
                         {"AllPunctuation", ",;.!?"}},
          .groups = std::move(groups)};
}

// A text prompt whose words are its system-normalised words, each with one unit id from `unit` on.
inline ApdbPrompt TextPrompt(std::string name, std::string text, std::uint32_t unit = 1) {
  ApdbPrompt prompt{.name = name, .user_norm = text, .system_norm = text};
  std::string rest = text;
  for (size_t at = 0; at <= rest.size();) {
    const size_t end = std::min(rest.find(' ', at), rest.size());
    prompt.words.push_back({.text = rest.substr(at, end - at), .unit_ids = {unit++}});
    at = end + 1;
  }
  return prompt;
}

class PromptFixture : public testing::Test {
 protected:
  PromptFixture() {
    EXPECT_OK(install.params().ParamSetStr("langcode", "eng"));
    EXPECT_OK(install.params().ParamSetStr("voice", "finch"));
  }

  ErrorCode Open(prompts::ActivePromptDb& db, const ApdbSpec& spec,
                 std::string_view content_type = prompts::kPromptContentType,
                 std::string_view name = "") {
    files.push_back(datakit::WriteApdb(spec));
    return db.Open(content_type, name, files.back(), {});
  }

  TestInstall install;
  std::vector<datakit::Bytes> files;  // the databases use them in place
  prompts::PromptServices services{install.rsrc(), prompts::kModule};
};

}  // namespace kx::test
