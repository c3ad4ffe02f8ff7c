// What the interpreter does with a match. Each action gives the position where the scan goes on.
#include "fe/core/depes/functions.h"
#include "fe/core/depes/interpreter.h"
#include "interfaces/fe_depes.h"

namespace kx::depes {
namespace {

// Call and CallGram recurse on the machine stack when a gram calls another or itself. With depths
// 0 to 126 let through, 127 calls can be nested and the next one is refused.
constexpr size_t kMaxCallDepth = 127;

}  // namespace

int Interpreter::Act(Frame& frame, size_t rule, Focus focus) {
  const ByteReader action = matcher_.code();
  ByteReader rest = action;
  const u8 first = rest.U8();
  if (first == kPadded) {
    // A focus of 7 positions under a pad base of 4 gives 3 fillers; a focus shorter than the base
    // gives a negative number, which writes none.
    const int fillers = focus.end - focus.start - grammar_.rules().pad_base[rule];
    return Replace(frame, focus, rest, fillers);
  }
  // The byte just read already belongs to the replacement, so the reader that still holds it is
  // passed on.
  if (first != kControl) return Replace(frame, focus, action, 0);

  const u8 control = rest.U8();
  // The values 1 and 2 are taken by kAccept and kStopGram, so a gram with one of these numbers
  // cannot be called from an action.
  if (control != kAccept && control != kStopGram) return Call(frame, focus, control);
  frame.stopped = control == kStopGram;
  frame.result = true;
  return focus.end;
}

// Calls `write(layer, character)` for each position of the replacement.
template <class Write>
void Interpreter::ReadReplacement(ByteReader ops, size_t own_layer, int fillers, Write write) {
  size_t layer = own_layer;
  const auto write_symbol = [&](char32_t symbol) {
    if (symbol != kNoSymbol) write(layer, symbol);
  };
  for (char32_t op = ReadCharacter(ops); op != kEnd; op = ReadCharacter(ops)) {
    if (op == kVariable) {
      const u8 number = ops.U8();
      if (!ops.Require(number <= grammar_.variable_count())) {
        KX_LOG(log_, kLogNotice, "warning: pActRule > nr_vars (3)");
      }
      write_symbol(matcher_.variable(number));
    } else if (op == kCapture) {
      // The row byte mattered only to the matcher, which has already kept the partner character.
      ops.Skip(1);
      write_symbol(matcher_.captured());
    } else if (op == kFillers) {
      for (int i = 0; i < fillers; ++i) write_symbol(kLayerFiller);
    } else if (op == kEnterLayer || op == kEnterLayerAlt) {
      layer = ReadLayer(ops, columns_);
    } else if (op == kLeaveLayer || op == kLeaveLayerAlt) {
      ops.Skip(1);
      layer = own_layer;
    } else {
      write_symbol(op);
    }
  }
  Require(ops.ok());
}

// The focus is first given the replacement's length, on all layers, and then written over.
int Interpreter::Replace(Frame& frame, Focus focus, ByteReader ops, int fillers) {
  size_t length = 0;
  // The first pass only counts. The reader is passed by value, so the second pass below starts
  // again at the first op and meets the same symbols.
  ReadReplacement(ops, frame.write_layer, fillers, [&](size_t, char32_t) { ++length; });
  if (!Require(length <= columns_.capacity())) return focus.end;

  const int new_end = focus.start + int(length);
  // The histogram counts the characters of layer 0. The old ones must be taken out before columns
  // move, even if the rule writes another layer, because moving columns changes layer 0 too.
  frame.histogram.Count(columns_.Text(0, focus.start, focus.end), -1);
  if (new_end > focus.end) {
    // Where the focus holds the closing boundary, that must stay last on the other layers.
    const int at = std::min(focus.end, frame.end);
    if (!Require(columns_.Insert(at, new_end - focus.end, frame.end))) return focus.end;
  } else if (new_end < focus.end) {
    columns_.Remove(new_end, focus.end - new_end, frame.end);
  }
  // One position runs through all layers: a symbol on layer 1 followed by one on layer 2 fills two
  // neighbouring columns, which is why the length above is a single sum.
  int position = focus.start;
  ReadReplacement(ops, frame.write_layer, fillers,
                  [&](size_t layer, char32_t symbol) { columns_[layer][position++] = symbol; });
  frame.histogram.Count(columns_.Text(0, focus.start, new_end), +1);
  frame.result = changed_ = true;
  return new_end;
}

int Interpreter::Call(Frame& frame, Focus focus, u8 number) {
  if (!Require(depth_ < kMaxCallDepth && calls_left_ > 0)) return focus.end;
  --calls_left_;
  // The tail runs from behind the focus up to and including the closing boundary: with the focus
  // ending at 15 and the boundary at 20 it has 6 columns.
  const int tail = frame.end + 1 - focus.end;
  frame.histogram.Count(columns_.Text(0, focus.start, focus.end), -1);
  columns_.Park(focus.end, tail);

  int new_end = focus.end;
  ++depth_;
  const bool result = CallGram(number, focus.start, new_end);
  --depth_;
  if (error_.failed()) return focus.end;

  columns_.Unpark(new_end, tail);
  // If the call made the focus end at 17 instead of 15, a tail of 6 puts the boundary at 22.
  frame.end = new_end + tail - 1;
  frame.histogram.Count(columns_.Text(0, focus.start, new_end), +1);
  frame.result |= result;
  changed_ = true;
  // After false the scan moves only one character on from the start of the focus, so it also
  // visits what the call has just written.
  return result ? new_end + focus.jumped_to_end : focus.start + 1;
}

bool Interpreter::CallGram(u8 number, int start, int& end) {
  const Gram* gram = grammar_.FindGram(number);
  if (!Require(gram != nullptr)) return false;
  switch (gram->kind) {
    case GramKind::kConsuming:
    case GramKind::kRescanned:
      RunGram(number, start, end);
      return gram->kind == GramKind::kConsuming;
    case GramKind::kReporting:
      return RunGram(number, start, end);
    case GramKind::kDictionary:
      return LookUp(gram->name, start, end);
    case GramKind::kCountSyllables:
      // Not finding anything to do counts as success for these functions; false means a missing
      // layer or lack of room, and therefore goes through Require.
      return Require(tts_kx_COUNTSYL(columns_, start, end));
    case GramKind::kCopyLayer:
      return Require(tts_kx_COPY_L1_TO_L2(columns_, start, end));
    case GramKind::kTagQuestion:
      return Require(tts_kx_TAGTQ(columns_, start, end));
  }
  return Require(false);
}

// Only a key with exactly one entry is replaced; a dictionary that is missing has none.
bool Interpreter::LookUp(std::string_view dictionary, int start, int& end) {
  scratch_.Clear();
  DctEntries found;
  ErrorCode result = AppendUtf32AsUtf8(columns_.Text(0, start, end), scratch_);
  if (result.ok()) result = dictionaries_.Lookup(dictionary, scratch_, found);
  // Lack of memory must end the run, while any other failed lookup is treated like a key without
  // an entry.
  if (result.Is(Reason::kOutOfMemory)) error_ = kOutOfMemory;
  if (result.failed() || found.size() != 1) return false;
  return Require(WriteEntry(columns_, start, end, found[0].text, found.separator()));
}

}  // namespace kx::depes
