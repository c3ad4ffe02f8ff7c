// The prosodic commands, punctuation above all, that stand at the word boundaries of a sentence.
#pragma once

#include <optional>

#include "fe/mosynt/data/knowledge.h"

namespace kx::mosynt {

enum class CommandKind : u32 {
  kPunct = 0,  // the value is a MosyntPunctType
  kSpeed = 1,
  kPitch = 2,
  kVolume = 3,
  kSymbolicSil = 4,
  kProsDomain = 5,  // the value is the scope, the text the domain's name
};

// The scope of a prosodic domain command: back to the default domain, or the named domain for the
// paragraph or for the sentence.
enum DomainScope : i32 { kDefaultScope = 0, kParagraphScope = 1, kSentenceScope = 2 };

struct CommandEle {
  std::string_view text() const { return UpToNul({text_field.data(), text_field.size()}); }

  CommandKind kind = CommandKind::kPunct;
  i32 value = 0;
  std::array<char, 100> text_field{};
};

using CommandList = Vector<CommandEle>;
using CommandSpan = std::span<const CommandEle>;

struct PunctCommand {
  MosyntPunctType type = MosyntPunctType::kNone;
  const CommandEle* command = nullptr;
};

// The first punctuation of the list, or none.
PunctCommand tts_kx_mosyntdata_GetPunctFromCommandList(CommandSpan list);

// The commands up to and including `last`, and the rest. All are in the first part when `last` is
// not in the list.
std::pair<CommandSpan, CommandSpan> tts_kx_mosyntdata_SplitCommandList(CommandSpan list,
                                                                       const CommandEle* last);

// For traces: "<PUNCT;9;>".
void tts_kx_mosyntdata_WriteCommandList(MosyntEnv& env, CommandSpan list);

// A number from 0 to kSymbolicRange - 1 and a flag, kept in the lowest values of an i32.
inline constexpr i32 kSymbolicRange = 1000;

struct SymbolicValue {
  i32 value = 0;
  bool flag = false;

  bool operator==(const SymbolicValue&) const = default;
};

i32 tts_kx_mosyntdata_EncodeSymbolicValue(SymbolicValue symbolic);
// Nothing for an ordinary number.
std::optional<SymbolicValue> tts_kx_mosyntdata_DecodeSymbolicValue(i32 encoded);

}  // namespace kx::mosynt
