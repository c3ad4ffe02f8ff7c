// The ids and strings of a RIFF file, which a scrambled file stores masked.
#include "common/datafiles/riff_reader.h"

namespace kx {
namespace {

constexpr const ModuleInfo& kRiff = mrblriff_reader::kModule;

// The mask in every byte of a T.
template <class T>
constexpr T Spread(u8 mask) {
  return T(0x01010101u * mask);
}

template <class Char>
PackedArray<Char> TakeTerminated(ByteReader& in, u8 mask) {
  const PackedArray<Char> rest(in.rest());
  size_t length = 0;
  while (length < rest.size() && rest[length] != Spread<Char>(mask)) ++length;
  return in.Array<Char>(length + 1).Slice(0, length);
}

template <class Char>
PackedArray<Char> TakeCounted(ByteReader& in) {
  return in.Array<Char>(in.U16());
}

template <class Char>
void Unmask(PackedArray<Char> stored, u8 mask, Char* text) {
  for (const Char ch : stored) *text++ = Char(ch ^ Spread<Char>(mask));
}

// In both, `in` is the reader that `stored` was taken from.
ErrorCode Store(PackedArray<char> stored, const ByteReader& in, u8 mask, mrblstring& text) {
  text.Clear();
  if (!in.ok()) return kRiff.Error(Reason::kBadData);
  KX_TRY(kRiff.Relabel(text.Resize(stored.size())));
  Unmask(stored, mask, text.begin());
  return kOk;
}

template <class Char>
ErrorCode Store(PackedArray<Char> stored, const ByteReader& in, u8 mask, std::span<Char> text,
                size_t* needed) {
  if (!text.empty()) text.front() = 0;
  if (needed != nullptr) *needed = in.ok() ? stored.size() + 1 : 0;
  if (!in.ok()) return kRiff.Error(Reason::kBadData);
  if (stored.size() >= text.size()) return kRiff.Error(Reason::kNoRoom);
  Unmask(stored, mask, text.data());
  text[stored.size()] = 0;
  return kOk;
}

}  // namespace

u32 mrblriff_reader::ReadFourCC(ByteReader& in) const {
  const u32 stored = in.U32();
  return in.ok() ? stored ^ Spread<u32>(mask_) : 0;
}

ErrorCode mrblriff_reader::ReadStringZ(ByteReader& in, mrblstring& text) const {
  return Store(TakeTerminated<char>(in, mask_), in, mask_, text);
}

ErrorCode mrblriff_reader::ReadStringW(ByteReader& in, mrblstring& text) const {
  return Store(TakeCounted<char>(in), in, mask_, text);
}

ErrorCode mrblriff_reader::ReadStringZ(ByteReader& in, std::span<char> text, size_t* needed) const {
  return Store(TakeTerminated<char>(in, mask_), in, mask_, text, needed);
}

ErrorCode mrblriff_reader::ReadStringW(ByteReader& in, std::span<char> text, size_t* needed) const {
  return Store(TakeCounted<char>(in), in, mask_, text, needed);
}

ErrorCode mrblriff_reader::ReadWStringZ(ByteReader& in, std::span<char16_t> text,
                                        size_t* needed) const {
  return Store(TakeTerminated<char16_t>(in, mask_), in, mask_, text, needed);
}

ErrorCode mrblriff_reader::ReadWStringW(ByteReader& in, std::span<char16_t> text,
                                        size_t* needed) const {
  return Store(TakeCounted<char16_t>(in), in, mask_, text, needed);
}

}  // namespace kx
