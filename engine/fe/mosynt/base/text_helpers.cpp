#include "fe/mosynt/base/text_helpers.h"

#include "common/text/utf8.h"

namespace kx::mosynt {
namespace {

constexpr std::string_view kTagStart = "◄";  // takes two more characters with it
constexpr std::string_view kSpanStart = "▲";
constexpr std::string_view kSpanEnd = "▼";

struct Run {
  std::string_view text;
  size_t width = 0;  // in characters
};

// Cuts a layer string into pairs of a space run and a field.
class LayerReader {
 public:
  enum class Boundaries { kAreFields, kAreSpace };  // a "#" or "/" that stands alone

  LayerReader(std::string_view text, Boundaries boundaries)
      : text_(text), boundaries_(boundaries) {}

  bool at_end() const { return position_ >= text_.size(); }

  ErrorCode Next(Run& space, Run& field) {
    size_t start = position_;
    while (!at_end() && (AtSpace() || AtBoundary())) KX_TRY(SkipSpace());
    space = RunFrom(start);
    start = position_;
    while (!at_end() && !AtSpace()) KX_TRY(SkipCharacter());
    field = RunFrom(start);
    return kOk;
  }

 private:
  bool At(std::string_view mark) const { return Slice(text_, position_).starts_with(mark); }
  bool AtSpace() const {
    return At(" ") || At("_") || At("►") || At("↕") || At(kTagStart) || At(kSpanStart);
  }
  bool AtBoundary() const {
    return boundaries_ == Boundaries::kAreSpace && (At("#") || At("/")) &&
           (position_ == 0 || text_[position_ - 1] == ' ') &&
           (position_ + 1 == text_.size() || text_[position_ + 1] == ' ');
  }

  ErrorCode SkipSpace() {
    if (At(kSpanStart)) {
      while (!at_end() && !At(kSpanEnd)) KX_TRY(SkipCharacter());
    } else if (At(kTagStart)) {
      KX_TRY(SkipCharacter());
      KX_TRY(SkipCharacter());
    }
    return SkipCharacter();
  }

  ErrorCode SkipCharacter() {
    if (at_end()) return kOk;
    std::string_view character;
    KX_TRY(tts_kx_utf8_getUTF8Char(text_, position_, character));
    position_ += character.size();
    ++width_;
    return kOk;
  }

  Run RunFrom(size_t start) {
    return {Slice(text_, start, position_ - start), std::exchange(width_, 0)};
  }

  std::string_view text_;
  Boundaries boundaries_;
  size_t position_ = 0;
  size_t width_ = 0;
};

void AppStretched(const Run& run, size_t width, char fill, BoundedText& out) {
  out.App(Slice(run.text, 0, tts_kx_Utf8_LengthInBytes(run.text, width)));
  std::string_view padding(&fill, 1);
  if (fill == kRepeatLast) {
    padding =
        run.width == 0 ? " " : Slice(run.text, tts_kx_Utf8_LengthInBytes(run.text, run.width - 1));
  }
  for (size_t column = run.width; column < width; ++column) out.App(padding);
}

// Calls `visit(space, field, other_space, other_field)` until both layers are exhausted.
template <class Visit>
ErrorCode WalkTogether(std::string_view layer, std::string_view other, Visit visit) {
  LayerReader first(UpToNul(layer), LayerReader::Boundaries::kAreSpace);
  LayerReader second(UpToNul(other), LayerReader::Boundaries::kAreSpace);
  while (!first.at_end() || !second.at_end()) {
    Run space, field, other_space, other_field;
    KX_TRY(first.Next(space, field));
    KX_TRY(second.Next(other_space, other_field));
    visit(space, field, other_space, other_field);
  }
  return kOk;
}

}  // namespace

void tts_kx_mosynt_PadWithChar(BoundedText& text, char fill, size_t length) {
  while (text.size() < length && text.room() > 0) text.App(fill);
}

void tts_kx_mosynt_RemoveInitSubstr(BoundedText& text, std::string_view prefix) {
  if (text.view().starts_with(prefix)) text.RemoveSubstring(0, prefix.size());
}

size_t tts_kx_mosynt_RemoveAllSubstrOcc(std::span<char> text, std::string_view pattern) {
  size_t length = 0;
  for (std::string_view rest(text.data(), text.size()); !rest.empty();) {
    if (!pattern.empty() && rest.starts_with(pattern)) {
      rest.remove_prefix(pattern.size());
    } else {
      text[length++] = rest.front();
      rest.remove_prefix(1);
    }
  }
  return length;
}

void tts_kx_mosynt_SubstAllSubstrOcc(std::string_view text, std::string_view pattern,
                                     std::string_view replacement, BoundedText& out) {
  tts_kx_mosyntbase_DoSubstrSubst(pattern, replacement, pattern.empty() ? "" : text, out);
}

bool tts_kx_mosynt_GetTermSubstr(std::string_view text, size_t& position, char separator,
                                 BoundedText& field) {
  std::string_view rest = Slice(text, position);
  const bool found = !rest.empty();
  field.Copy(TakeField(rest, separator));
  position = text.size() - rest.size();
  return found;
}

ErrorCode tts_kx_mosynt_NormalizeSpaceFields(std::string_view layer, BoundedText& out) {
  out.Clear();
  for (LayerReader reader(UpToNul(layer), LayerReader::Boundaries::kAreFields); !reader.at_end();) {
    Run space, field;
    KX_TRY(reader.Next(space, field));
    AppStretched({}, space.width, ' ', out);
    out.App(field.text);
  }
  return kOk;
}

ErrorCode tts_kx_mosynt_ReplaceNonSpaceFields(std::string_view layer, std::string_view other,
                                              BoundedText& out, char fill, bool skip_braced) {
  out.Clear();
  return WalkTogether(layer, other, [&](Run space, Run field, Run, Run replacement) {
    if (skip_braced && replacement.text.starts_with('{')) replacement = field;
    out.App(space.text);
    AppStretched(replacement, std::max(field.width, replacement.width), fill, out);
  });
}

ErrorCode tts_kx_mosynt_AlignFieldsWithRef(std::string_view reference, std::string_view layer,
                                           BoundedText& out, char fill) {
  out.Clear();
  return WalkTogether(reference, layer, [&](Run model_space, Run model, Run space, Run field) {
    AppStretched(space, model_space.width, ' ', out);
    AppStretched(field, model.width, fill, out);
  });
}

}  // namespace kx::mosynt
