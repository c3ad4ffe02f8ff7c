#include "common/dsp/vect.h"

#include <cstdlib>

#include "common/dsp/fxd.h"
#include "common/dsp/synth_module.h"

namespace kx {

ErrorCode Vect::Resize(size_t capacity) {
  KX_TRY(values_.Reserve(capacity));
  return tags_.Reserve(capacity);
}

ErrorCode Vect::SetLength(size_t length) {
  KX_TRY(Resize(length));
  KX_TRY(values_.Resize(length));
  return tags_.Resize(length);
}

void Vect::Clear() {
  values_.Clear();
  tags_.Clear();
}

void Vect::Reset() {
  std::ranges::fill(values_, 0);
  std::ranges::fill(tags_, 0);
}

void Vect::PutElement(size_t index, i32 value) {
  if (index < size()) values_[index] = value;
}

void Vect::Reverse() {
  std::ranges::reverse(values_);
  std::ranges::reverse(tags_);
}

ErrorCode Vect::Copy(const Vect& source) {
  Clear();
  sampling_rate_ = source.sampling_rate_;
  return Concat(source);
}

ErrorCode Vect::GetSlice(const Vect& source, size_t from, size_t to, i32 step) {
  if (step == 0 || from > to || to >= source.size()) {
    return kSynthModule.Error(Reason::kBadArgument);
  }
  const auto stride = static_cast<size_t>(std::abs(i64{step}));
  KX_TRY(SetLength((to - from) / stride + 1));
  for (size_t i = 0; i < size(); ++i) {
    const size_t index = step > 0 ? from + i * stride : to - i * stride;
    values_[i] = source.values_[index];
    tags_[i] = source.tags_[index];
  }
  return kOk;
}

ErrorCode Vect::Insert(const Vect& source, const Vect& insert, size_t at) {
  at = std::min(at, source.size());
  Clear();
  KX_TRY(Append(source, 0, at));
  KX_TRY(Concat(insert));
  return Append(source, at, source.size());
}

ErrorCode Vect::Cut(const Vect& source, size_t count, size_t centre) {
  count = std::min(count, source.size());
  const size_t start = std::min(centre - std::min(centre, count / 2), source.size() - count);
  Clear();
  KX_TRY(Append(source, 0, start));
  return Append(source, start + count, source.size());
}

ErrorCode Vect::OLA(const Vect& frame) {
  const size_t half = frame.size() / 2;
  AddOntoEnd(frame.values().first(half));
  return Append(frame, half, frame.size());
}

void Vect::OLAEnd(const Vect& frame) {
  AddOntoEnd(frame.values());
  const size_t count = std::min(frame.size() - frame.size() / 2, size());
  std::ranges::copy(frame.tags().last(count), tags_.end() - count);
}

ErrorCode Vect::Append(const Vect& source, size_t from, size_t to) {
  KX_TRY(Resize(size() + to - from));
  KX_TRY(values_.Append(source.values().subspan(from, to - from)));
  return tags_.Append(source.tags().subspan(from, to - from));
}

void Vect::AddOntoEnd(std::span<const i32> addends) {
  const size_t count = std::min(addends.size(), size());
  const std::span<i32> tail = values().last(count);
  std::ranges::transform(tail, addends.last(count), tail.begin(), tts_kx_fxd_S32SatAddS32S32);
}

}  // namespace kx
