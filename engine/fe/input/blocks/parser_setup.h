// What the text, sentence and word parsers set up alike.
#pragma once

#include "common/regex/regex.h"
#include "common/runtime/component.h"

namespace kx {

inline constexpr ModuleInfo kTextParserModule{"PP_TEXT_PARSER", "5.0", 211};
inline constexpr ModuleInfo kSentParserModule{"PP_SENT_PARSER", "5.0", 212};
inline constexpr ModuleInfo kWordParserModule{"PP_WORD_PARSER", "5.0", 213};

// How a parser's step tells its component that it waits for text, or has used all of it up.
inline constexpr Reason kNeedMoreInput{0x800};
inline constexpr Reason kAllInputProcessed = Reason::kEndOfIteration;

// The language's default spell pause. The text parser sets it for the sentence parser.
inline constexpr std::string_view kSpellPauseParam = "ppspellpausevalue";

inline ErrorCode OpenParserRegex(const ParamContainer& params, RegexInstance& regex) {
  KX_TRY(regex.ObjOpen());
  return regex.Init(u16(params.UIntOr("ppmaxpcreframeblocks", kDefaultRegexBlocks)),
                    u16(params.UIntOr("ppnumframesinblock", kDefaultRegexFramesPerBlock)));
}

// The parsers' ProcessEnd goes by another name in the log.
template <class Parser>
constexpr ComponentInterface MakeParserInterface() {
  ComponentInterface table = MakeStageInterface<Parser>();
  table.ProcessEnd = kSlot<Parser, &Parser::ProcessEnd, "ProcessStop">;
  return table;
}

}  // namespace kx
