#include "fe/mosynt/base/bounded_text.h"

#include <charconv>
#include <cstring>

namespace kx::mosynt {
namespace {

bool IsVisible(char ch) { return u8(ch) > ' '; }

std::string_view TrimInvisible(std::string_view text) {
  while (!text.empty() && !IsVisible(text.front())) text.remove_prefix(1);
  while (!text.empty() && !IsVisible(text.back())) text.remove_suffix(1);
  return text;
}

template <class Number>
bool ReadWhole(std::string_view text, Number& value) {
  const char* end = text.data() + text.size();
  const std::from_chars_result read = std::from_chars(text.data(), end, value);
  const bool ok = read.ec == std::errc() && read.ptr == end;
  if (!ok) value = 0;
  return ok;
}

}  // namespace

bool BoundedText::AppendTo(std::string_view text) {
  const size_t count = std::min(text.size(), room());
  if (count > 0) std::memmove(array_.data() + size_, text.data(), count);
  size_ += count;
  Truncate(size_);
  return count == text.size();
}

void BoundedText::Truncate(size_t length) {
  size_ = std::min(size_, length);
  if (!array_.empty()) array_[size_] = '\0';
}

bool BoundedText::RemoveSubstring(size_t index, size_t count) {
  if (index >= size_) return false;
  const bool inside = count <= size_ - index;
  const std::string_view tail = inside ? view().substr(index + count) : "";
  size_ = index;
  AppendTo(tail);
  return inside;
}

bool tts_kx_mosyntbase_GetStr(std::string_view text, size_t& position, BoundedText& word) {
  while (position < text.size() && !IsVisible(text[position])) ++position;
  const size_t start = position;
  while (IsVisible(CharAt(text, position))) ++position;
  return word.Copy(Slice(text, start, position - start)) && position > start;
}

bool tts_kx_mosyntbase_GetSepPartStr(std::string_view text, size_t& position, char separator,
                                     BoundedText& part) {
  part.Clear();
  if (position == std::string_view::npos) return false;
  const size_t end = text.find(separator, position);
  const bool whole = part.Copy(Slice(text, position, end - position));
  position = end == std::string_view::npos ? end : end + 1;
  return whole;
}

void tts_kx_mosyntbase_DoSubstrSubst(std::string_view pattern, std::string_view replacement,
                                     std::string_view text, BoundedText& out) {
  out.Clear();
  for (size_t at; !pattern.empty() && (at = text.find(pattern)) != std::string_view::npos;) {
    out.App(text.substr(0, at), replacement);
    text.remove_prefix(at + pattern.size());
  }
  out.App(text);
}

bool tts_kx_mosyntpal_StringToInt(std::string_view text, i32& value) {
  text = TrimInvisible(text);
  if (text.starts_with('+') && CharAt(text, 1) != '-') text.remove_prefix(1);
  return ReadWhole(text, value);
}

bool tts_kx_mosyntpal_StringToCard(std::string_view text, u32& value) {
  return ReadWhole(TrimInvisible(text), value);
}

}  // namespace kx::mosynt
