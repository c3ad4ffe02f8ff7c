// Writes an active-prompt database (docs/formats/active-prompts.md): prompts that replace the
// text they name by units of the voice or by recorded audio.
//
//   ApdbSpec db{.attributes = {{"Lng", "eng"}, {"Voice", "finch"}, {"Domain", "shop"}}};
//   db.groups.push_back({.prompts = {{.name = "hello", .system_norm = "hello there",
//                                     .words = {{"hello", {1, 2}}, {"there", {3}}}}}});
//   AddData("apdb/shop", WriteApdb(db));
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "datakit/riff_writer.h"
#include "fe/prompts/apdb_format.h"

namespace kx::datakit {

using ApdbCondition = prompts::Condition;

struct ApdbWord {
  std::string text;  // its part of the spoken text: its phonemes
  std::vector<std::uint32_t> unit_ids;
  std::uint16_t boundary = prompts::kNoBoundary;  // the phrase-boundary value
  std::vector<std::uint8_t> values;               // its row of the word-value matrix
  // Written in place of the offset of its text: for words that a reader must refuse.
  std::optional<std::uint16_t> text_offset;
};

struct ApdbPrompt {
  std::string name;
  std::optional<std::string> user_norm;
  std::optional<std::string> system_norm;
  // The words' texts, each behind the one before it with its terminator; without it, made so.
  std::optional<std::string> spoken;
  ApdbCondition begin = ApdbCondition::kAny;
  ApdbCondition end = ApdbCondition::kAny;
  std::uint8_t begin_punctuation = 0;
  std::uint8_t end_punctuation = 0;
  std::vector<ApdbWord> words;
  // The alignment byte of each word from the second on, if the prompt has any.
  std::optional<std::vector<std::uint8_t>> alignment;
  // Bytes written over the entry as it is made, by their offset in it: for entries that a reader
  // must refuse.
  std::map<std::size_t, std::vector<std::uint8_t>> entry_bytes;
};

struct ApdbGroup {
  bool recorded = false;
  std::optional<std::string> tn_type;  // written as a "TNType" attribute before the group
  std::vector<ApdbPrompt> prompts;
};

struct ApdbSpec {
  std::string format{prompts::kSupportedFormat};  // empty: no "Format" attribute
  std::string version = "7.1.0";
  // In this order, behind "Format". The word-value columns ("IdxU8V:...") go here too.
  std::vector<std::pair<std::string, std::string>> attributes;
  std::map<int, std::string> phoneme_groups;  // by number, 0 to 99
  std::vector<ApdbGroup> groups;
  std::vector<std::pair<std::string, std::string>> tn_aliases;  // alias, type
  std::size_t value_columns = 0;  // of the word-value matrix; 0: none written
  // Further chunks, written behind all others.
  std::vector<std::pair<std::string, Bytes>> extra_chunks;
};

Bytes WriteApdb(const ApdbSpec& spec);

}  // namespace kx::datakit
