// The mouth position that belongs to a phoneme, for animation.
#pragma once

#include <array>

#include "common/base/heap.h"

namespace kx {

// Each value lies between 0 and 256.
using MouthPosition = std::array<u16, 8>;

// The look-up of one instance. It notes the phoneme that was asked for last.
class LipSync {
 public:
  // kNullArgument without `object`, kOutOfMemory when the heap refuses.
  static ErrorCode ObjOpen(Heap heap, Owned<LipSync>* object);
  // Frees it on its own heap.
  static ErrorCode ObjClose(Owned<LipSync>& object);

  // `symbol` is in the alphabet "Q&Z+". Only its first character and the one behind its first "&"
  // count, and an unknown second one is passed over. kNullArgument for a view without data,
  // kValueRefused for a symbol without a position.
  ErrorCode GetSyncInfo(u16 phoneme_id, std::string_view symbol, MouthPosition& position);

  u16 phoneme_id() const { return phoneme_id_; }
  bool has_looked_up() const { return state_ == kLookedUp; }

 private:
  static constexpr u16 kLookedUp = 1;

  u16 phoneme_id_ = 0;
  u16 state_ = 0;
};

}  // namespace kx
