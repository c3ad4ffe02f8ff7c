// The analyser writes text into arrays of fixed capacity: what does not fit is cut off, and that is
// no failure. It reads text as std::string_view.
#pragma once

#include <array>
#include <concepts>

#include "common/base/numbers.h"
#include "common/base/strings.h"

namespace kx::mosynt {

// Hands a text, a character or a decimal number to `take` as text.
template <class Piece, class Take>
auto WithText(const Piece& piece, Take take) {
  if constexpr (std::same_as<Piece, char>) {
    return take(std::string_view(&piece, 1));
  } else if constexpr (std::integral<Piece>) {
    return take(NumberText(i64(piece), 10).view());
  } else {
    return take(std::string_view(piece));
  }
}

// A text in the caller's array, whose size counts the terminator. It starts empty.
class BoundedText {
 public:
  explicit BoundedText(std::span<char> array) : array_(array) { Clear(); }
  BoundedText(const BoundedText&) = delete;
  BoundedText& operator=(const BoundedText&) = delete;

  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  size_t capacity() const { return array_.size(); }
  // How many more bytes fit.
  size_t room() const { return array_.empty() ? 0 : capacity() - 1 - size_; }
  std::string_view view() const { return {array_.data(), size_}; }
  operator std::string_view() const { return view(); }
  std::span<char> span() { return array_.first(size_); }

  // Appends texts, characters and numbers. False when something was cut.
  template <class... Pieces>
  bool App(const Pieces&... pieces) {
    bool whole = true;
    ((whole &= WithText(pieces, [this](std::string_view text) { return AppendTo(text); })), ...);
    return whole;
  }
  // `text` may be a part of this text.
  bool Copy(std::string_view text) {
    size_ = 0;
    return AppendTo(text);
  }

  // False when the text ends before the last of the `count` bytes; it is then cut at `index`.
  bool RemoveSubstring(size_t index, size_t count);
  void Truncate(size_t length);
  void Clear() { Truncate(0); }

 private:
  bool AppendTo(std::string_view text);

  std::span<char> array_;
  size_t size_ = 0;
};

template <size_t kCapacity>
struct TextStorage {
  std::array<char, kCapacity> characters;
};

// A bounded text with an array of its own.
template <size_t kCapacity>
class TextArray : private TextStorage<kCapacity>, public BoundedText {
 public:
  TextArray() : BoundedText(this->characters) {}
};

// The next run of characters above the blank. False when there is none or it was cut.
bool tts_kx_mosyntbase_GetStr(std::string_view text, size_t& position, BoundedText& word);

// The part up to the next separator. Behind the last part the position is npos, and from there the
// answer is false, as it is for a part that was cut.
bool tts_kx_mosyntbase_GetSepPartStr(std::string_view text, size_t& position, char separator,
                                     BoundedText& part);

// Copies the text with every occurrence of the pattern replaced; an empty pattern occurs nowhere.
void tts_kx_mosyntbase_DoSubstrSubst(std::string_view pattern, std::string_view replacement,
                                     std::string_view text, BoundedText& out);

// The whole text, but for characters up to the blank around it, must be a decimal number in range.
// Otherwise the value is 0 and the answer false.
bool tts_kx_mosyntpal_StringToInt(std::string_view text, i32& value);
bool tts_kx_mosyntpal_StringToCard(std::string_view text, u32& value);

}  // namespace kx::mosynt
