// Works out the markers of one chunk: identifies the stretches that are asked for, gives each of
// their segments a language marker, and lets numbers fall back to the main language.
#pragma once

#include "fe/multilingual/lid/identifier.h"
#include "fe/multilingual/lid/settings.h"

namespace kx::lid {

class ChunkMarker {
 public:
  ChunkMarker(const ResourceBundle& rsrc, const Log& log, const Settings& settings,
              const Dictionaries& dictionaries, const VoiceFinder& voices)
      : params_(*rsrc.paramc),
        log_(log),
        settings_(settings),
        dictionaries_(dictionaries),
        voices_(voices),
        heap_(rsrc.heap) {}

  ErrorCode StartRequest();

  ErrorCode MarkText(const Chunk& chunk);
  // For a chunk without text. While `more_follows`, an open request to identify is carried on.
  ErrorCode MarkBlank(std::span<const MarkerT> markers, bool more_follows);

  // They last until the next chunk, or until the input is consumed.
  std::span<const MarkerT> markers() const { return markers_; }

 private:
  struct Walk;

  ErrorCode NoteInsertedRequest(std::span<const MarkerT> markers);
  ErrorCode FindUserLanguage(std::span<const MarkerT> markers, size_t& end, bool& found);
  ErrorCode TakeMarker(const Chunk& chunk, size_t index, Walk& walk);
  ErrorCode Identify(const Chunk& chunk, size_t start, size_t end);
  ErrorCode MarkSegment(const LidSegment& segment, size_t number, u32 position);
  ErrorCode Accepts(const LanguageCode& candidate, bool& accepted) const;
  ErrorCode HasVoice(const LanguageCode& language, bool& found) const;
  bool Rejects(const LidSegment& segment, size_t rank) const;
  ErrorCode FinishMarkers(const Chunk& chunk);
  ErrorCode IsUnlistedNumber(std::string_view word, bool& unlisted);
  ErrorCode Insert(const MarkerT& marker);
  ErrorCode InsertWithText(MarkerT marker, std::initializer_list<std::string_view> text);

  ParamContainer& params_;
  Log log_;
  const Settings& settings_;
  const Dictionaries& dictionaries_;
  const VoiceFinder& voices_;
  Heap heap_;
  Identifier identifier_{dictionaries_, log_, heap_};
  const LidLanguageModel* model_ = nullptr;
  Bias bias_;
  bool analyses_text_ = false;
  const char* carried_language_ = nullptr;  // kUnknown or kNormal, for the next chunk without text
  Vector<MarkerT> markers_{heap_};
  Vector<mrblstring> strings_{heap_};  // of the markers that are added
  mrblstring key_{heap_};
};

}  // namespace kx::lid
