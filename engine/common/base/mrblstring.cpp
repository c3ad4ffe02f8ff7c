#include "common/base/mrblstring.h"

#include <cstdio>
#include <cstring>

namespace kx {

ErrorCode mrblstring::Reserve(size_t length) {
  if (length == std::string_view::npos) return kModule.Error(Reason::kOutOfMemory);
  KX_TRY(kModule.Relabel(bytes_.Reserve(length + 1)));
  return bytes_.empty() ? bytes_.Add('\0') : kOk;
}

ErrorCode mrblstring::Resize(size_t length, char fill) {
  if (length <= size()) {
    Truncate(length);
    return kOk;
  }
  KX_TRY(Reserve(length));
  bytes_.back() = fill;
  KX_TRY(bytes_.Resize(length, fill));
  return bytes_.Add('\0');
}

ErrorCode mrblstring::Assign(std::string_view text) {
  // A view of this string is never longer than it, so growing cannot move what is to be copied.
  if (text.size() > size()) KX_TRY(Resize(text.size()));
  if (!text.empty()) std::memmove(bytes_.data(), text.data(), text.size());
  Truncate(text.size());
  return kOk;
}

ErrorCode mrblstring::AssignAll(std::initializer_list<std::string_view> pieces) {
  return ReplaceTail(0, pieces);
}

ErrorCode mrblstring::AppendAll(std::initializer_list<std::string_view> pieces) {
  return ReplaceTail(size(), pieces);
}

ErrorCode mrblstring::ReplaceTail(size_t position, std::initializer_list<std::string_view> pieces) {
  size_t length = position;
  for (std::string_view piece : pieces) length += piece.size();
  KX_TRY(Resize(length));
  for (std::string_view piece : pieces) position += piece.copy(begin() + position, piece.size());
  return kOk;
}

ErrorCode mrblstring::AppendFormat(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  const ErrorCode result = AppendVFormat(format, args);
  va_end(args);
  return result;
}

ErrorCode mrblstring::AppendVFormat(const char* format, std::va_list args) {
  std::va_list measured;
  va_copy(measured, args);
  const int length = std::vsnprintf(nullptr, 0, format, measured);
  va_end(measured);
  if (length < 0) return kModule.Error(Reason::kBadArgument);
  if (length == 0) return kOk;

  const size_t start = size();
  KX_TRY(Resize(start + length));
  std::vsnprintf(bytes_.data() + start, size_t(length) + 1, format, args);
  return kOk;
}

ErrorCode mrblstring::Replace(size_t position, size_t count, std::string_view text) {
  if (bytes_.empty()) return Assign(text);
  position = std::min(position, size());
  return kModule.Relabel(bytes_.Replace(position, std::min(count, size() - position), text));
}

void mrblstring::Remove(size_t position, size_t count) {
  if (position < size()) bytes_.Remove(position, std::min(count, size() - position));
}

}  // namespace kx
