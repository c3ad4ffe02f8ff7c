// The text and markers that the character stage writes for one block, with the language of each
// byte of the text.
#pragma once

#include "common/runtime/log.h"
#include "interfaces/markers.h"

namespace kx::characters {

enum class Event {
  kNoMemoryForLanguage = 30000,
  kOutOfMemory = 39000,
  kNoMemoryForMap = 40000,
};

// An index into the language names.
enum class Language : u16 { kLatin = 0, kNormal = 1, kNone = 9999 };

class OutputBlock {
 public:
  OutputBlock(const Log& log, Heap heap) : log_(log), heap_(heap) {}

  // `base` is the marker position of the first byte.
  ErrorCode Start(u32 base);

  ErrorCode Write(std::string_view text, Language language);
  // As the last byte's language.
  ErrorCode WriteSeparator(std::string_view text);
  ErrorCode AddMarker(MarkerT marker, i64 position);
  // A copy that lasts until the next Start.
  ErrorCode Keep(std::string_view text, MarkerArg& copy);
  ErrorCode AddLangStrs(std::string_view name, Language& language);

  // Adds a MARKER_SET_LANG for each run of one language, and sorts the markers.
  ErrorCode MarkLanguages();

  std::string_view text() const { return text_; }
  std::span<MarkerT> markers() { return markers_.span(); }

 private:
  struct UnixlitMapEntry {
    Language language;
    bool separator;
  };

  ErrorCode Append(std::string_view text, UnixlitMapEntry entry);
  ErrorCode ReportRefusal(ErrorCode code) const;
  void SettleLanguages();
  void MoveOverSeparators(MarkerT& marker, size_t limit) const;
  const char* NameOf(Language language) const { return names_[size_t(language)].CStr(); }

  const Log& log_;
  Heap heap_;
  u32 base_ = 0;
  mrblstring text_{heap_};
  Vector<UnixlitMapEntry> map_{heap_};
  Vector<MarkerT> markers_{heap_};
  Vector<MarkerT> merged_{heap_};
  Vector<mrblstring> marker_texts_{heap_};
  Vector<mrblstring> names_{heap_};
};

}  // namespace kx::characters
