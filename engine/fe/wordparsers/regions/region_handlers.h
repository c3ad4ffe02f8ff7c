// Rewrites each region's text as its type calls for, and marks the words that come of it. Native
// text goes to the language's implementation; the rest is rewritten character by character.
#pragma once

#include "fe/wordparsers/regions/region_sentence.h"

namespace kx {

class RegionHandlers {
 public:
  explicit RegionHandlers(RegionSentence& sentence)
      : sentence_(sentence),
        text_(sentence.heap()),
        character_(sentence.heap()),
        parts_of_speech_(sentence.heap()),
        alignment_(sentence.heap()) {}

  ErrorCode Normalize(const ObjectRef<IWparserImpl>& implementation);

 private:
  ErrorCode Handle(RegionEditor& region, bool word_mode);
  ErrorCode MarkWordBoundary(RegionEditor& region);
  ErrorCode SpellRegion(RegionEditor& region);

  ErrorCode NormalizeOrthNative(RegionEditor& region, bool word_mode);
  ErrorCode MarkNativeWords(RegionEditor& region, size_t strings_start);
  bool TakeAlignedInput(size_t& entry, ByteRange& input) const;
  u32 PartOfSpeech(size_t word) const;

  ErrorCode Transcode(RegionEditor& region, bool word_mode);
  ErrorCode RewriteCharacters(const RegionEditor& region);
  ErrorCode RewriteCharacter(const RegionEditor& region, std::string_view rest,
                             std::string_view& character);
  ErrorCode MarkTranscodedWords(RegionEditor& region, size_t frame, size_t length);

  // A marker for the bytes `input` of the region's old text, which became `output` of its new one.
  IntMarkerT MakeWordMarker(const RegionEditor& region, ByteRange input, ByteRange output) const;
  void RemoveEmptyRegions();

  RegionSentence& sentence_;
  ObjectRef<IWparserImpl> implementation_;
  mrblstring text_;        // of the region, before it was handled
  size_t old_offset_ = 0;  // of the region, before any was handled
  mrblstring character_;
  Vector<u16> parts_of_speech_;
  WordAlignment alignment_;
};

}  // namespace kx
