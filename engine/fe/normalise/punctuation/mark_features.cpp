#include "fe/normalise/punctuation/mark_features.h"

#include "common/text/utf8.h"

namespace kx::punctuation {
namespace {

size_t Find(std::string_view text, std::string_view mark, size_t from) {
  return mark.empty() ? kNoOffset : text.find(mark, from);
}

size_t tts_kx_countspaces(std::string_view text) {
  size_t runs = 0;
  for (size_t at = 0; at < text.size(); ++at)
    runs += text[at] == ' ' && CharAt(text, at + 1) != ' ';
  return runs;
}

// The text on both sides of a mark.
class Surroundings {
 public:
  Surroundings(const MarkSettings& settings, std::string_view text, Occurrence at)
      : settings_(settings),
        text_(text),
        at_(at),
        before_(text.substr(0, at.position)),
        behind_(Slice(text, at.end())) {}

  std::string_view PlaceInWord() const { return Place(StartsWord(), EndsWord()); }
  std::string_view PlaceInSentence() const {
    return Place(BareBefore().empty(), BareBehind().empty());
  }

  std::string_view DistanceToEnd() const {
    if (PlaceInWord() != kStartValue) return "";
    const Occurrence end{Find(text_, settings_.end_mark, at_.end()), settings_.end_mark};
    if (!end) return "";
    const Surroundings there(settings_, text_, end);
    if (there.StartsWord() || !there.EndsWord()) return "";
    const size_t gaps = tts_kx_countspaces(behind_.substr(0, end.position - at_.end()));
    return gaps < settings_.dist2endmaxshort  ? "short"
           : gaps < settings_.dist2endminlong ? "medium"
                                              : "long";
  }

  std::string_view LeftWordEnd() const {
    const size_t blank = text_.rfind(' ', at_.position);
    const size_t last = blank == kNoOffset ? kNoOffset : text_.find_last_not_of(' ', blank);
    return ClassOf(CharAt(text_, last == kNoOffset ? 0 : last));
  }
  std::string_view RightWordStart() const {
    return ClassOf(CharAt(text_, text_.find_first_not_of(' ', text_.find(' ', at_.position))));
  }
  std::string_view LeftCharacter() const { return before_.empty() ? "" : ClassOf(before_.back()); }
  std::string_view RightCharacter() const { return ClassOf(CharAt(behind_, 0)); }

  std::string_view Collocation() const {
    if (AnyFirstOccurs(settings_.right_collocations, at_.position + 1, text_.size()))
      return "right";
    return AnyFirstOccurs(settings_.left_collocations, 0, at_.position) ? "left" : "";
  }

 private:
  std::string_view BareBefore() const { return TrimRight(before_, settings_.punctuation); }
  std::string_view BareBehind() const { return TrimLeft(behind_, settings_.punctuation); }
  bool StartsWord() const { return BareBefore().empty() || BareBefore().ends_with(' '); }
  bool EndsWord() const { return BareBehind().empty() || BareBehind().starts_with(' '); }

  std::string_view Place(bool starts, bool ends) const {
    if (starts && ends) return "isolated";
    if (starts && at_.mark == settings_.start_mark) return kStartValue;
    return ends && at_.mark == settings_.end_mark ? "end" : "";
  }

  // The end of the text counts as punctuation.
  std::string_view ClassOf(char ch) const {
    if (ch == '\0' || Contains(settings_.punctuation, ch)) return "punc";
    return tts_kx_cstdlib_isdigit(ch) ? "digit" : "";
  }

  bool AnyFirstOccurs(std::string_view items, size_t from, size_t to) const {
    for (const std::string_view item : Tokens(items.substr(0, items.rfind('|') + 1), "|")) {
      const size_t first = text_.find(item);
      if (first >= from && first < to) return true;
    }
    return false;
  }

  const MarkSettings& settings_;
  std::string_view text_;
  Occurrence at_;
  std::string_view before_;
  std::string_view behind_;
};

}  // namespace

Occurrence tts_kx_statpunc_Strpunc(std::string_view text, size_t from,
                                   const MarkSettings& settings) {
  const Occurrence start{Find(text, settings.start_mark, from), settings.start_mark};
  const Occurrence end{Find(text, settings.end_mark, from), settings.end_mark};
  return start.position <= end.position ? start : end;
}

MarkFeatures tts_kx_statpunc_extractFeatures(const MarkSettings& settings, std::string_view text,
                                             Occurrence occurrence, std::string_view start_class) {
  const Surroundings around(settings, text, occurrence);
  return {{{"pos", around.PlaceInWord()},
           {"sentpos", around.PlaceInSentence()},
           {"dist2end", around.DistanceToEnd()},
           {"lwordendchar", around.LeftWordEnd()},
           {"rwordbegchar", around.RightWordStart()},
           {"lchar", around.LeftCharacter()},
           {"rchar", around.RightCharacter()},
           {"startpred", start_class},
           {"collocation", around.Collocation()}}};
}

}  // namespace kx::punctuation
