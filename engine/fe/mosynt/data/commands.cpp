/*
 * Searches, splits and prints lists of commands, and packs a symbolic value into one i32 and back.
 * The pointer that comes with a found punctuation refers into the list itself, so it can be handed
 * to the split, which compares addresses and not contents.
 */
#include "fe/mosynt/data/commands.h"

namespace kx::mosynt {
namespace {

constexpr i32 kFirstSymbolic = -2147481647;

std::string_view NameOf(CommandKind kind) {
  static constexpr std::array<std::string_view, 6> kNames{"PUNCT",  "SPEED",       "PITCH",
                                                          "VOLUME", "SYMBOLICSIL", "PROSDOMAIN"};
  return kNames[size_t(kind)];
}

}  // namespace

PunctCommand tts_kx_mosyntdata_GetPunctFromCommandList(CommandSpan list) {
  for (const CommandEle& command : list) {
    if (command.kind == CommandKind::kPunct) return {MosyntPunctType(command.value), &command};
  }
  return {};
}

std::pair<CommandSpan, CommandSpan> tts_kx_mosyntdata_SplitCommandList(CommandSpan list,
                                                                       const CommandEle* last) {
  // The last element needs no test: whether it matches or nothing does, the result is the whole
  // list and an empty rest.
  for (size_t count = 1; count < list.size(); ++count) {
    if (&list[count - 1] == last) return {list.first(count), list.subspan(count)};
  }
  return {list, {}};
}

void tts_kx_mosyntdata_WriteCommandList(MosyntEnv& env, CommandSpan list) {
  TextArray<MosyntEnv::kMaxLineLength> text;
  for (const CommandEle& command : list) {
    text.App('<', NameOf(command.kind), ';', command.value, ';', command.text(), '>');
  }
  env.Write(text);
}

i32 tts_kx_mosyntdata_EncodeSymbolicValue(SymbolicValue symbolic) {
  // Value 5 with the flag lies 1005 below the start, which decoding takes apart into 5 and true.
  // The lowest result, for 999 with the flag, is -2147483646 and still fits.
  return kFirstSymbolic - std::clamp(symbolic.value, 0, kSymbolicRange - 1) -
         (symbolic.flag ? kSymbolicRange : 0);
}

std::optional<SymbolicValue> tts_kx_mosyntdata_DecodeSymbolicValue(i32 encoded) {
  if (encoded > kFirstSymbolic) return std::nullopt;
  const i32 distance = kFirstSymbolic - encoded;
  return SymbolicValue{distance % kSymbolicRange, distance >= kSymbolicRange};
}

}  // namespace kx::mosynt
